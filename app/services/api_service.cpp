#include "app/services/api_service.h"

#include "app/platform/config.h"
#include "app/services/amount.h"
#include "app/services/http_client.h"
#include "app/services/node_answers.h"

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

bool isOk(const HttpResult& answer) {
    return answer.answered() && answer.status == 200;
}

} // namespace

QCoro::Task<double> ApiService::getBalance(QString address) {
    const Query query{{QStringLiteral("address"), address}};
    for (const QString& node : nodeList()) {
        const HttpResult answer = co_await ask(node, "GET", QStringLiteral("/balance"), query, readTimeoutMs);
        if (!isOk(answer))
            continue;
        if (const std::optional<double> balance = nodeAnswers::balance(answer))
            co_return *balance;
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
        if (std::optional<QList<QJsonObject>> records = nodeAnswers::transactions(answer))
            co_return *records;
    }
    co_return QList<QJsonObject>{};
}

QCoro::Task<std::optional<QJsonObject>> ApiService::getReserve() {
    for (const QString& node : nodeList()) {
        const HttpResult answer =
            co_await ask(node, "GET", QStringLiteral("/reserve"), Query(), readTimeoutMs);
        if (!isOk(answer))
            continue;
        // A readable answer settles it: a node that reports an error about the reserve speaks for
        // the network, so no other node is asked.
        nodeAnswers::ReserveAnswer reserve = nodeAnswers::reserve(answer);
        if (reserve.readable)
            co_return reserve.reserve;
    }
    co_return std::nullopt;
}

QCoro::Task<QJsonObject> ApiService::getStats() {
    for (const QString& node : nodeList()) {
        const HttpResult answer = co_await ask(node, "GET", QStringLiteral("/stats"), Query(), readTimeoutMs);
        if (!isOk(answer))
            continue;
        if (const std::optional<QJsonObject> object = nodeAnswers::stats(answer))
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
        if (std::optional<VersionMap> version = nodeAnswers::version(answer)) {
            version->node = node;
            co_return *version;
        }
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
        if (answer.answered())
            co_return nodeAnswers::transfer(answer, node);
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
            co_return nodeAnswers::failure(ApiMessages::redeemUnknown);
        if (answer.answered())
            co_return nodeAnswers::redeem(answer);
        if (answer.sent)
            co_return nodeAnswers::failure(ApiMessages::redeemUnknown);
    }
    co_return nodeAnswers::failure(ApiMessages::noServer);
}
