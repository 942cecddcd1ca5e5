/*
 * Serves the control API over HTTP and owns the devnets made through it. A request is parsed,
 * routed by its path segments to the collection, to one devnet or to one of its parts, and the
 * resulting Answer is written as compact JSON before the connection is closed. Devnets live in a
 * map under ids counted up from 1, and removing an entry destroys the devnet. listen() has to
 * succeed before port() and baseUrl() mean anything.
 */
#include "devnet/lib/control_server.h"

#include "devnet/lib/control_routes.h"
#include "devnet/lib/tron_simulator.h"
#include "devnet/lib/wire.h"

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

namespace devnet {

using control::ok;
using control::refuse;

namespace {

// Three results are kept apart: nullopt for text that is not JSON, a null value for an empty body,
// and otherwise the object or array. create() relies on the null to choose default options.
std::optional<QJsonValue> bodyOf(const QHttpServerRequest& request) {
    if (request.body().trimmed().isEmpty())
        return QJsonValue();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(request.body(), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    if (document.isObject())
        return QJsonValue(document.object());
    if (document.isArray())
        return QJsonValue(document.array());
    return QJsonValue();
}

QByteArray methodName(const QHttpServerRequest& request) {
    // Qt's enum keys are written like "Get"; upper case gives the "GET" that the routes compare
    // with.
    return QByteArray(QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(int(request.method())))
        .toUpper();
}

QJsonObject described(const QString& id, const Devnet& net) {
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("nodes"), QJsonArray::fromStringList(net.nodeUrls())},
                       {QStringLiteral("tron"), net.tronUrl()}};
}

} // namespace

ControlServer::ControlServer(QObject* parent)
    : QObject(parent)
    , m_server(new QHttpServer(this)) {
    // No routes are registered, so each request arrives at this handler and route() alone decides
    // what exists.
    m_server->setMissingHandler([this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        handle(request, std::move(responder));
    });
}

ControlServer::~ControlServer() = default;

bool ControlServer::listen(quint16 port) {
    m_tcp = new QTcpServer(this);
    // Loopback only: whoever reaches this port steers the devnets without any credentials.
    if (!m_tcp->listen(QHostAddress::LocalHost, port))
        return false;
    // The port is read back from the socket, because with port 0 the system picks a free one and
    // only the socket knows which.
    m_server->bind(m_tcp);
    m_port = m_tcp->serverPort();
    return true;
}

QString ControlServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void ControlServer::handle(const QHttpServerRequest& request, QHttpServerResponder&& responder) {
    const QStringList segments = request.url().path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const std::optional<QJsonValue> body = bodyOf(request);
    // A body that does not parse is refused before routing, so no operation sees it, not even one
    // that ignores its body.
    const Answer answer =
        body ? route(request, segments, *body) : refuse(400, QStringLiteral("body is not JSON"));
    // The client may have gone meanwhile; Qt HttpServer 6.4 crashes when it writes to a closed socket.
    QPointer<QTcpSocket> socket = responder.socket();
    // The operation has already been carried out at this point; when the client is gone only its
    // answer is dropped.
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    // A JSON document holds an array or an object at its top, so a body that is neither goes out
    // as {}.
    const QJsonDocument document =
        answer.body.isArray() ? QJsonDocument(answer.body.toArray()) : QJsonDocument(answer.body.toObject());
    responder.write(document.toJson(QJsonDocument::Compact),
                    {{"Content-Type", "application/json"}, {"Connection", "close"}},
                    static_cast<QHttpServerResponder::StatusCode>(answer.status));
    // Pending data is still sent before the socket closes, so the answer written above is not cut
    // short.
    socket->disconnectFromHost();
}

ControlServer::Answer ControlServer::route(const QHttpServerRequest& request, const QStringList& segments,
                                           const QJsonValue& body) {
    const QByteArray method = methodName(request);
    if (segments.isEmpty() || segments.first() != QLatin1String("devnets"))
        return refuse(404, QStringLiteral("no such control operation"));
    if (segments.size() == 1) {
        if (method == "POST")
            return create(body);
        if (method == "GET") {
            QJsonArray ids;
            for (const auto& entry : m_devnets)
                ids.append(entry.first);
            return ok(ids);
        }
        return refuse(405, QStringLiteral("method not allowed"));
    }
    const QString id = segments.at(1);
    const auto found = m_devnets.find(id);
    if (found == m_devnets.end())
        return refuse(404, QStringLiteral("no devnet %1").arg(id));
    Devnet& net = *found->second;
    if (segments.size() == 2) {
        if (method == "DELETE") {
            // Erasing destroys the devnet, so net refers to nothing after this line and must not
            // be used.
            m_devnets.erase(found);
            return ok();
        }
        if (method == "GET")
            return ok(described(id, net));
        return refuse(405, QStringLiteral("method not allowed"));
    }

    const QString part = segments.at(2);
    // The part name is dropped along with what precedes it: /devnets/1/ledger/balance leaves
    // {"balance"} as rest.
    control::Call call{method, segments.mid(3), QUrlQuery(request.url()), body};
    if (part == QLatin1String("strict") && segments.size() == 3 && method == "PUT") {
        const QJsonValue strict = body.toObject().value(QStringLiteral("strict"));
        if (!strict.isBool())
            return refuse(400, QStringLiteral("malformed body: {\"strict\": boolean} expected"));
        net.setStrict(strict.toBool());
        return ok();
    }
    if (part == QLatin1String("ledger"))
        return control::ledgerCall(net.ledger(), call);
    // Without a simulator the condition fails and the call ends in the 404 at the bottom, so
    // tronCall can rely on a valid reference.
    if (part == QLatin1String("tron") && net.tron())
        return control::tronCall(*net.tron(), call);
    // At least a node number and an operation are needed. For nodes/1/requests/count rest starts
    // as {"1", "requests", "count"}; the number is checked and removed, and nodeCall sees
    // "requests/count".
    if (part == QLatin1String("nodes") && call.rest.size() >= 2) {
        bool isNumber = false;
        const int index = call.rest.first().toInt(&isNumber);
        if (!isNumber || index < 0 || index > 2)
            return refuse(404, QStringLiteral("nodes are numbered 0 to 2"));
        call.rest.removeFirst();
        return control::nodeCall(net.node(index), call);
    }
    return refuse(404, QStringLiteral("no such control operation"));
}

ControlServer::Answer ControlServer::create(const QJsonValue& body) {
    const std::optional<DevnetOptions> options = body.isNull() ? DevnetOptions() : wire::optionsFrom(body);
    if (!options)
        return refuse(400, QStringLiteral("malformed devnet options"));
    auto net = std::make_unique<Devnet>(*options);
    QString error;
    // The devnet is started before it gets an id. When that fails, the unique_ptr destroys it on
    // return, the map stays unchanged and no id is used up.
    if (!net->start(&error))
        return refuse(500, error);
    const QString id = QString::number(m_nextId++);
    // Described before the move, since net is empty once the map owns the devnet.
    const QJsonObject description = described(id, *net);
    m_devnets.emplace(id, std::move(net));
    return ok(description);
}

} // namespace devnet
