/*
 * Sends USDT on TRON, reports what became of the transfer and estimates its fee. In transfer() the
 * node builds the transaction, tronCheck::mismatch() compares it with what was confirmed,
 * signTransaction() signs its ID, and the signed object is broadcast; sendUsdt() wraps this and
 * turns raised errors into a failed result. A result of Sent or AnswerLost carries the transaction
 * ID, with which awaitOutcome() polls for the receipt. estimateFee() stands apart: it simulates
 * the call and signs nothing. The polling times are shared by the whole process.
 */
#include "app/services/tron_transfer_service.h"

#include "app/crypto/base58.h"
#include "app/crypto/hex.h"
#include "app/crypto/secp256k1_signer.h"
#include "app/crypto/tron_address.h"
#include "app/platform/log.h"
#include "app/services/amount.h"
#include "app/services/json_answer.h"
#include "app/services/tron_api_service.h"
#include "app/services/tron_request.h"
#include "app/services/tron_transaction_check.h"

#include <QCoro/QCoroTimer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <openssl/crypto.h>

#include <cmath>
#include <stdexcept>

namespace {

// A failure of the kind the user sees as "Ошибка: " and a description.
class TransferError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Read anew in each round of awaitOutcome(), so a change by setReceiptTiming() reaches waits that
// are already running. They are plain integers without a lock, to be set on the thread that runs
// the waits.
int g_receiptPollMs = TronTransferService::receiptPollMs;
int g_receiptWaitMs = TronTransferService::receiptWaitMs;

TronTransferResult failure(const QString& error) {
    TronTransferResult result;
    result.error = error;
    return result;
}

TronTransferResult withState(TronTransferState state, const QString& txid, const QString& text = {}) {
    TronTransferResult result;
    result.state = state;
    // Only a confirmed receipt is a success; Sent is not, as the transaction may still fail in its
    // block.
    result.success = state == TronTransferState::Confirmed;
    result.txid = txid;
    result.error = text;
    return result;
}

// The broadcast may have reached the node although no verdict came back: a time-out, a connection
// closed after the request went out, or a gateway's 5xx in place of the node's answer.
bool answerMayBeLost(const HttpResult& result) {
    // A request that never went out cannot have reached a node, so the transfer ends as an
    // ordinary failure and not as AnswerLost.
    if (!result.sent)
        return false;
    return result.timedOut || !result.answered() || result.status >= 500;
}

QString trxText(qint64 sun) {
    return amountText(static_cast<double>(sun) / 1000000.0);
}

QByteArray txIdBody(const QString& txid) {
    return tron::orderedJsonObject({{QStringLiteral("value"), txid}});
}

// The JSON object of an answer that arrived with status 200; a time-out, a network failure or a body
// that is not a JSON object ends the transfer as a raised error.
void requireAnswer(const HttpResult& result) {
    if (result.timedOut)
        throw TransferError(QStringLiteral("TimeoutException: no answer within %1 seconds")
                                .arg(TronTransferService::requestDeadlineMs / 1000)
                                .toStdString());
    if (!result.answered())
        throw TransferError(("ClientException: " + result.errorString).toStdString());
}

QJsonObject requireObject(const HttpResult& result) {
    QString error;
    const std::optional<QJsonValue> value = jsonAnswer::value(result, &error);
    if (!value)
        throw TransferError(("FormatException: " + error).toStdString());
    if (!value->isObject())
        throw TransferError("FormatException: the answer is not a JSON object");
    return value->toObject();
}

// A "message" member: absent or null gives the fallback, a text is decoded, anything else is an error.
QString messageOf(const QJsonObject& object, const QString& fallback) {
    const QJsonValue message = object.value(QStringLiteral("message"));
    if (message.isUndefined() || message.isNull())
        return fallback;
    if (!message.isString())
        throw TransferError("TypeError: \"message\" is not a text");
    return TronTransferService::decodeHexMessage(message.toString());
}

QString textMember(const QJsonObject& object, const QString& name) {
    const QJsonValue value = object.value(name);
    if (!value.isString())
        throw TransferError(("TypeError: \"" + name + "\" is not a text").toStdString());
    return value.toString();
}

QCoro::Task<TronTransferResult> transfer(QString fromAddress, QString privateKey, QString toAddress,
                                         double amount) {
    // Comes before any request: an amount out of range or a character outside the alphabet throws
    // here, and sendUsdt() makes the text for the user.
    const QString parameter = TronTransferService::callParameter(toAddress, amount);
    // Beyond its alphabet, the recipient's checksum: a mistyped address pays bytes nobody owns.
    if (!crypto::isTronAddress(toAddress))
        co_return failure(QStringLiteral("Ошибка: неверный TRON-адрес получателя"));
    // The token contract, the fee limit and the call value of 0 sent here are what mismatch()
    // demands back below; changing one of them here alone would make it refuse the node's
    // transaction.
    const QByteArray triggerBody = tron::orderedJsonObject(
        {{QStringLiteral("owner_address"), fromAddress},
         {QStringLiteral("contract_address"), TronApiService::usdtContractAddress},
         {QStringLiteral("function_selector"), QStringLiteral("transfer(address,uint256)")},
         {QStringLiteral("parameter"), parameter},
         {QStringLiteral("fee_limit"), TronTransferService::feeLimitSun},
         {QStringLiteral("call_value"), 0},
         {QStringLiteral("visible"), true}});
    const HttpResult built = co_await tron::post(QStringLiteral("/wallet/triggersmartcontract"), triggerBody,
                                                 TronTransferService::requestDeadlineMs);
    requireAnswer(built);
    if (built.status != 200)
        co_return failure(QStringLiteral("Не удалось создать транзакцию"));

    const TronTransferService::Trigger trigger = TronTransferService::readTrigger(built);
    if (trigger.failure)
        co_return failure(*trigger.failure);
    QJsonObject transaction = trigger.transaction;
    const QString txId = trigger.txId;

    // The node is a setting and answers over any transport: what it built is signed only when it is
    // the transfer the user confirmed.
    const tronCheck::Transfer confirmed{fromAddress, TronApiService::usdtContractAddress, toAddress,
                                        TronTransferService::toUnits(amount),
                                        TronTransferService::feeLimitSun};
    // The expected units come from the same toUnits() as the call parameter, so both round alike.
    // The clock is read only now, after the node's answer, for the test of the expiration. The log
    // names the differing part; the user gets a general text.
    if (const std::optional<QString> wrong =
            tronCheck::mismatch(transaction, confirmed, QDateTime::currentMSecsSinceEpoch())) {
        qCWarning(lcWallet).noquote()
            << "TRON transfer not signed: the transaction the API built differs in" << *wrong;
        co_return failure(QStringLiteral("сервер TRON вернул не ту транзакцию, которую вы подтвердили"));
    }

    // Added only after the check, to the very object that was checked, which then goes out whole.
    // signTransaction() signs txId, shown by mismatch() to be the SHA-256 of raw_data_hex.
    transaction.insert(QStringLiteral("signature"),
                       QJsonArray{TronTransferService::signTransaction(txId, privateKey)});
    const HttpResult broadcast = co_await tron::post(
        QStringLiteral("/wallet/broadcasttransaction"),
        QJsonDocument(transaction).toJson(QJsonDocument::Compact), TronTransferService::requestDeadlineMs);
    // From here on the transaction may be in the network: its ID, not a new transaction, is what
    // finds out.
    if (answerMayBeLost(broadcast))
        co_return withState(TronTransferState::AnswerLost, txId);
    // answerMayBeLost() has dealt with time-outs and missing answers of requests that went out, so
    // this raises only for one that was never sent.
    requireAnswer(broadcast);
    if (broadcast.status != 200)
        co_return failure(QStringLiteral("Не удалось отправить транзакцию"));

    if (const std::optional<QString> refused = TronTransferService::readBroadcast(broadcast))
        co_return failure(*refused);
    co_return withState(TronTransferState::Sent, txId);
}

// Whether a node knows the transaction at all, in its pool or in a block.
QCoro::Task<bool> networkKnows(QString txid) {
    const HttpResult answer = co_await tron::post(QStringLiteral("/wallet/gettransactionbyid"),
                                                  txIdBody(txid), TronApiService::queryDeadlineMs);
    // A failed query counts as not known, so false is no proof that the transaction is missing;
    // the text for MaybeNotSent is worded as a possibility.
    if (!answer.answered() || answer.status != 200)
        co_return false;
    const std::optional<QJsonObject> object = jsonAnswer::object(answer);
    co_return object && object->value(QStringLiteral("txID")).toString() == txid;
}

// Two results get a wording of their own and leave the node's reason out; another one is shown as
// its code, followed by the reason if there is one. The burnt fee is added either way, because a
// failed transaction costs its fee too.
QString failedOnChain(const QString& result, const QString& reason, qint64 burntSun) {
    QString text;
    if (result == QLatin1String("OUT_OF_ENERGY"))
        text = QStringLiteral("не хватило TRX на комиссию сети (энергию)");
    else if (result == QLatin1String("REVERT"))
        text = QStringLiteral("контракт USDT отклонил перевод (например, недостаточно USDT)");
    else
        text = reason.isEmpty() ? result : result + QStringLiteral(": ") + reason;
    return text + QStringLiteral(". Перевод не выполнен, сожжено ") + trxText(burntSun) +
           QStringLiteral(" TRX");
}

} // namespace

void TronTransferService::setReceiptTiming(int pollMs, int waitMs) {
    g_receiptPollMs = pollMs;
    g_receiptWaitMs = waitMs;
}

QCoro::Task<TronTransferResult> TronTransferService::awaitOutcome(QString txid, bool answerLost) {
    QElapsedTimer waited;
    waited.start();
    // Asks first and pauses afterwards, so a receipt that is already there is returned without
    // delay. A query that fails gives no outcome and is repeated in the next round while time is
    // left.
    for (;;) {
        const HttpResult answer = co_await tron::post(QStringLiteral("/wallet/gettransactioninfobyid"),
                                                      txIdBody(txid), TronApiService::queryDeadlineMs);
        if (std::optional<TronTransferResult> outcome = readReceipt(answer, txid))
            co_return *outcome;
        // Stops when the next pause would pass the limit: with 3000 ms polls and a 60000 ms wait,
        // the last pause starts at 57000 ms at the latest. The wait is not a hard bound, since the
        // query after that pause may take up to its own deadline.
        if (waited.elapsed() + g_receiptPollMs > g_receiptWaitMs)
            break;
        QTimer pause;
        pause.setSingleShot(true);
        pause.start(g_receiptPollMs);
        co_await pause;
    }
    // Only a lost answer needs this extra question, and && skips it otherwise: an accepted
    // broadcast is known to have arrived. If the node knows the ID, the lost answer ends as
    // Unconfirmed like the rest.
    if (answerLost && !co_await networkKnows(txid))
        co_return withState(TronTransferState::MaybeNotSent, txid,
                            QStringLiteral("Ответ сети не получен, и транзакция в сети не найдена: возможно, "
                                           "она не отправлена. TxID: ") +
                                txid + QStringLiteral(" Проверьте баланс, прежде чем повторять."));
    co_return withState(TronTransferState::Unconfirmed, txid,
                        QStringLiteral("Транзакция отправлена, но ещё не подтверждена. TxID: ") + txid +
                            QStringLiteral(" Проверьте баланс позже."));
}

// No value means that there is no verdict yet, not that the transfer failed: awaitOutcome() takes
// it as a reason to ask again.
std::optional<TronTransferResult> TronTransferService::readReceipt(const HttpResult& answer,
                                                                   const QString& txid) {
    if (!answer.answered() || answer.status != 200)
        return std::nullopt;
    const std::optional<QJsonObject> info = jsonAnswer::object(answer);
    // {} until the transaction is in a block; an answer about another transaction is no answer.
    if (!info || info->value(QStringLiteral("id")).toString() != txid)
        return std::nullopt;
    const QJsonObject receipt = info->value(QStringLiteral("receipt")).toObject();
    const QString result = receipt.value(QStringLiteral("result")).toString();
    // Two members are called "result": the receipt's own and the one at the top level. Success
    // needs SUCCESS in the first and no FAILED in the second; an included transaction with neither
    // is reported as FAILED.
    const bool failed = info->value(QStringLiteral("result")).toString() == QLatin1String("FAILED");
    if (result == QLatin1String("SUCCESS") && !failed)
        return withState(TronTransferState::Confirmed, txid);
    const qint64 burnt = info->value(QStringLiteral("fee")).toInteger();
    const QString reason = decodeHexMessage(info->value(QStringLiteral("resMessage")).toString());
    TronTransferResult outcome =
        withState(TronTransferState::Failed, txid,
                  failedOnChain(result.isEmpty() ? QStringLiteral("FAILED") : result, reason, burnt));
    return outcome;
}

QCoro::Task<TronFeeEstimate> TronTransferService::estimateFee(QString fromAddress, QString toAddress,
                                                              double amount) {
    TronFeeEstimate estimate;
    QByteArray body;
    try {
        body = tron::orderedJsonObject(
            {{QStringLiteral("owner_address"), fromAddress},
             {QStringLiteral("contract_address"), TronApiService::usdtContractAddress},
             {QStringLiteral("function_selector"), QStringLiteral("transfer(address,uint256)")},
             {QStringLiteral("parameter"), callParameter(toAddress, amount)},
             {QStringLiteral("visible"), true}});
    } catch (const std::exception&) {
        estimate.error = QStringLiteral("неверный адрес или сумма");
        co_return estimate;
    }
    const HttpResult call = co_await tron::post(QStringLiteral("/wallet/triggerconstantcontract"), body,
                                                TronApiService::queryDeadlineMs);
    const std::optional<QJsonObject> callAnswer =
        call.answered() && call.status == 200 ? jsonAnswer::object(call) : std::nullopt;
    const std::optional<qint64> energy =
        callAnswer && callAnswer->value(QStringLiteral("energy_used")).isDouble()
            ? std::optional(callAnswer->value(QStringLiteral("energy_used")).toInteger())
            : std::nullopt;
    if (!energy || *energy < 0) {
        estimate.error = QStringLiteral("сервер TRON не оценил расход энергии");
        co_return estimate;
    }
    const HttpResult parameters = co_await tron::post(QStringLiteral("/wallet/getchainparameters"), "{}",
                                                      TronApiService::queryDeadlineMs);
    const std::optional<QJsonObject> chain =
        parameters.answered() && parameters.status == 200 ? jsonAnswer::object(parameters) : std::nullopt;
    std::optional<qint64> energyFee;
    if (chain) {
        // The loop does not stop at a match, so of duplicate keys the last numeric value counts.
        for (const QJsonValue& entry : chain->value(QStringLiteral("chainParameter")).toArray()) {
            const QJsonObject parameter = entry.toObject();
            if (parameter.value(QStringLiteral("key")).toString() == QLatin1String("getEnergyFee") &&
                parameter.value(QStringLiteral("value")).isDouble())
                energyFee = parameter.value(QStringLiteral("value")).toInteger();
        }
    }
    if (!energyFee || *energyFee < 0) {
        estimate.error = QStringLiteral("сервер TRON не сообщил цену энергии");
        co_return estimate;
    }
    estimate.energy = *energy;
    // Energy times its price in sun, then sun to TRX: 65000 energy at 420 sun is 27300000 sun, or
    // 27.3 TRX. Both factors become doubles first, so the product cannot overflow an integer.
    // Energy the account may have of its own is not deducted.
    estimate.trx = static_cast<double>(*energy) * static_cast<double>(*energyFee) / 1000000.0;
    co_return estimate;
}

QCoro::Task<TronTransferResult> TronTransferService::sendUsdt(QString fromAddress, QString privateKey,
                                                              QString toAddress, double amount) {
    // The inner co_await is needed: an exception of transfer() surfaces where its task is awaited,
    // so handing the task on without awaiting it inside the try would pass these handlers by.
    // Base58Error is caught ahead of the general handler for the extra "Exception: " in its text.
    try {
        co_return co_await transfer(std::move(fromAddress), std::move(privateKey), std::move(toAddress),
                                    amount);
    } catch (const crypto::Base58Error& error) {
        co_return failure(QStringLiteral("Ошибка: Exception: ") + QString::fromUtf8(error.what()));
    } catch (const std::exception& error) {
        co_return failure(QStringLiteral("Ошибка: ") + QString::fromUtf8(error.what()));
    }
}

qint64 TronTransferService::toUnits(double amount) {
    const double scaled = amount * 1000000.0;
    // 2^63 is the first value llround cannot represent.
    if (!std::isfinite(scaled) || scaled < 0 || scaled >= 9223372036854775808.0)
        throw std::range_error("RangeError: amount out of range");
    return std::llround(scaled);
}

QString TronTransferService::callParameter(const QString& toAddress, double amount) {
    const qint64 units = toUnits(amount);
    // Two 64-digit words: the address, then the amount in hex. For 1.5 USDT that is 16e360 behind
    // 58 zeros.
    return addressToHexParam(toAddress) + QString::number(units, 16).rightJustified(64, QLatin1Char('0'));
}

// txId is already a digest and is signed as it stands, not hashed again. The decoded key bytes are
// wiped on the normal path and also before an exception goes on to the caller.
QString TronTransferService::signTransaction(const QString& txId, const QString& privateKey) {
    const QByteArray digest = crypto::hexToBytes(txId);
    QByteArray key = crypto::hexToBytes(privateKey);
    QByteArray signature;
    try {
        signature = crypto::secp256k1::signRecoverable(digest, key);
    } catch (...) {
        OPENSSL_cleanse(key.data(), static_cast<size_t>(key.size()));
        throw;
    }
    OPENSSL_cleanse(key.data(), static_cast<size_t>(key.size()));
    return QString::fromLatin1(signature.toHex());
}

QString TronTransferService::decodeHexMessage(const QString& text) {
    // For example "4f4b" becomes "OK", while "abc" with its odd length is returned unchanged, as
    // is text with other characters.
    if (!crypto::isHexDigits(text) || text.size() % 2 != 0)
        return text;
    return QString::fromUtf8(crypto::hexToBytes(text));
}

QString TronTransferService::addressToHexParam(const QString& address) {
    return crypto::tronAddressParameter(address);
}

TronTransferService::Trigger TronTransferService::readTrigger(const HttpResult& answer) {
    const QJsonObject object = requireObject(answer);
    const QJsonValue outcome = object.value(QStringLiteral("result"));
    if (!outcome.isUndefined() && !outcome.isNull() && !outcome.isObject())
        throw TransferError("TypeError: \"result\" is not an object");
    // Only the JSON value true counts, not 1 or the text "true". An absent outer result becomes an
    // empty object, which lands here as well and gives the fallback text.
    if (outcome.toObject().value(QStringLiteral("result")) != QJsonValue(true))
        return {messageOf(outcome.toObject(), QStringLiteral("Неизвестная ошибка")), {}, {}};

    const QJsonValue transactionValue = object.value(QStringLiteral("transaction"));
    if (transactionValue.isUndefined() || transactionValue.isNull())
        return {QStringLiteral("Транзакция не сформирована"), {}, {}};
    if (!transactionValue.isObject())
        throw TransferError("TypeError: \"transaction\" is not an object");
    const QJsonObject transaction = transactionValue.toObject();
    // Called only for its exception: mismatch() reads this member later from the transaction
    // itself.
    textMember(transaction, QStringLiteral("raw_data_hex"));
    return {std::nullopt, transaction, textMember(transaction, QStringLiteral("txID"))};
}

// No value is the good case, the node took the transaction; otherwise the text is the reason to
// show.
std::optional<QString> TronTransferService::readBroadcast(const HttpResult& answer) {
    const QJsonObject verdict = requireObject(answer);
    if (verdict.value(QStringLiteral("result")) == QJsonValue(true))
        return std::nullopt;
    return messageOf(verdict, QStringLiteral("Транзакция отклонена сетью"));
}
