/*
 * Serves the Varnet node API over HTTP on the loopback address and can misbehave on demand.
 * Requests reach handle, which logs them, announces them, applies the strict length check and then
 * acts on the current fault. Where the fault lets the work be done, route picks the endpoint
 * method, which reads the query items, calls the ledger and returns an Answer. Answers normally
 * leave through deliver, which also closes the connection. listen has to succeed before baseUrl
 * names a usable port.
 */
#include "devnet/lib/varnet_node.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <cmath>

namespace devnet {

namespace {

using Method = QHttpServerRequest::Method;

const QByteArray kJson = "application/json";
const QByteArray kText = "text/plain; charset=utf-8";

QString queryValue(const QHttpServerRequest& request, const QString& key) {
    return request.query().queryItemValue(key, QUrl::FullyDecoded);
}

std::optional<double> queryNumber(const QHttpServerRequest& request, const QString& key) {
    bool ok = false;
    const double value = queryValue(request, key).toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Writes the answer unless the client has gone: Qt HttpServer 6.4 crashes when a responder
// writes to a socket that was already deleted.
void deliver(QHttpServerResponder& responder, const QPointer<QTcpSocket>& socket, int status,
             const QByteArray& body, const QByteArray& contentType) {
    // The QPointer becomes null when the socket is deleted, which can happen while a delayed
    // answer waits for its timer.
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    responder.write(body, {{"Content-Type", contentType}, {"Connection", "close"}},
                    static_cast<QHttpServerResponder::StatusCode>(status));
    // Bytes still waiting are sent before the socket closes, so the body is not cut off.
    socket->disconnectFromHost();
}

} // namespace

bool lacksBodyLength(const QHttpServerRequest& request) {
    // The method values are bit flags, so one AND tests for all three.
    constexpr auto withBody = Method::Post | Method::Put | Method::Patch;
    if (!(withBody & request.method()))
        return false;
    // headers() lists the header fields as they arrived, so an absent Content-Length is told apart
    // from an empty body.
    for (const auto& [name, value] : request.headers()) {
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            return false;
        // A chunked body marks its own end, so it needs no Content-Length.
        if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0 &&
            value.toLower().contains("chunked"))
            return false;
    }
    return true;
}

VarnetNode::VarnetNode(Ledger& ledger, QObject* parent)
    : QObject(parent)
    , m_ledger(ledger)
    , m_server(new QHttpServer(this)) {
    // No route is registered on the server, so requests fall through to this handler. That gives
    // logging and faults a single place, and unknown paths are logged as well.
    m_server->setMissingHandler([this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        handle(request, std::move(responder));
    });
}

VarnetNode::~VarnetNode() = default;

// A call while already listening succeeds and keeps the current port, whatever port is asked for.
// Port 0 lets the system choose, so the real number is read back into m_port, which baseUrl and
// setFault use.
bool VarnetNode::listen(quint16 port) {
    if (!m_tcp) {
        m_tcp = new QTcpServer(this);
        if (!m_tcp->listen(QHostAddress::LocalHost, port))
            return false;
        m_server->bind(m_tcp);
    } else if (!m_tcp->isListening() && !m_tcp->listen(QHostAddress::LocalHost, port)) {
        return false;
    }
    m_port = m_tcp->serverPort();
    return true;
}

QString VarnetNode::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void VarnetNode::setFault(const Fault& fault) {
    // Noted before m_fault is overwritten, because only a change away from Down has to reopen the
    // listener.
    const bool wasDown = m_fault.kind == Fault::Kind::Down;
    m_fault = fault;
    if (!m_tcp)
        return;
    // Closing the listener stops new connections only. A request on a connection accepted earlier
    // can still reach handle, which answers it as if there were no fault. Reopening uses m_port,
    // so baseUrl stays the same.
    if (fault.kind == Fault::Kind::Down)
        m_tcp->close();
    else if (wasDown)
        m_tcp->listen(QHostAddress::LocalHost, m_port);
}

// An empty path counts all logged requests.
int VarnetNode::requestCount(const QString& path) const {
    int n = 0;
    for (const LoggedRequest& request : m_requests)
        n += path.isEmpty() || request.path == path ? 1 : 0;
    return n;
}

void VarnetNode::handle(const QHttpServerRequest& request, QHttpServerResponder&& responder) {
    const QString path = request.url().path();
    LoggedRequest logged;
    logged.method = QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(int(request.method()));
    logged.method = logged.method.toUpper();
    logged.path = path;
    logged.query = request.url().query(QUrl::FullyEncoded);
    for (const auto& [key, value] : request.query().queryItems(QUrl::FullyDecoded))
        logged.items.append({key, value});
    logged.headers = request.headers();
    logged.body = request.body();
    // Logged before the strict check and the fault, so refused, dropped and hanging requests are
    // counted too.
    m_requests.append(logged);
    // Emitted before m_strict and m_fault are read, so a directly connected slot can still change
    // how this very request is treated.
    Q_EMIT requestArrived(path);

    // Taken now because some branches below move the responder away.
    QPointer<QTcpSocket> socket = responder.socket();
    // Comes before the faults and before route, so a refused request never touches the ledger, not
    // even under Lost.
    if (m_strict && lacksBodyLength(request)) {
        deliver(responder, socket, 411, QByteArrayLiteral("length required"), kText);
        return;
    }
    // A fault with a path hits that path only: one set for "/transfer" leaves "/balance" answering
    // normally. The copy also keeps this request independent of later setFault calls.
    const Fault fault = m_fault.path.isEmpty() || m_fault.path == path ? m_fault : Fault::none();
    switch (fault.kind) {
    case Fault::Kind::None:
    case Fault::Kind::Down: {
        const Answer answer = route(request, path);
        deliver(responder, socket, answer.status, answer.body, answer.contentType);
        return;
    }
    case Fault::Kind::Hang:
        // Entries whose client has gone are removed first, so the list does not keep growing. The
        // new responder is then held without being written to, and the request is not routed.
        std::erase_if(m_hanging, [](const auto& held) { return held.first.isNull(); });
        m_hanging.emplace_back(socket, std::make_shared<QHttpServerResponder>(std::move(responder)));
        return;
    case Fault::Kind::Slow: {
        // The work is done at once and only the answer is late, so a client that gives up
        // still leaves the transfer carried out, as with a real overloaded node.
        auto kept = std::make_shared<QHttpServerResponder>(std::move(responder));
        const Answer answer = route(request, path);
        // The shared pointer lets the callback own the responder, which can only be moved. With
        // this as the context object, the callback does not run once the node is destroyed.
        QTimer::singleShot(fault.delayMs, this, [kept, socket, answer] {
            deliver(*kept, socket, answer.status, answer.body, answer.contentType);
        });
        return;
    }
    case Fault::Kind::Status: {
        // A canned answer replaces the work: route is not called, so a transfer answered this way
        // is not carried out.
        if (fault.delayMs <= 0) {
            deliver(responder, socket, fault.status, fault.body, fault.contentType);
            return;
        }
        // A slow node with a canned answer: large history pages that also arrive late.
        auto kept = std::make_shared<QHttpServerResponder>(std::move(responder));
        QTimer::singleShot(fault.delayMs, this, [kept, socket, fault] {
            deliver(*kept, socket, fault.status, fault.body, fault.contentType);
        });
        return;
    }
    case Fault::Kind::Garbage:
        // Status and content type look like success, so the client can notice the fault only when
        // it parses the body.
        deliver(responder, socket, 200, QByteArrayLiteral("<html>{\"balance\": oops"), kJson);
        return;
    case Fault::Kind::Truncate:
        if (socket) {
            // Written to the socket directly, because the responder would send a correct length.
            // The header promises 100 bytes and the body has 13, so the client sees the connection
            // end too early.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n"
                          "Connection: close\r\n\r\n{\"balance\": 1");
            socket->disconnectFromHost();
        }
        return;
    case Fault::Kind::Drop:
        // Nothing has been routed here, unlike Lost with status 0, which looks the same to the
        // client.
        if (socket)
            socket->disconnectFromHost();
        return;
    case Fault::Kind::Lost:
        // Carried out first: the client cannot tell whether its transfer happened.
        route(request, path);
        // Status 0 closes the connection without a byte; any other value sends the fault's gateway
        // page under that status. The real answer is discarded in both cases.
        if (fault.status == 0) {
            if (socket)
                socket->disconnectFromHost();
            return;
        }
        deliver(responder, socket, fault.status, fault.gatewayPage(), "text/html");
        return;
    }
}

VarnetNode::Answer VarnetNode::route(const QHttpServerRequest& request, const QString& path) {
    const bool get = request.method() == Method::Get;
    const bool post = request.method() == Method::Post;
    if (path == QLatin1String("/balance") && get)
        return balance(request);
    if (path == QLatin1String("/transactions") && get)
        return transactions(request);
    if (path == QLatin1String("/stats") && get)
        return stats();
    if (path == QLatin1String("/reserve") && get)
        return reserve();
    if (path == QLatin1String("/version") && get)
        return version();
    if (path == QLatin1String("/transfer") && post)
        return transfer(request);
    if (path == QLatin1String("/redeem") && post)
        return redeem(request);
    if (path == QLatin1String("/register_fcm_token") && post)
        return registerToken(request);
    // Reached when no pair of path and method matched. The list has to name the same paths as the
    // tests above: one missing here would answer a wrong method with 404 instead of 405.
    static const QStringList known{"/balance", "/transactions", "/stats",  "/reserve",
                                   "/version", "/transfer",     "/redeem", "/register_fcm_token"};
    if (known.contains(path))
        return text(QStringLiteral("method not allowed"), 405);
    return text(QStringLiteral("not found"), 404);
}

VarnetNode::Answer VarnetNode::balance(const QHttpServerRequest& request) {
    const QString address = queryValue(request, QStringLiteral("address"));
    if (!Ledger::isVrntAddress(address))
        return text(QStringLiteral("Некорректный адрес"), 400);
    // Called before the balance is read, so anything it changes for this address already shows in
    // the answer.
    m_ledger.noticeAddress(address);
    QJsonObject object;
    object.insert(QStringLiteral("address"), address);
    object.insert(QStringLiteral("balance"), m_ledger.balance(address));
    return json(object);
}

VarnetNode::Answer VarnetNode::transactions(const QHttpServerRequest& request) {
    const QString address = queryValue(request, QStringLiteral("address"));
    if (!Ledger::isVrntAddress(address))
        return text(QStringLiteral("Некорректный адрес"), 400);
    // Without a limit 50 records are asked for. A given limit of 5000 is cut to 1000 and 0 is
    // accepted, while -1 or "abc" is answered with 400.
    int limit = 50;
    if (request.query().hasQueryItem(QStringLiteral("limit"))) {
        bool ok = false;
        limit = queryValue(request, QStringLiteral("limit")).toInt(&ok);
        if (!ok || limit < 0)
            return text(QStringLiteral("Некорректный limit"), 400);
        limit = std::min(limit, 1000);
    }
    m_ledger.noticeAddress(address);
    QJsonArray records;
    for (const Record& record : m_ledger.history(address, limit))
        records.append(record.toJson());
    return json(records);
}

VarnetNode::Answer VarnetNode::stats() const {
    QJsonObject object;
    object.insert(QStringLiteral("total_supply"), m_ledger.totalSupply());
    object.insert(QStringLiteral("total_addresses"), m_ledger.totalAddresses());
    return json(object);
}

VarnetNode::Answer VarnetNode::reserve() const {
    const double supply = m_ledger.totalSupply();
    const double usdt = m_ledger.reserveUsdt();
    // With no supply there is nothing to cover, so the result is 100 percent and the division by
    // zero is avoided.
    const double coverage = supply > 0 ? usdt * Ledger::vrntPerUsdt / supply * 100.0 : 100.0;
    QJsonObject object;
    object.insert(QStringLiteral("usdt_reserve"), usdt);
    object.insert(QStringLiteral("vrnt_supply"), supply);
    // Rounded to two decimals for display only; the next member uses the exact figure. A coverage
    // of 99.996 is shown as 100 and still not reported as fully backed. The 1e-9 there absorbs
    // floating-point error.
    object.insert(QStringLiteral("coverage_percent"), std::round(coverage * 100.0) / 100.0);
    object.insert(QStringLiteral("fully_backed"), coverage >= 100.0 - 1e-9);
    return json(object);
}

VarnetNode::Answer VarnetNode::version() const {
    QJsonObject object;
    object.insert(QStringLiteral("version"), m_info.version);
    object.insert(QStringLiteral("chain"), QStringLiteral("Varnet"));
    object.insert(QStringLiteral("token"), QStringLiteral("VRNT"));
    object.insert(QStringLiteral("app_version"), m_info.appVersion);
    object.insert(QStringLiteral("download_url"), m_info.downloadUrl);
    return json(object);
}

VarnetNode::Answer VarnetNode::transfer(const QHttpServerRequest& request) {
    const QUrlQuery query = request.query();
    // A lookup by key returns the first of several items, so a repeated amount is refused here
    // instead of one being picked silently.
    if (query.allQueryItemValues(QStringLiteral("amount")).size() != 1)
        return text(QStringLiteral("Некорректная сумма"), 400);
    const std::optional<double> amount = queryNumber(request, QStringLiteral("amount"));
    if (!amount)
        return text(QStringLiteral("Некорректная сумма"), 400);
    const Outcome outcome = m_ledger.transfer(queryValue(request, QStringLiteral("from")),
                                              queryValue(request, QStringLiteral("to")), *amount);
    // The ledger's own error text goes to the client as plain text.
    if (!outcome.ok)
        return text(outcome.error, 400);
    QJsonObject object;
    object.insert(QStringLiteral("success"), true);
    object.insert(QStringLiteral("tx_id"), outcome.txId);
    return json(object);
}

VarnetNode::Answer VarnetNode::redeem(const QHttpServerRequest& request) {
    const std::optional<double> amount = queryNumber(request, QStringLiteral("amount"));
    QJsonObject object;
    // Failures are reported here as JSON with success false and an error text, not as plain text
    // with status 400 as in transfer.
    if (!amount) {
        object.insert(QStringLiteral("success"), false);
        object.insert(QStringLiteral("error"), QStringLiteral("Некорректная сумма"));
        return json(object);
    }
    const Outcome outcome = m_ledger.redeem(queryValue(request, QStringLiteral("address")),
                                            queryValue(request, QStringLiteral("tron_address")), *amount);
    object.insert(QStringLiteral("success"), outcome.ok);
    if (outcome.ok) {
        object.insert(QStringLiteral("tx_id"), outcome.txId);
        // Worked out from the VRNT amount in the request at the fixed rate, not taken from the
        // outcome.
        object.insert(QStringLiteral("usdt_amount"), *amount / Ledger::vrntPerUsdt);
    } else {
        object.insert(QStringLiteral("error"), outcome.error);
    }
    return json(object);
}

VarnetNode::Answer VarnetNode::registerToken(const QHttpServerRequest& request) {
    const QString address = queryValue(request, QStringLiteral("address"));
    const QString token = queryValue(request, QStringLiteral("token"));
    if (!Ledger::isVrntAddress(address) || token.isEmpty())
        return text(QStringLiteral("Некорректный адрес или токен"), 400);
    // Pairs are appended without a search for earlier ones, so registering the same token twice
    // leaves two entries.
    m_registrations.append({address, token});
    QJsonObject object;
    object.insert(QStringLiteral("success"), true);
    return json(object);
}

VarnetNode::Answer VarnetNode::json(const QJsonObject& object, int status) {
    return {status, QJsonDocument(object).toJson(QJsonDocument::Compact), kJson};
}

VarnetNode::Answer VarnetNode::json(const QJsonArray& array) {
    return {200, QJsonDocument(array).toJson(QJsonDocument::Compact), kJson};
}

VarnetNode::Answer VarnetNode::text(const QString& message, int status) {
    return {status, message.toUtf8(), kText};
}

} // namespace devnet
