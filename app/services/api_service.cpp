#include "app/services/api_service.h"

#include "app/platform/config.h"
#include "app/services/amount.h"
#include "app/services/http_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace {

// The walk takes its own copy: a configuration replaced while a request waits must not pull the
// list out from under it.
QStringList nodeList() {
    return Config::current().nodes;
}

using Query = QList<QPair<QString, QString>>;

const QString kNone = QStringLiteral("—");

QCoro::Task<HttpResult> ask(QString base, QByteArray method, QString path, Query query, int timeoutMs) {
    HttpRequest request;
    request.method = std::move(method);
    request.url = HttpClient::withQuery(QUrl(base + path), query);
    request.deadlineMs = timeoutMs;
    request.maxBodyBytes = ApiService::maxAnswerBytes;
    co_return co_await HttpClient::send(std::move(request));
}

// Any JSON value, scalars and null included (QJsonDocument itself takes only objects and arrays).
std::optional<QJsonValue> parseJson(const HttpResult& answer) {
    if (!answer.textValid)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray("[") + answer.text.toUtf8() + QByteArray("]"), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return std::nullopt;
    return document.array().first();
}

std::optional<QJsonObject> parseObject(const HttpResult& answer) {
    const std::optional<QJsonValue> value = parseJson(answer);
    if (!value || !value->isObject())
        return std::nullopt;
    return value->toObject();
}

bool isOk(const HttpResult& answer) {
    return answer.answered() && answer.status == 200;
}

// "—" for a missing or null key, the text for a text, nullopt (a failed node) for anything else.
std::optional<QString> versionText(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return kNone;
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

QJsonObject failure(const QString& error) {
    QJsonObject object;
    object.insert(QStringLiteral("success"), false);
    object.insert(QStringLiteral("error"), error);
    return object;
}

} // namespace

QCoro::Task<double> ApiService::getBalance(QString address) {
    const Query query{{QStringLiteral("address"), address}};
    for (const QString& node : nodeList()) {
        const HttpResult answer = co_await ask(node, "GET", QStringLiteral("/balance"), query, readTimeoutMs);
        if (!isOk(answer))
            continue;
        const std::optional<QJsonObject> object = parseObject(answer);
        if (!object)
            continue;
        const QJsonValue balance = object->value(QStringLiteral("balance"));
        if (!balance.isDouble())
            continue;
        co_return balance.toDouble();
    }
    throw ApiError(ApiMessages::noNetwork);
}

QCoro::Task<QList<QJsonObject>> ApiService::getTransactions(QString address) {
    const Query query{{QStringLiteral("address"), address}, {QStringLiteral("limit"), QStringLiteral("50")}};
    for (const QString& node : nodeList()) {
        const HttpResult answer =
            co_await ask(node, "GET", QStringLiteral("/transactions"), query, readTimeoutMs);
        if (!isOk(answer))
            continue;
        const std::optional<QJsonValue> value = parseJson(answer);
        if (!value)
            continue;
        if (value->isNull())
            co_return QList<QJsonObject>{};
        if (!value->isArray())
            continue;
        QList<QJsonObject> records;
        bool allObjects = true;
        for (const QJsonValue element : value->toArray()) {
            if (!element.isObject()) {
                allObjects = false;
                break;
            }
            records.append(element.toObject());
        }
        if (allObjects)
            co_return records;
    }
    co_return QList<QJsonObject>{};
}

QCoro::Task<std::optional<QJsonObject>> ApiService::getReserve() {
    for (const QString& node : nodeList()) {
        const HttpResult answer =
            co_await ask(node, "GET", QStringLiteral("/reserve"), Query(), readTimeoutMs);
        if (!isOk(answer))
            continue;
        const std::optional<QJsonObject> object = parseObject(answer);
        if (!object)
            continue;
        const QJsonValue error = object->value(QStringLiteral("error"));
        // A node that reports an error about the reserve speaks for the network: no other node
        // is asked.
        if (!error.isUndefined() && !error.isNull())
            co_return std::nullopt;
        co_return object;
    }
    co_return std::nullopt;
}

QCoro::Task<QJsonObject> ApiService::getStats() {
    for (const QString& node : nodeList()) {
        const HttpResult answer = co_await ask(node, "GET", QStringLiteral("/stats"), Query(), readTimeoutMs);
        if (!isOk(answer))
            continue;
        if (const std::optional<QJsonObject> object = parseObject(answer))
            co_return *object;
    }
    QJsonObject zero;
    zero.insert(QStringLiteral("total_supply"), 0);
    zero.insert(QStringLiteral("total_addresses"), 0);
    co_return zero;
}

QCoro::Task<VersionMap> ApiService::getVersion() {
    for (const QString& node : nodeList()) {
        const HttpResult answer =
            co_await ask(node, "GET", QStringLiteral("/version"), Query(), readTimeoutMs);
        if (!isOk(answer))
            continue;
        const std::optional<QJsonObject> object = parseObject(answer);
        if (!object)
            continue;
        const std::optional<QString> version = versionText(*object, QStringLiteral("version"));
        const std::optional<QString> chain = versionText(*object, QStringLiteral("chain"));
        const std::optional<QString> token = versionText(*object, QStringLiteral("token"));
        if (!version || !chain || !token)
            continue;
        co_return VersionMap{*version, *chain, *token, node};
    }
    co_return VersionMap{kNone, kNone, kNone, kNone};
}

QCoro::Task<TransferResult> ApiService::transfer(QString from, QString to, double amount) {
    const Query query{{QStringLiteral("from"), from},
                      {QStringLiteral("to"), to},
                      {QStringLiteral("amount"), amountText(amount)}};
    for (const QString& node : nodeList()) {
        const HttpResult answer =
            co_await ask(node, "POST", QStringLiteral("/transfer"), query, transferTimeoutMs);
        // HttpClient sends a request with a body at most once (a node that closes the connection
        // without answering leaves it sent and unanswered, handled below). Should one ever have gone
        // out twice, the first may have been carried out and the answer belongs to the repeat.
        if (answer.timesSent > 1)
            co_return TransferResult{false, ApiMessages::transferUnknown, {}};
        if (answer.answered()) {
            if (answer.status == 200)
                co_return TransferResult{true, {}, node};
            co_return TransferResult{false, answer.text, {}};
        }
        // A request that reached the node may have been carried out: sending it to another node
        // could move the money twice, so the user is told to look at the history instead.
        if (answer.sent)
            co_return TransferResult{false, ApiMessages::transferUnknown, {}};
    }
    co_return TransferResult{false, ApiMessages::noNetwork, {}};
}

QCoro::Task<QJsonObject> ApiService::redeemVrnt(QString address, QString tronAddress, double amount) {
    const Query query{{QStringLiteral("address"), address},
                      {QStringLiteral("tron_address"), tronAddress},
                      {QStringLiteral("amount"), amountText(amount)}};
    for (const QString& node : nodeList()) {
        const HttpResult answer =
            co_await ask(node, "POST", QStringLiteral("/redeem"), query, redeemTimeoutMs);
        if (answer.timesSent > 1)
            co_return failure(ApiMessages::redeemUnknown);
        if (answer.answered()) {
            if (answer.status != 200)
                co_return failure(answer.text);
            if (const std::optional<QJsonObject> object = parseObject(answer))
                co_return *object;
            // The node took the request and said 200; an unreadable body does not make the sale
            // undone, so asking the next node could sell twice.
            co_return failure(ApiMessages::redeemUnknown);
        }
        if (answer.sent)
            co_return failure(ApiMessages::redeemUnknown);
    }
    co_return failure(ApiMessages::noServer);
}
