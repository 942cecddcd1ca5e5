#include "app/services/api_service.h"

#include "app/platform/config.h"
#include "app/platform/work_pool.h"
#include "app/services/amount.h"
#include "app/services/http_client.h"
#include "app/services/node_answers.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>

namespace {

// The walk takes its own copy: a configuration replaced while a request waits must not pull the
// list out from under it.
QStringList nodeList() {
    return Config::current().nodes;
}

using Query = QList<QPair<QString, QString>>;

const QString kNone = QStringLiteral("—");

QCoro::Task<HttpResult> ask(QString base, QByteArray method, QString path, Query query, int timeoutMs,
                            bool readText = true) {
    HttpRequest request;
    request.method = std::move(method);
    request.url = HttpClient::withQuery(QUrl(base + path), query);
    request.deadlineMs = timeoutMs;
    request.maxBodyBytes = ApiService::maxAnswerBytes;
    request.readText = readText;
    co_return co_await HttpClient::send(std::move(request));
}

// Reads a 200 answer of one node: a value settles the walk, nullopt sends it on to the next node.
template <typename T>
using ReadAnswer = std::function<std::optional<T>(const HttpResult& answer, const QString& node)>;

// Where the reader runs: on the UI thread for the small answers, on the shared thread pool for one
// that may be large (a long history decodes for longer than a frame). The reader is pure either way.
enum class ReadOn { CallerThread, ThreadPool };

// A GET walked over the nodes in order: any failure (no answer, another status, a body the reader
// refuses) tries the next node. Absent when no node gave a usable answer.
template <typename T>
QCoro::Task<std::optional<T>> readWalk(QString path, Query query, ReadAnswer<T> read,
                                       ReadOn readOn = ReadOn::CallerThread) {
    const bool aside = readOn == ReadOn::ThreadPool;
    for (const QString& node : nodeList()) {
        // Read aside, the body is turned into text by the task as well (a megabyte takes ~8 ms).
        const HttpResult answer = co_await ask(node, "GET", path, query, ApiService::readTimeoutMs, !aside);
        if (!answer.answered() || answer.status != 200)
            continue;
        std::optional<T> value;
        if (aside) {
            // The task gets copies: it owes nothing to this frame. The future is a named local, as
            // g++ 12 destroys a temporary of a co_await expression twice.
            const auto readAside = [read](HttpResult copy, const QString& from) {
                copy.readText();
                return read(copy, from);
            };
            QFuture<std::optional<T>> reading =
                QtConcurrent::run(WorkPool::instance(), readAside, answer, node);
            value = co_await reading;
        } else {
            value = read(answer, node);
        }
        if (value)
            co_return value;
    }
    co_return std::nullopt;
}

// How a state-changing request ended.
struct WriteOutcome {
    enum class Kind {
        Answered,  // a node answered: answer and node are set
        MaybeDone, // it reached a node that did not answer: it may have been carried out
        NotSent,   // no node could be reached
    };
    Kind kind = Kind::NotSent;
    HttpResult answer;
    QString node;
};

// A POST walked over the nodes only until one may have received it: a request that reached a node
// may have been carried out, and sending it to another could move the money twice.
QCoro::Task<WriteOutcome> writeWalk(QString path, Query query, int timeoutMs) {
    for (const QString& node : nodeList()) {
        HttpResult answer = co_await ask(node, "POST", path, query, timeoutMs);
        // HttpClient sends a request with a body at most once (a node that closes the connection
        // without answering leaves it sent and unanswered, handled below). Should one ever have gone
        // out twice, the first may have been carried out and the answer belongs to the repeat.
        if (answer.timesSent > 1)
            co_return WriteOutcome{WriteOutcome::Kind::MaybeDone, {}, {}};
        if (answer.answered())
            co_return WriteOutcome{WriteOutcome::Kind::Answered, std::move(answer), node};
        if (answer.sent)
            co_return WriteOutcome{WriteOutcome::Kind::MaybeDone, {}, {}};
    }
    co_return WriteOutcome{};
}

} // namespace

// g++ 12 cannot build a coroutine whose co_await expression holds a brace initialiser or a
// QStringLiteral ("array used as initializer"): the arguments are made in locals first.

QCoro::Task<double> ApiService::getBalance(QString address) {
    const QString path = QStringLiteral("/balance");
    const Query query{{QStringLiteral("address"), address}};
    const ReadAnswer<double> read = [](const HttpResult& answer, const QString&) {
        return nodeAnswers::balance(answer);
    };
    const std::optional<double> balance = co_await readWalk<double>(path, query, read);
    if (!balance)
        throw ApiError(ApiMessages::noNetwork);
    co_return *balance;
}

QCoro::Task<QList<Transaction>> ApiService::getTransactions(QString address) {
    const QString path = QStringLiteral("/transactions");
    const Query query{{QStringLiteral("address"), address}, {QStringLiteral("limit"), QStringLiteral("50")}};
    const ReadAnswer<QList<Transaction>> read = [](const HttpResult& answer, const QString&) {
        return nodeAnswers::transactions(answer);
    };
    std::optional<QList<Transaction>> records =
        co_await readWalk<QList<Transaction>>(path, query, read, ReadOn::ThreadPool);
    co_return records.value_or(QList<Transaction>{});
}

QCoro::Task<std::optional<Reserve>> ApiService::getReserve() {
    const QString path = QStringLiteral("/reserve");
    // A readable answer settles it: a node that reports an error about the reserve speaks for the
    // network, so no other node is asked.
    const ReadAnswer<std::optional<Reserve>> read =
        [](const HttpResult& answer, const QString&) -> std::optional<std::optional<Reserve>> {
        nodeAnswers::ReserveAnswer reserve = nodeAnswers::reserve(answer);
        if (!reserve.readable)
            return std::nullopt;
        return reserve.reserve;
    };
    const std::optional<std::optional<Reserve>> reserve =
        co_await readWalk<std::optional<Reserve>>(path, Query(), read);
    co_return reserve.value_or(std::nullopt);
}

QCoro::Task<NetworkStats> ApiService::getStats() {
    const QString path = QStringLiteral("/stats");
    const ReadAnswer<NetworkStats> read = [](const HttpResult& answer, const QString&) {
        return nodeAnswers::stats(answer);
    };
    const std::optional<NetworkStats> stats = co_await readWalk<NetworkStats>(path, Query(), read);
    co_return stats.value_or(NetworkStats{0.0, 0});
}

QCoro::Task<VersionMap> ApiService::getVersion() {
    const QString path = QStringLiteral("/version");
    const ReadAnswer<VersionMap> read = [](const HttpResult& answer, const QString& node) {
        std::optional<VersionMap> version = nodeAnswers::version(answer);
        if (version)
            version->node = node;
        return version;
    };
    const std::optional<VersionMap> version = co_await readWalk<VersionMap>(path, Query(), read);
    co_return version.value_or(VersionMap{kNone, kNone, kNone, kNone});
}

QCoro::Task<TransferResult> ApiService::transfer(QString from, QString to, double amount) {
    const QString path = QStringLiteral("/transfer");
    const Query query{{QStringLiteral("from"), from},
                      {QStringLiteral("to"), to},
                      {QStringLiteral("amount"), amountText(amount)}};
    const WriteOutcome outcome = co_await writeWalk(path, query, transferTimeoutMs);
    switch (outcome.kind) {
    case WriteOutcome::Kind::Answered:
        co_return nodeAnswers::transfer(outcome.answer, outcome.node);
    case WriteOutcome::Kind::MaybeDone:
        // The user is told to look at the history instead of trying again.
        co_return TransferResult{false, ApiMessages::transferUnknown, {}};
    case WriteOutcome::Kind::NotSent:
        break;
    }
    co_return TransferResult{false, ApiMessages::noNetwork, {}};
}

QCoro::Task<RedeemAnswer> ApiService::redeemVrnt(QString address, QString tronAddress, double amount) {
    const QString path = QStringLiteral("/redeem");
    const Query query{{QStringLiteral("address"), address},
                      {QStringLiteral("tron_address"), tronAddress},
                      {QStringLiteral("amount"), amountText(amount)}};
    const WriteOutcome outcome = co_await writeWalk(path, query, redeemTimeoutMs);
    switch (outcome.kind) {
    case WriteOutcome::Kind::Answered:
        co_return nodeAnswers::redeem(outcome.answer);
    case WriteOutcome::Kind::MaybeDone:
        co_return nodeAnswers::failure(ApiMessages::redeemUnknown);
    case WriteOutcome::Kind::NotSent:
        break;
    }
    co_return nodeAnswers::failure(ApiMessages::noServer);
}
