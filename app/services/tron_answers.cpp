#include "app/services/tron_answers.h"

#include "app/services/json_answer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace tronAnswers {

namespace {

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

// The answer's JSON object when the status is 200; anything else is a failed query.
std::optional<QJsonObject> objectOn200(const HttpResult& answer) {
    if (!answer.answered() || answer.status != 200)
        return std::nullopt;
    return jsonAnswer::object(answer);
}

} // namespace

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
    // A uint256 always fits; a longer text can pass the largest double, and a balance of
    // "infinity" is no balance at all.
    const double value = std::ldexp(static_cast<double>(mantissa), 4 * droppedDigits);
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

double trxBalance(const HttpResult& answer) {
    const std::optional<QJsonObject> object = objectOn200(answer);
    if (!object)
        return 0.0;
    // An account that never received anything has no "balance" member at all.
    const QJsonValue balance = object->value(QStringLiteral("balance"));
    if (!balance.isDouble())
        return 0.0;
    return balance.toDouble() / 1000000.0;
}

double usdtBalance(const HttpResult& answer) {
    const std::optional<QJsonObject> object = objectOn200(answer);
    if (!object)
        return 0.0;
    const QJsonArray constantResult = object->value(QStringLiteral("constant_result")).toArray();
    if (constantResult.isEmpty() || !constantResult.first().isString())
        return 0.0;
    const std::optional<double> units = hexToDouble(constantResult.first().toString());
    if (!units)
        return 0.0;
    return *units / 1000000.0;
}

} // namespace tronAnswers
