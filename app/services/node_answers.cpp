/*
 * Translates the HTTP answers of a node into plain records, one function per endpoint. Most take
 * the parsed body from jsonAnswer and pick members through the small typed readers at the top,
 * which keep a missing or mistyped member apart from a real value. An absent result means the
 * answer as a whole is unusable, while an absent field inside a record means only that this figure
 * was not given. The functions share no mutable state and can be called in any order.
 */
#include "app/services/node_answers.h"

#include "app/services/json_answer.h"

#include <QJsonArray>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace nodeAnswers {

namespace {

const QString kNone = QStringLiteral("—");

// "—" for a missing or null key, the text for a text, nullopt (a failed node) for anything else.
std::optional<QString> versionText(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return kNone;
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// A number sent as text, such as "5", is not converted and counts as absent, so callers can tell
// it from a real 0.
std::optional<double> numberOf(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

std::optional<qint64> countOf(const QJsonObject& object, const QString& key) {
    const std::optional<double> number = numberOf(object, key);
    if (!number)
        return std::nullopt;
    // Cuts toward zero first: 12.9 becomes 12 and -3.7 becomes -3. The bounds are tested before
    // the cast because converting a double outside the qint64 range is undefined behaviour in C++;
    // 1e19 therefore gives the largest qint64.
    const double value = std::trunc(*number);
    constexpr double limit = 9.2233720368547748e18;
    if (value >= limit)
        return std::numeric_limits<qint64>::max();
    if (value <= -limit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(value);
}

QString textOf(const QJsonObject& record, QLatin1StringView key) {
    return record.value(key).toString();
}

} // namespace

std::optional<double> balance(const HttpResult& answer) {
    const std::optional<QJsonObject> object = jsonAnswer::object(answer);
    if (!object)
        return std::nullopt;
    return numberOf(*object, QStringLiteral("balance"));
}

Transaction transactionOf(const QJsonObject& record) {
    Transaction transaction;
    transaction.type = textOf(record, QLatin1StringView("type"));
    transaction.from = textOf(record, QLatin1StringView("from"));
    transaction.to = textOf(record, QLatin1StringView("to"));
    transaction.timestamp = textOf(record, QLatin1StringView("timestamp"));
    // JSON numbers are always finite; anything else (missing, text, null) counts as nothing.
    transaction.amount = record.value(QLatin1StringView("amount")).toDouble(0.0);
    return transaction;
}

std::optional<QList<Transaction>> transactions(const HttpResult& answer) {
    const std::optional<QJsonValue> value = jsonAnswer::value(answer);
    if (!value)
        return std::nullopt;
    // A null body is an empty history, not an unusable answer, so it must be told apart before the
    // array test.
    if (value->isNull())
        return QList<Transaction>{};
    if (!value->isArray())
        return std::nullopt;
    const QJsonArray array = value->toArray();
    QList<Transaction> records;
    records.reserve(array.size());
    for (const QJsonValue element : array) {
        // One element that is not an object rejects the whole list: [{}, 5] gives no result, while
        // [{}] gives one record with empty texts and amount 0.
        if (!element.isObject())
            return std::nullopt;
        records.append(transactionOf(element.toObject()));
    }
    return records;
}

ReserveAnswer reserve(const HttpResult& answer) {
    const std::optional<QJsonObject> object = jsonAnswer::object(answer);
    // The default answer has readable false, which is what tells the caller to try another node.
    if (!object)
        return {};
    const QJsonValue error = object->value(QStringLiteral("error"));
    // A node that reports an error about the reserve speaks for the network.
    if (!error.isUndefined() && !error.isNull())
        return {true, std::nullopt};
    Reserve reserve;
    reserve.coveragePercent = numberOf(*object, QStringLiteral("coverage_percent"));
    const QJsonValue backed = object->value(QStringLiteral("fully_backed"));
    // Three outcomes: true or false is stored, null or missing leaves the field absent, and
    // anything else, such as "yes", leaves it absent and also clears fullyBackedReadable. The rest
    // of the reserve stays usable in each case.
    if (backed.isBool())
        reserve.fullyBacked = backed.toBool();
    else if (!backed.isNull() && !backed.isUndefined())
        reserve.fullyBackedReadable = false;
    return {true, reserve};
}

std::optional<NetworkStats> stats(const HttpResult& answer) {
    const std::optional<QJsonObject> object = jsonAnswer::object(answer);
    if (!object)
        return std::nullopt;
    // An empty object still yields a record here, with both figures absent.
    return NetworkStats{numberOf(*object, QStringLiteral("total_supply")),
                        countOf(*object, QStringLiteral("total_addresses"))};
}

std::optional<VersionMap> version(const HttpResult& answer) {
    const std::optional<QJsonObject> object = jsonAnswer::object(answer);
    if (!object)
        return std::nullopt;
    const std::optional<QString> versionValue = versionText(*object, QStringLiteral("version"));
    const std::optional<QString> chain = versionText(*object, QStringLiteral("chain"));
    const std::optional<QString> token = versionText(*object, QStringLiteral("token"));
    // One mistyped member spoils the whole answer: {"version": 2} is rejected, whereas {"version":
    // "1.2"} gives "1.2" and a dash for the other two.
    if (!versionValue || !chain || !token)
        return std::nullopt;
    return VersionMap{*versionValue, *chain, *token, {}};
}

TransferResult transfer(const HttpResult& answer, const QString& node) {
    // Only 200 itself counts as success, so 201 or 204 is reported as a failure with the body's
    // text. The node is passed on only with a success.
    if (answer.status == 200)
        return TransferResult{true, {}, node};
    return TransferResult{false, answer.text, {}};
}

RedeemAnswer redeemOf(const QJsonObject& object) {
    RedeemAnswer answer;
    // Only a JSON true is a success; a missing member, 1 or "true" falls through to the error
    // branch.
    answer.success = object.value(QStringLiteral("success")).toBool(false);
    if (answer.success) {
        answer.txId = object.value(QStringLiteral("tx_id")).toString();
        return answer;
    }
    const QJsonValue error = object.value(QStringLiteral("error"));
    if (error.isUndefined() || error.isNull())
        answer.error = QStringLiteral("Неизвестная ошибка");
    else if (error.isString())
        answer.error = error.toString();
    else
        answer.readable = false;
    return answer;
}

RedeemAnswer redeem(const HttpResult& answer) {
    // The status is settled before any parsing, so a body sent with another status is never read
    // as JSON, even if it says success.
    if (answer.status != 200)
        return failure(answer.text);
    if (const std::optional<QJsonObject> object = jsonAnswer::object(answer))
        return redeemOf(*object);
    // The node took the request and said 200; an unreadable body does not make the sale undone,
    // so asking the next node could sell twice.
    return failure(ApiMessages::redeemUnknown);
}

// The result keeps readable true: it is a definite failure with a text to show, unlike the broken
// answer redeemOf() can return.
RedeemAnswer failure(const QString& error) {
    RedeemAnswer answer;
    answer.error = error;
    return answer;
}

} // namespace nodeAnswers
