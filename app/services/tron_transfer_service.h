#pragma once

#include "app/services/http_client.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// Where a USDT transfer stands. The network takes a transaction into its pool first and executes it
// in a later block, where it can still fail; only a receipt from the chain says it was done.
enum class TronTransferState {
    Failed,       // not sent, refused, or executed and failed on chain: error says why
    Sent,         // in the network's pool: its receipt is awaited
    AnswerLost,   // the broadcast's answer never came: the network may or may not have it
    Confirmed,    // executed with SUCCESS in a block
    Unconfirmed,  // sent, but no receipt came in time: the outcome is not known yet
    MaybeNotSent, // the answer was lost and the chain does not know the transaction
};

// The outcome of a step of a USDT transfer: success only for a confirmed one; error is the text for
// the user of a failed one, and for the two open outcomes the whole message to show.
struct TronTransferResult {
    TronTransferState state = TronTransferState::Failed;
    bool success = false;
    QString error;
    QString txid;
};

// What the network would charge for a transfer: energy from the contract call run as a constant
// call, priced at the chain's getEnergyFee. Without trx, error says why the estimate failed.
struct TronFeeEstimate {
    std::optional<double> trx;
    qint64 energy = 0;
    QString error;
};

class TronTransferService {
public:
    static constexpr int requestDeadlineMs = 20000;
    static constexpr qint64 feeLimitSun = 100000000;

    // The receipt is asked for this often, for this long (receiptTiming changes both, for tests).
    static constexpr int receiptPollMs = 3000;
    static constexpr int receiptWaitMs = 90000;
    static void setReceiptTiming(int pollMs, int waitMs);

    // Builds, checks, signs and broadcasts: Sent or AnswerLost with the txid, or Failed. Never
    // throws. privateKey is 64 hexadecimal digits. A transaction that is not the confirmed transfer
    // is neither signed nor sent.
    static QCoro::Task<TronTransferResult> sendUsdt(QString fromAddress, QString privateKey,
                                                    QString toAddress, double amount);
    // Follows a sent transaction to its receipt: Confirmed, Failed (with the on-chain reason and
    // the TRX burnt), Unconfirmed, or, after a lost answer, MaybeNotSent. Never throws.
    static QCoro::Task<TronTransferResult> awaitOutcome(QString txid, bool answerLost);
    // The fee of the same transfer, before the user confirms it. Never throws.
    static QCoro::Task<TronFeeEstimate> estimateFee(QString fromAddress, QString toAddress, double amount);

    // round(amount × 1,000,000), halves away from zero. Throws std::range_error for a negative,
    // non-finite or too large amount.
    static qint64 toUnits(double amount);
    // The 128-digit argument of transfer(address,uint256): the recipient's address parameter and the
    // amount in millionths, 64 digits each. Throws as toUnits and addressToHexParam do.
    static QString callParameter(const QString& toAddress, double amount);

    // 130 lower-case hexadecimal digits r‖s‖v over the 32-byte transaction ID, with the wallet's nonce
    // sequence, low s and v in {0, 1}. Throws for a malformed ID or key; the messages never hold them.
    static QString signTransaction(const QString& txId, const QString& privateKey);

    // The API's hexadecimal error messages read as UTF-8 (malformed sequences become U+FFFD); any other
    // text comes back unchanged.
    static QString decodeHexMessage(const QString& text);

    // The same as TronApiService::addressToHexParameter.
    static QString addressToHexParam(const QString& address);

    // What the API's answer to triggersmartcontract (status 200) says: the transaction to sign and its
    // ID, or the failure shown to the user. Throws std::runtime_error for an answer of the wrong shape.
    struct Trigger {
        std::optional<QString> failure;
        QJsonObject transaction;
        QString txId;
    };
    static Trigger readTrigger(const HttpResult& answer);
    // The broadcast's verdict (status 200): absent when the network took the transaction, else the
    // text for the user. Throws as readTrigger does.
    static std::optional<QString> readBroadcast(const HttpResult& answer);
    // A /wallet/gettransactioninfobyid answer: absent while the transaction is in no block (or the
    // answer is unusable, so the caller asks again), else Confirmed or Failed with its reason.
    static std::optional<TronTransferResult> readReceipt(const HttpResult& answer, const QString& txid);
};
