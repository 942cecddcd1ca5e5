#include "app/services/tron_api_service.h"

#include "app/crypto/base58.h"
#include "app/services/tron_request.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <optional>
#include <stdexcept>

namespace {

// The answer's JSON object when the status is 200 and the body is a JSON object; anything else is a
// failed query.
std::optional<QJsonObject> answerObject(const HttpResult& result) {
    if (!result.answered() || result.status != 200 || !result.textValid)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(result.text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// A hexadecimal number of any size, correctly rounded to a double: the leading 16 significant digits
// hold at least 61 bits, so OR-ing a sticky bit for the rest into the lowest one rounds like the
// exact value does.
std::optional<double> hexToDouble(const QString& text) {
    quint64 mantissa = 0;
    int significant = 0;
    int droppedDigits = 0;
    bool sticky = false;
    for (QChar c : text) {
        const int digit = hexDigit(c);
        if (digit < 0)
            return std::nullopt;
        if (significant == 0 && digit == 0)
            continue;
        if (significant < 16) {
            mantissa = (mantissa << 4) | static_cast<quint64>(digit);
            ++significant;
        } else {
            ++droppedDigits;
            sticky = sticky || digit != 0;
        }
    }
    if (sticky)
        mantissa |= 1;
    return std::ldexp(static_cast<double>(mantissa), 4 * droppedDigits);
}

} // namespace

QCoro::Task<double> TronApiService::getTrxBalance(QString address) {
    const QByteArray body =
        tron::orderedJsonObject({{QStringLiteral("address"), address}, {QStringLiteral("visible"), true}});
    const HttpResult result =
        co_await tron::post(QStringLiteral("/wallet/getaccount"), body, queryDeadlineMs);
    const std::optional<QJsonObject> answer = answerObject(result);
    if (!answer)
        co_return 0.0;
    // An account that never received anything has no "balance" member at all.
    const QJsonValue balance = answer->value(QStringLiteral("balance"));
    if (!balance.isDouble())
        co_return 0.0;
    co_return balance.toDouble() / 1000000.0;
}

QCoro::Task<double> TronApiService::getUsdtBalance(QString address) {
    QString parameter;
    try {
        parameter = addressToHexParameter(address);
    } catch (const std::exception&) {
        co_return 0.0;
    }
    const QByteArray body =
        tron::orderedJsonObject({{QStringLiteral("owner_address"), address},
                                 {QStringLiteral("contract_address"), usdtContractAddress},
                                 {QStringLiteral("function_selector"), QStringLiteral("balanceOf(address)")},
                                 {QStringLiteral("parameter"), parameter},
                                 {QStringLiteral("visible"), true}});
    const HttpResult result =
        co_await tron::post(QStringLiteral("/wallet/triggerconstantcontract"), body, queryDeadlineMs);
    const std::optional<QJsonObject> answer = answerObject(result);
    if (!answer)
        co_return 0.0;
    const QJsonArray constantResult = answer->value(QStringLiteral("constant_result")).toArray();
    if (constantResult.isEmpty() || !constantResult.first().isString())
        co_return 0.0;
    const std::optional<double> units = hexToDouble(constantResult.first().toString());
    if (!units)
        co_return 0.0;
    co_return *units / 1000000.0;
}

QString TronApiService::base58ToHex(const QString& address) {
    return crypto::base58ToHex(address);
}

QString TronApiService::addressToHexParameter(const QString& address) {
    const QString hex = base58ToHex(address);
    if (hex.size() < 2)
        throw std::range_error("RangeError: address too short");
    return hex.sliced(2).rightJustified(64, QLatin1Char('0'));
}
