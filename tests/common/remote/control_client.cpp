/*
 * Steers a devnet in another process through blocking HTTP calls that carry JSON.
 * ControlClient::call() finds the port in the environment, builds the request and hands it to
 * Connection, which performs it on a thread of its own while the caller waits. The outcome becomes
 * either a JSON value or nullopt with a reason. RemoteDevnet sits on top: create() asks for a
 * devnet and keeps its id and URLs, later calls go to paths under that id, and the destructor
 * deletes it.
 */
#include "tests/common/remote/control_client.h"

#include "devnet/lib/wire.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <utility>

namespace devnet {

namespace {

// Generous: the devnet answers at once, but a busy machine under wine can be slow to schedule.
constexpr int kDeadlineMs = 60'000;

// `answered` tells whether an HTTP status arrived at all; a 404 is an answer, a refused connection
// is not, and `error` then says why.
struct Reply {
    bool answered = false;
    int status = 0;
    QByteArray body;
    QString error;
};

// The thread the calls run on and its network access manager, made on first use and stopped before
// the application object goes away.
class Connection {
public:
    static Connection& instance() {
        static Connection* connection = [] {
            auto* made = new Connection;
            // Runs when the application object is destroyed. The Connection itself is never
            // deleted, so a later perform() still finds it and can report that it came too late.
            qAddPostRoutine([] { instance().stop(); });
            return made;
        }();
        return *connection;
    }

    Reply perform(const QByteArray& method, const QUrl& url, const QByteArray& body) {
        Reply reply;
        if (!m_context) {
            reply.error = QStringLiteral("called after the application ended");
            return reply;
        }
        // Blocking keeps the captured references valid until the work is done. The caller's event
        // loop stands still meanwhile, and a call from the connection's own thread would deadlock.
        QMetaObject::invokeMethod(
            m_context, [&] { reply = performHere(method, url, body); }, Qt::BlockingQueuedConnection);
        return reply;
    }

private:
    Connection() {
        m_thread.setObjectName(QStringLiteral("devnet control"));
        m_context = new QObject;
        // The context object exists to be a target on the other thread: functions invoked on it
        // run there.
        m_context->moveToThread(&m_thread);
        m_thread.start();
    }

    // The manager is deleted on the thread it lives on, while that thread still handles events.
    // The context goes after the thread has ended, and its null pointer is what perform() checks.
    void stop() {
        QMetaObject::invokeMethod(
            m_context, [this] { delete std::exchange(m_manager, nullptr); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
        delete std::exchange(m_context, nullptr);
    }

    // On the connection's thread.
    Reply performHere(const QByteArray& method, const QUrl& url, const QByteArray& body) {
        // Created here rather than in the constructor so that it belongs to this thread. The proxy
        // is switched off because the requests go to the loopback address.
        if (!m_manager) {
            m_manager = new QNetworkAccessManager;
            m_manager->setProxy(QNetworkProxy::NoProxy);
        }
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        QNetworkReply* network = m_manager->sendCustomRequest(request, method, body);
        QEventLoop loop;
        QObject::connect(network, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer deadline;
        deadline.setSingleShot(true);
        // abort() makes the reply emit finished, so the one connection to quit() ends the wait in
        // both cases.
        QObject::connect(&deadline, &QTimer::timeout, network, &QNetworkReply::abort);
        deadline.start(kDeadlineMs);
        if (!network->isFinished())
            loop.exec();
        Reply reply;
        reply.status = network->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply.answered = reply.status != 0;
        // An aborted reply is closed and has nothing to read.
        reply.body = network->isOpen() ? network->readAll() : QByteArray();
        reply.error = network->errorString();
        network->deleteLater();
        return reply;
    }

    QThread m_thread;
    QObject* m_context = nullptr;
    QNetworkAccessManager* m_manager = nullptr;
};

std::optional<quint16> controlPort(QString* error) {
    const QByteArray text = qgetenv("VRNT_DEVNET_CONTROL_PORT");
    bool ok = false;
    const uint port = text.toUInt(&ok);
    // The range is checked before the cast, which would otherwise turn 70000 into 4464. An unset
    // variable gives an empty text, which is no number and fails as well.
    if (ok && port > 0 && port <= 65535)
        return static_cast<quint16>(port);
    *error =
        QStringLiteral("VRNT_DEVNET_CONTROL_PORT is '%1', not a port: the devnet tests steer a native "
                       "`vrnt_devnet --control-port PORT` (ctest starts one as the fixture devnet_control)")
            .arg(QString::fromLocal8Bit(text));
    return std::nullopt;
}

} // namespace

std::optional<QJsonValue> ControlClient::call(const QByteArray& method, const QString& path,
                                              const QJsonValue& body, const QUrlQuery& query,
                                              QString* error) {
    QString ignored;
    // Lets the code below write a reason whether or not the caller wants one.
    QString& reason = error ? *error : ignored;
    const std::optional<quint16> port = controlPort(&reason);
    if (!port)
        return std::nullopt;
    QUrl url(QStringLiteral("http://127.0.0.1:%1").arg(*port) + path);
    url.setQuery(query);
    QByteArray bytes;
    // A body that is neither an object nor an array, such as the default null, is sent as no
    // bytes.
    if (body.isObject())
        bytes = QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    else if (body.isArray())
        bytes = QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
    const Reply reply = Connection::instance().perform(method, url, bytes);
    const QString call = QStringLiteral("%1 %2").arg(QString::fromLatin1(method), url.toString());
    if (!reply.answered) {
        reason = QStringLiteral("devnet control: %1: no answer (%2)").arg(call, reply.error);
        return std::nullopt;
    }
    QJsonParseError parseError;
    // Parsed before the status is looked at, because a refusal carries its explanation in the
    // "error" field. An empty answer is a parse error, so even a DELETE has to return JSON.
    const QJsonDocument document = QJsonDocument::fromJson(reply.body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        reason =
            QStringLiteral("devnet control: %1: answer is not JSON: %2").arg(call, parseError.errorString());
        return std::nullopt;
    }
    const QJsonValue answer =
        document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    // Integer division keeps the first digit: 200 and 204 give 2, 404 gives 4.
    if (reply.status / 100 != 2) {
        reason = QStringLiteral("devnet control: %1: %2 %3")
                     .arg(call)
                     .arg(reply.status)
                     .arg(answer.toObject().value(QStringLiteral("error")).toString());
        return std::nullopt;
    }
    return answer;
}

std::shared_ptr<RemoteDevnet> RemoteDevnet::create(const DevnetOptions& options, QString* error) {
    const std::optional<QJsonValue> answer =
        ControlClient::call("POST", QStringLiteral("/devnets"), wire::toJson(options), {}, error);
    if (!answer)
        return nullptr;
    // Made after the devnet has been created, so a failed request leaves no object whose
    // destructor would send a DELETE.
    std::shared_ptr<RemoteDevnet> net(new RemoteDevnet);
    const QJsonObject object = answer->toObject();
    net->m_id = object.value(QStringLiteral("id")).toString();
    for (const QJsonValue url : object.value(QStringLiteral("nodes")).toArray())
        net->m_nodes.append(url.toString());
    net->m_tron = object.value(QStringLiteral("tron")).toString();
    return net;
}

RemoteDevnet::~RemoteDevnet() {
    QString error;
    // A failed deletion is a warning, where call() would end the process.
    if (!ControlClient::call("DELETE", QStringLiteral("/devnets/") + m_id, {}, {}, &error))
        qWarning().noquote() << error;
}

// For calls a test cannot go on without: a failure ends the process with the reason. tryCall()
// returns the failure instead. The path has no leading slash, since it is joined behind the id.
QJsonValue RemoteDevnet::call(const QByteArray& method, const QString& path, const QJsonValue& body,
                              const QUrlQuery& query) const {
    QString error;
    const std::optional<QJsonValue> answer =
        ControlClient::call(method, QStringLiteral("/devnets/%1/%2").arg(m_id, path), body, query, &error);
    if (!answer)
        qFatal("%s", qPrintable(error));
    return *answer;
}

std::optional<QJsonValue> RemoteDevnet::tryCall(const QByteArray& method, const QString& path,
                                                const QJsonValue& body, QString* error) const {
    return ControlClient::call(method, QStringLiteral("/devnets/%1/%2").arg(m_id, path), body, {}, error);
}

// The URL must name its port; QUrl does not fill in 80 for http.
quint16 portOf(const QString& url) {
    return static_cast<quint16>(QUrl(url).port());
}

} // namespace devnet
