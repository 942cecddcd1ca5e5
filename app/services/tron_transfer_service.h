#pragma once

#include "app/services/http_client.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// The outcome of a USDT transfer: on success the transaction ID, otherwise a text for the user.
struct TronTransferResult {
    bool success = false;
    QString error;
    QString txid;
};

// USDT (TRC-20) transfers from the user's TRON wallet: the API builds the contract call, the
// transaction ID is signed here with the wallet's key, and the API broadcasts the signed transaction.
// The private key never leaves this process.
class TronTransferService {
public:
    static constexpr int requestDeadlineMs = 20000;
    static constexpr qint64 feeLimitSun = 100000000;

    // Never throws; every outcome is a result. privateKey is 64 hexadecimal digits.
    static QCoro::Task<TronTransferResult> sendUsdt(QString fromAddress, QString privateKey,
                                                    QString toAddress, double amount);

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
};
