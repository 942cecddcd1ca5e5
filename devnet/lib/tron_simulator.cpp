/*
 * Puts the simulated chain behind an HTTP server on the loopback interface and lets tests make
 * that server misbehave. Each request is first recorded and announced, then checked for its method
 * and, in strict mode, its body length. After that the current fault decides whether it is routed
 * to the chain, and how or whether the answer goes out. Routing turns a query or a body into one
 * JSON object and picks the chain's method by path. A timer makes blocks on the same chain, so its
 * state also moves between requests. baseUrl() is useful only once listen() has succeeded.
 */
#include "devnet/lib/tron_simulator.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>

namespace devnet {

namespace {

const QByteArray kJson = "application/json";

// Writes the answer unless the client has gone: Qt HttpServer 6.4 crashes when a responder writes to
// a socket that was already deleted.
void deliver(QHttpServerResponder& responder, const QPointer<QTcpSocket>& socket, int status,
             const QByteArray& body, const QByteArray& contentType) {
    // The pointer turns null when the socket is deleted, which covers answers sent long after the
    // request came in.
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    // The "Connection: close" header announces what the disconnect then does: one exchange per
    // connection. disconnectFromHost() still sends the bytes waiting to be written before it
    // closes.
    responder.write(body, {{"Content-Type", contentType}, {"Connection", "close"}},
                    static_cast<QHttpServerResponder::StatusCode>(status));
    socket->disconnectFromHost();
}

} // namespace

TronSimulator::TronSimulator(QObject* parent)
    : QObject(parent)
    , m_server(new QHttpServer(this))
    , m_blockTimer(new QTimer(this)) {
    // No route is registered on the server here, so requests arrive through this handler and
    // handle() sees the path as the client sent it.
    m_server->setMissingHandler([this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        handle(request, std::move(responder));
    });
    connect(m_blockTimer, &QTimer::timeout, this, [this] { m_chain.produceBlock(); });
    // Starts the timer already at construction, so blocks are made as soon as the event loop runs,
    // even before listen().
    setBlockIntervalMs(tron::blockIntervalMs);
}

// Zero or less stops the timer, and blocks then come only from direct calls to produceBlock(). Any
// other value restarts the wait from the beginning.
void TronSimulator::setBlockIntervalMs(int ms) {
    m_blockIntervalMs = std::max(0, ms);
    if (m_blockIntervalMs == 0) {
        m_blockTimer->stop();
        return;
    }
    m_blockTimer->start(m_blockIntervalMs);
}

TronSimulator::~TronSimulator() = default;

bool TronSimulator::listen(quint16 port) {
    if (!m_tcp) {
        m_tcp = new QTcpServer(this);
        if (!m_tcp->listen(QHostAddress::LocalHost, port))
            return false;
        // bind() needs a server that is already listening, so it follows listen().
        m_server->bind(m_tcp);
    } else if (!m_tcp->isListening() && !m_tcp->listen(QHostAddress::LocalHost, port)) {
        return false;
    }
    // Read back from the socket because port 0 lets the system choose one.
    m_port = m_tcp->serverPort();
    return true;
}

QString TronSimulator::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

// The hook may outlive the simulator: it holds a guarded pointer and reports a failed payout once
// the object is gone. It calls the chain directly, so HTTP faults do not affect payouts.
PayoutHook TronSimulator::payoutHook() {
    QPointer<TronSimulator> self = this;
    return [self](const QString& tronAddress, double usdt) {
        if (!self)
            return PayoutResult{false, {}, QStringLiteral("TRON-сеть недоступна")};
        return self->m_chain.payUsdt(tronAddress, usdt);
    };
}

// Down closes the listening port, and leaving Down opens the same port again, so the address
// clients already hold keeps working. Before listen() the fault is merely stored.
void TronSimulator::setFault(const Fault& fault) {
    const bool wasDown = m_fault.kind == Fault::Kind::Down;
    m_fault = fault;
    if (!m_tcp)
        return;
    if (fault.kind == Fault::Kind::Down)
        m_tcp->close();
    else if (wasDown)
        m_tcp->listen(QHostAddress::LocalHost, m_port);
}

// An empty path counts all requests. Those refused or hit by a fault are included, since handle()
// records them first.
int TronSimulator::requestCount(const QString& path) const {
    int n = 0;
    for (const TronRequest& request : m_requests)
        n += path.isEmpty() || request.path == path ? 1 : 0;
    return n;
}

TronSimulator::Answer TronSimulator::route(const QHttpServerRequest& request) {
    const QString path = request.url().path();
    if (request.method() == QHttpServerRequest::Method::Get) {
        // java-tron's servlets read the same members from the query; "visible" is a boolean there too.
        QJsonObject members;
        for (const auto& [key, value] : request.query().queryItems(QUrl::FullyDecoded)) {
            if (key == QLatin1String("visible"))
                members.insert(key, value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
            else
                members.insert(key, value);
        }
        return route(path, members);
    }
    const QByteArray body = request.body();
    // An empty body counts as {}, so a call that needs no members can be posted without one.
    if (body.trimmed().isEmpty())
        return route(path, QJsonObject());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // Valid JSON that is not an object, such as [1], is refused here as well.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        // The real node answers a body it cannot read with 200 and an "Error" member.
        const QJsonObject refusal{
            {QStringLiteral("Error"),
             QStringLiteral("class com.alibaba.fastjson.JSONException : %1").arg(error.errorString())}};
        return {200, QJsonDocument(refusal).toJson(QJsonDocument::Compact), kJson};
    }
    return route(path, document.object());
}

// An unknown path is the one case answered with a status other than 200; the chain's refusals
// travel as ordinary JSON.
TronSimulator::Answer TronSimulator::route(const QString& path, const QJsonObject& request) {
    QJsonObject answer;
    if (path == QLatin1String("/wallet/getaccount"))
        answer = m_chain.getAccount(request);
    else if (path == QLatin1String("/wallet/triggerconstantcontract"))
        answer = m_chain.triggerConstantContract(request);
    else if (path == QLatin1String("/wallet/triggersmartcontract"))
        answer = m_chain.triggerSmartContract(request);
    else if (path == QLatin1String("/wallet/broadcasttransaction"))
        answer = m_chain.broadcastTransaction(request);
    else if (path == QLatin1String("/wallet/gettransactionbyid"))
        answer = m_chain.getTransactionById(request);
    else if (path == QLatin1String("/wallet/gettransactioninfobyid"))
        answer = m_chain.getTransactionInfoById(request);
    else if (path == QLatin1String("/wallet/getchainparameters"))
        answer = m_chain.getChainParameters();
    else
        return {404, QByteArrayLiteral("Not Found"), "text/plain; charset=utf-8"};
    return {200, QJsonDocument(answer).toJson(QJsonDocument::Compact), kJson};
}

void TronSimulator::handle(const QHttpServerRequest& request, QHttpServerResponder&& responder) {
    const QString path = request.url().path();
    // Recorded before any check. The fault is read only after the signal, so a directly connected
    // slot can still set one for this very request.
    m_requests.append(TronRequest{path, request.value("Content-Type"), request.body()});
    Q_EMIT requestArrived(path);

    QPointer<QTcpSocket> socket = responder.socket();
    if (request.method() != QHttpServerRequest::Method::Post &&
        request.method() != QHttpServerRequest::Method::Get) {
        deliver(responder, socket, 405, QByteArrayLiteral("Method Not Allowed"), "text/plain; charset=utf-8");
        return;
    }
    // Comes before the fault, so a request without a length gets 411 whatever fault is set.
    if (m_strict && lacksBodyLength(request)) {
        deliver(responder, socket, 411, QByteArrayLiteral("Length Required"), "text/plain; charset=utf-8");
        return;
    }
    // A fault without a path applies to all requests, one with a path only to that path. It is
    // copied, so a later setFault() does not alter this request.
    const Fault fault = m_fault.path.isEmpty() || m_fault.path == path ? m_fault : Fault::none();
    switch (fault.kind) {
    case Fault::Kind::None:
    // Closing the port does not end connections that are already open; a request on one of them is
    // answered normally.
    case Fault::Kind::Down: {
        const Answer answer = route(request);
        deliver(responder, socket, answer.status, answer.body, answer.contentType);
        return;
    }
    case Fault::Kind::Hang:
        // The responder is stored so that the exchange stays open and unanswered. The request is
        // not routed, so the chain does not change.
        m_hanging.push_back(std::make_shared<QHttpServerResponder>(std::move(responder)));
        return;
    case Fault::Kind::Slow: {
        auto kept = std::make_shared<QHttpServerResponder>(std::move(responder));
        // The request is carried out now and only its delivery waits: a block made during the
        // delay does not show in the answer. The responder can only be moved, so the timer's
        // lambda shares it through a pointer.
        const Answer answer = route(request);
        QTimer::singleShot(fault.delayMs, this, [kept, socket, answer] {
            deliver(*kept, socket, answer.status, answer.body, answer.contentType);
        });
        return;
    }
    case Fault::Kind::Status:
        deliver(responder, socket, fault.status, fault.body, fault.contentType);
        return;
    case Fault::Kind::Garbage:
        deliver(responder, socket, 200, QByteArrayLiteral("<html>{\"result\": oops"), kJson);
        return;
    case Fault::Kind::Truncate:
        if (socket) {
            // Written straight to the socket, past the responder, to promise more than is sent:
            // 100 bytes announced, 13 delivered, and then the connection ends.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n"
                          "Connection: close\r\n\r\n{\"result\": tr");
            socket->disconnectFromHost();
        }
        return;
    // Closes without a byte and without routing, so here, unlike with Lost, the chain never learns
    // of the request.
    case Fault::Kind::Drop:
        if (socket)
            socket->disconnectFromHost();
        return;
    case Fault::Kind::Lost:
        // Carried out first: a broadcast is in the pool although its client never hears so.
        route(request);
        // Status 0 means the connection just closes; any other status sends the gateway's error
        // page in place of the real answer.
        if (fault.status == 0) {
            if (socket)
                socket->disconnectFromHost();
            return;
        }
        deliver(responder, socket, fault.status, fault.gatewayPage(), "text/html");
        return;
    }
}

} // namespace devnet
