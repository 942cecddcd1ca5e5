#include "app/services/tron_transfer_service.h"

#include "app/crypto/base58.h"
#include "app/crypto/hex.h"
#include "app/crypto/secp256k1_signer.h"
#include "app/services/json_answer.h"
#include "app/services/tron_api_service.h"
#include "app/services/tron_request.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <openssl/crypto.h>

#include <cmath>
#include <stdexcept>

namespace {

// A failure of the kind the user sees as "Ошибка: " and a description.
class TransferError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

TronTransferResult failure(const QString& error) {
    TronTransferResult result;
    result.error = error;
    return result;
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
    const QString parameter = TronTransferService::callParameter(toAddress, amount);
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

    transaction.insert(QStringLiteral("signature"),
                       QJsonArray{TronTransferService::signTransaction(txId, privateKey)});
    const HttpResult broadcast = co_await tron::post(
        QStringLiteral("/wallet/broadcasttransaction"),
        QJsonDocument(transaction).toJson(QJsonDocument::Compact), TronTransferService::requestDeadlineMs);
    requireAnswer(broadcast);
    if (broadcast.status != 200)
        co_return failure(QStringLiteral("Не удалось отправить транзакцию"));

    if (const std::optional<QString> refused = TronTransferService::readBroadcast(broadcast))
        co_return failure(*refused);
    TronTransferResult result;
    result.success = true;
    result.txid = txId;
    co_return result;
}

} // namespace

QCoro::Task<TronTransferResult> TronTransferService::sendUsdt(QString fromAddress, QString privateKey,
                                                              QString toAddress, double amount) {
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
    return addressToHexParam(toAddress) + QString::number(units, 16).rightJustified(64, QLatin1Char('0'));
}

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
    if (!crypto::isHexDigits(text) || text.size() % 2 != 0)
        return text;
    return QString::fromUtf8(crypto::hexToBytes(text));
}

QString TronTransferService::addressToHexParam(const QString& address) {
    return TronApiService::addressToHexParameter(address);
}

TronTransferService::Trigger TronTransferService::readTrigger(const HttpResult& answer) {
    const QJsonObject object = requireObject(answer);
    const QJsonValue outcome = object.value(QStringLiteral("result"));
    if (!outcome.isUndefined() && !outcome.isNull() && !outcome.isObject())
        throw TransferError("TypeError: \"result\" is not an object");
    if (outcome.toObject().value(QStringLiteral("result")) != QJsonValue(true))
        return {messageOf(outcome.toObject(), QStringLiteral("Неизвестная ошибка")), {}, {}};

    const QJsonValue transactionValue = object.value(QStringLiteral("transaction"));
    if (transactionValue.isUndefined() || transactionValue.isNull())
        return {QStringLiteral("Транзакция не сформирована"), {}, {}};
    if (!transactionValue.isObject())
        throw TransferError("TypeError: \"transaction\" is not an object");
    const QJsonObject transaction = transactionValue.toObject();
    textMember(transaction, QStringLiteral("raw_data_hex"));
    return {std::nullopt, transaction, textMember(transaction, QStringLiteral("txID"))};
}

std::optional<QString> TronTransferService::readBroadcast(const HttpResult& answer) {
    const QJsonObject verdict = requireObject(answer);
    if (verdict.value(QStringLiteral("result")) == QJsonValue(true))
        return std::nullopt;
    return messageOf(verdict, QStringLiteral("Транзакция отклонена сетью"));
}
