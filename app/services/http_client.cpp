#include "app/services/http_client.h"

#include "app/platform/code_pages.h"

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QSet>
#include <QStringDecoder>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <coroutine>
#include <cstring>
#include <utility>

namespace {

QNetworkAccessManager* g_manager = nullptr;
bool g_closed = false;
double g_deadlineScale = 1.0;

QNetworkAccessManager* manager() {
    if (!g_manager)
        g_manager = new QNetworkAccessManager;
    return g_manager;
}

bool carriesBody(const QByteArray& method) {
    return method != "GET" && method != "HEAD";
}

// Errors after which the request cannot have left: QtNetwork writes it only on an open connection
// (and, for https, after the handshake).
bool provesNothingWritten(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return true;
    default:
        return false;
    }
}

QNetworkReply::NetworkError replyErrorOf(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::HostNotFoundError:
        return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError:
        return QNetworkReply::TimeoutError;
    case QAbstractSocket::RemoteHostClosedError:
        return QNetworkReply::RemoteHostClosedError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

// A request body that can be read once and never rewound.
//
// QtNetwork 6.4 sends a request once more on a new connection when the server closed the first one
// without answering (QHttpNetworkConnectionChannel's resend), which would carry out a transfer
// twice. Before it resends, it rewinds the body with reset(); when that fails it gives up with
// ContentReSendError instead. Handing the body over as a sequential device that refuses the rewind,
// unbuffered (QNetworkAccessManager would otherwise copy it into a buffer it can rewind) and with
// its Content-Length given up front, makes every request with a body, an empty one included, reach
// the network at most once.
class OneShotBody final : public QIODevice {
public:
    explicit OneShotBody(QByteArray data)
        : m_data(std::move(data)) {
        open(QIODevice::ReadOnly);
    }

    bool isSequential() const override { return true; }
    // QIODevice's own versions warn on a sequential device; a plain refusal is what QtNetwork needs.
    bool seek(qint64) override { return false; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override { return m_data.size() - m_read + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* out, qint64 maxSize) override {
        const qint64 n = std::min<qint64>(maxSize, m_data.size() - m_read);
        if (n <= 0)
            return -1;
        std::memcpy(out, m_data.constData() + m_read, static_cast<std::size_t>(n));
        m_read += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_read = 0;
};

// The bookkeeping of one exchange. It lives on the heap and is the context of every connection,
// so a signal that arrives after the coroutine has returned touches this object, never a frame
// that is gone; it is deleted later, never inside one of its own slots.
class Exchange : public QObject {
public:
    explicit Exchange(const HttpRequest& request)
        : m_request(request) {
        m_deadline.setSingleShot(true);
        m_deadline.setTimerType(Qt::PreciseTimer);
        connect(&m_deadline, &QTimer::timeout, this, [this] { stop(&HttpResult::timedOut); });
    }

    void start(int deadlineMs) {
        const double scaled = std::max(1.0, std::round(deadlineMs * g_deadlineScale));
        m_deadline.start(static_cast<int>(std::min(scaled, 2147483647.0)));
    }

    // QtNetwork reports requestSent for a body only once some of its bytes are written, so an
    // empty body never reports it: after a time-out there would be no telling a request that went
    // out from a node that never accepted the connection. A TCP connection opened and closed first
    // tells them apart: when it fails, nothing is sent and the call may safely go elsewhere; when it
    // opens, the request goes out right after and is counted as sent unless the exchange's own
    // error proves otherwise.
    void startProbe(const QUrl& url) {
        m_probe = new QTcpSocket(this);
        connect(m_probe, &QAbstractSocket::connected, this, [this] { endProbe(true); });
        connect(m_probe, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
            result.error = replyErrorOf(error);
            result.errorString = m_probe->errorString();
            endProbe(false);
        });
        const int defaultPort = url.scheme() == QLatin1String("https") ? 443 : 80;
        m_probe->connectToHost(url.host(), static_cast<quint16>(url.port(defaultPort)));
    }

    // Resumes the coroutine when the probe has ended.
    auto probeEnded() {
        struct Awaiter {
            Exchange* exchange;
            bool await_ready() const noexcept { return !exchange->m_probe; }
            void await_suspend(std::coroutine_handle<> waiting) noexcept { exchange->m_waiting = waiting; }
            void await_resume() const noexcept {}
        };
        return Awaiter{this};
    }

    bool mayGoOn() const { return !m_stopped && (!m_probed || m_probeConnected); }

    // Resumes the coroutine as the reply finishes, within its finished signal, as QCoro 0.8's own
    // awaiter does. QCoro 0.12's (the Windows build's) resumes through a queued call instead, so
    // shutdown() would return with its exchanges still waiting and the manager kept.
    auto replyFinished() {
        struct Awaiter {
            Exchange* exchange;
            bool await_ready() const noexcept { return exchange->m_reply->isFinished(); }
            void await_suspend(std::coroutine_handle<> waiting) noexcept { exchange->m_waiting = waiting; }
            void await_resume() const noexcept {}
        };
        return Awaiter{this};
    }

    void attach(QNetworkReply* reply) {
        m_reply = reply;
        connect(reply, &QNetworkReply::finished, this, [this] {
            if (m_waiting)
                std::exchange(m_waiting, {}).resume();
        });
        connect(reply, &QNetworkReply::requestSent, this, [this] {
            result.sent = true;
            ++result.timesSent;
        });
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] { onHeaders(); });
        connect(reply, &QNetworkReply::readyRead, this, [this] { readChunk(); });
    }

    void finish() {
        m_deadline.stop();
        if (m_reply) {
            if (!m_stopped)
                readChunk();
            result.error = m_reply->error();
            result.errorString = m_reply->errorString();
            readHeaders();
        } else if (m_stopped) {
            result.error = QNetworkReply::OperationCanceledError;
            result.errorString = QStringLiteral("Operation canceled");
        }
        noteWhetherSent();
        if (!m_request.sink && m_request.readText)
            result.readText();
    }

    void stop(bool HttpResult::*reason) {
        if (m_stopped)
            return;
        m_stopped = true;
        if (reason)
            result.*reason = true;
        if (m_reply)
            m_reply->abort();
        else
            endProbe(false);
    }

    HttpResult result;

private:
    void endProbe(bool connected) {
        if (!m_probe)
            return;
        QTcpSocket* probe = std::exchange(m_probe, nullptr);
        probe->disconnect(this);
        probe->abort();
        probe->deleteLater();
        m_probed = true;
        m_probeConnected = connected && !m_stopped;
        if (m_probeConnected) {
            result.error = QNetworkReply::NoError;
            result.errorString.clear();
        }
        if (m_waiting)
            std::exchange(m_waiting, {}).resume();
    }

    void noteWhetherSent() {
        if (result.status > 0) {
            result.sent = true;
        } else if (result.error == QNetworkReply::ContentReSendError) {
            // The server closed the connection without answering and the body refused the rewind:
            // the request went out once, and the server may have acted on it.
            result.sent = true;
            result.errorString = QStringLiteral("Connection closed without an answer; the request was not "
                                                "sent again");
        } else if (m_probeConnected && m_reply && !provesNothingWritten(result.error)) {
            result.sent = true;
        }
        if (result.sent)
            result.timesSent = std::max(result.timesSent, 1);
    }

    void readHeaders() {
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid())
            result.status = status.toInt();
        result.contentType = m_reply->rawHeader("Content-Type");
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        result.contentLength = length.isValid() ? length.toLongLong() : -1;
    }

    void onHeaders() {
        readHeaders();
        if (!m_request.deadlineCoversBody && result.status > 0)
            m_deadline.stop();
        if (m_request.maxBodyBytes >= 0 && result.contentLength > m_request.maxBodyBytes)
            stop(&HttpResult::tooLarge);
    }

    void readChunk() {
        if (m_stopped || !m_reply->isOpen())
            return;
        const qint64 available = m_reply->bytesAvailable();
        if (available <= 0)
            return;
        if (m_request.maxBodyBytes >= 0 && result.bodyBytes + available > m_request.maxBodyBytes) {
            stop(&HttpResult::tooLarge);
            return;
        }
        const QByteArray chunk = m_reply->read(available);
        result.bodyBytes += chunk.size();
        if (m_request.sink) {
            if (m_request.sink->write(chunk) != chunk.size()) {
                stop(&HttpResult::sinkFailed);
                return;
            }
        } else {
            result.body.append(chunk);
        }
        if (m_request.progress)
            m_request.progress(result.bodyBytes, std::max<qint64>(result.contentLength, 0));
    }

    HttpRequest m_request;
    QNetworkReply* m_reply = nullptr;
    QTcpSocket* m_probe = nullptr;
    bool m_probed = false;
    bool m_probeConnected = false;
    std::coroutine_handle<> m_waiting;
    QTimer m_deadline;
    bool m_stopped = false;
};

QSet<Exchange*>& inFlightExchanges() {
    static QSet<Exchange*> exchanges;
    return exchanges;
}

// Failures of the connection itself. QtNetwork also reports 4xx and 5xx answers as errors (400 as
// ProtocolInvalidOperationError, 404 as ContentNotFoundError, ...), but those are complete answers.
// ContentReSendError sits among those codes, yet it means the connection closed before any answer.
bool isTransportError(QNetworkReply::NetworkError error) {
    const int code = static_cast<int>(error);
    return (code >= 1 && code <= 199) || error == QNetworkReply::ContentReSendError ||
           error == QNetworkReply::ProtocolUnknownError || error == QNetworkReply::ProtocolFailure;
}

QByteArray contentTypeParameter(const QByteArray& contentType, const QByteArray& name) {
    const QList<QByteArray> parts = contentType.split(';');
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray part = parts.at(i).trimmed();
        const qsizetype eq = part.indexOf('=');
        if (eq <= 0 || part.left(eq).trimmed().toLower() != name)
            continue;
        QByteArray value = part.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

} // namespace

bool HttpResult::answered() const {
    return status > 0 && !timedOut && !tooLarge && !cancelled && !sinkFailed && !isTransportError(error) &&
           (contentLength < 0 || bodyBytes == contentLength);
}

void HttpResult::readText() {
    if (body.isEmpty()) {
        textValid = true;
        return;
    }
    const std::optional<QString> decoded = HttpClient::decodeBody(body, contentType);
    textValid = decoded.has_value();
    text = decoded ? *decoded : QString::fromLatin1(body);
}

std::optional<QString> HttpClient::decodeBody(const QByteArray& body, const QByteArray& contentType) {
    QByteArray charset = contentTypeParameter(contentType, "charset");
    if (charset.isEmpty()) {
        const QByteArray mime = contentType.split(';').first().trimmed().toLower();
        charset = mime == "application/json" ? QByteArrayLiteral("UTF-8") : QByteArrayLiteral("ISO-8859-1");
    }
    QStringDecoder decoder(charset.constData(), QStringConverter::Flag::Stateless);
    if (!decoder.isValid())
        return codePages::decode(body, charset);
    QString text = decoder.decode(body);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QUrl HttpClient::withQuery(const QUrl& base, const QList<QPair<QString, QString>>& items) {
    if (items.isEmpty())
        return base;
    QByteArray query;
    for (const auto& [key, value] : items) {
        if (!query.isEmpty())
            query += '&';
        query += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    QUrl url = base;
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

QCoro::Task<HttpResult> HttpClient::send(HttpRequest request) {
    if (g_closed) {
        HttpResult refused;
        refused.cancelled = true;
        refused.error = QNetworkReply::OperationCanceledError;
        refused.errorString = QStringLiteral("the network client has shut down");
        co_return refused;
    }

    QNetworkRequest req(request.url);
    req.setRawHeader("Connection", "close");
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    req.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, request.followRedirects
                                                                   ? QNetworkRequest::NoLessSafeRedirectPolicy
                                                                   : QNetworkRequest::ManualRedirectPolicy);
    if (!request.contentType.isEmpty())
        req.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);
    const bool withBody = carriesBody(request.method);
    if (withBody) {
        // Servers and proxies refuse a POST without a length (411); the device below cannot tell it.
        req.setHeader(QNetworkRequest::ContentLengthHeader, request.body.size());
        req.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    }
    for (const auto& [name, value] : request.headers)
        req.setRawHeader(name, value);

    auto* exchange = new Exchange(request);
    inFlightExchanges().insert(exchange);
    exchange->start(request.deadlineMs);
    if (withBody && request.body.isEmpty()) {
        exchange->startProbe(request.url);
        co_await exchange->probeEnded();
    }

    QNetworkReply* reply = nullptr;
    if (exchange->mayGoOn()) {
        if (withBody) {
            auto* body = new OneShotBody(request.body);
            reply = manager()->sendCustomRequest(req, request.method, body);
            body->setParent(reply);
        } else {
            reply = manager()->sendCustomRequest(req, request.method, static_cast<QIODevice*>(nullptr));
        }
        if (request.sink)
            reply->setReadBufferSize(256 * 1024);
        exchange->attach(reply);
        co_await exchange->replyFinished();
    }

    inFlightExchanges().remove(exchange);
    exchange->finish();
    HttpResult result = std::move(exchange->result);
    exchange->deleteLater();
    if (reply)
        reply->deleteLater();
    co_return result;
}

void HttpClient::shutdown() {
    g_closed = true;
    // Stopping resumes each waiting coroutine at once; a walk that goes on to its next node is
    // refused immediately, so every task has ended when this loop is done.
    const QList<Exchange*> exchanges = inFlightExchanges().values();
    for (Exchange* exchange : exchanges) {
        if (inFlightExchanges().contains(exchange))
            exchange->stop(&HttpResult::cancelled);
    }
    if (inFlightExchanges().isEmpty()) {
        delete g_manager;
        g_manager = nullptr;
    }
}

void HttpClient::reopen() {
    g_closed = false;
}

int HttpClient::inFlight() {
    return static_cast<int>(inFlightExchanges().size());
}

void HttpClient::setDeadlineScale(double scale) {
    g_deadlineScale = scale > 0 ? scale : 1.0;
}

double HttpClient::deadlineScale() {
    return g_deadlineScale;
}
