#include "app/services/tron_answers.h"

#include "app/crypto/hex.h"
#include "app/services/json_answer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace tronAnswers {

namespace {

Balance unreadable(const QString& error) {
    return Balance{std::nullopt, error};
}

// The answer's JSON object when the node answered with one; else why the query failed. Public
// endpoints refuse callers without a key by 403, 429 or 503, and java-tron answers some failures
// with 200 and {"Error": "..."}.
std::optional<QJsonObject> answerObject(const HttpResult& answer, QString* error) {
    if (answer.timedOut) {
        *error = QStringLiteral("сервер TRON не ответил вовремя");
        return std::nullopt;
    }
    if (!answer.answered()) {
        *error = QStringLiteral("нет связи с сервером TRON");
        return std::nullopt;
    }
    if (answer.status == 403 || answer.status == 429 || answer.status == 503) {
        *error = QStringLiteral("сервер TRON ограничил число запросов (код %1)").arg(answer.status);
        return std::nullopt;
    }
    if (answer.status != 200) {
        *error = QStringLiteral("сервер TRON ответил кодом %1").arg(answer.status);
        return std::nullopt;
    }
    std::optional<QJsonObject> object = jsonAnswer::object(answer);
    if (!object) {
        *error = QStringLiteral("сервер TRON прислал непонятный ответ");
        return std::nullopt;
    }
    if (const QJsonValue refusal = object->value(QStringLiteral("Error")); !refusal.isUndefined()) {
        // The node's own words, cut short: a message bar is no place for a stack trace.
        const QString text = refusal.toString().simplified().left(120);
        *error = text.isEmpty() ? QStringLiteral("сервер TRON ответил ошибкой")
                                : QStringLiteral("сервер TRON ответил ошибкой: ") + text;
        return std::nullopt;
    }
    return object;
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
        const int digit = crypto::hexDigitValue(c);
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

Balance trxBalance(const HttpResult& answer) {
    QString error;
    const std::optional<QJsonObject> object = answerObject(answer, &error);
    if (!object)
        return unreadable(error);
    // An account that never received anything is {}: no "balance" member at all.
    const QJsonValue balance = object->value(QStringLiteral("balance"));
    if (balance.isUndefined() || balance.isNull())
        return Balance{0.0, {}};
    if (!balance.isDouble() || balance.toDouble() < 0)
        return unreadable(QStringLiteral("сервер TRON прислал непонятный ответ"));
    return Balance{balance.toDouble() / 1000000.0, {}};
}

Balance usdtBalance(const HttpResult& answer) {
    QString error;
    const std::optional<QJsonObject> object = answerObject(answer, &error);
    if (!object)
        return unreadable(error);
    const QJsonArray constantResult = object->value(QStringLiteral("constant_result")).toArray();
    if (constantResult.isEmpty() || !constantResult.first().isString())
        return unreadable(QStringLiteral("сервер TRON не сообщил баланс USDT"));
    const std::optional<double> units = hexToDouble(constantResult.first().toString());
    if (!units)
        return unreadable(QStringLiteral("сервер TRON прислал непонятный ответ"));
    return Balance{*units / 1000000.0, {}};
}

} // namespace tronAnswers
