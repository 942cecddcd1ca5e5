#include "app/services/http_client.h"

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QSet>
#include <QStringDecoder>
#include <QTimer>

#include <QCoro/QCoroNetworkReply>

#include <algorithm>
#include <cmath>

namespace {

QNetworkAccessManager* g_manager = nullptr;
bool g_closed = false;
double g_deadlineScale = 1.0;

QSet<QNetworkReply*>& inFlightReplies() {
    static QSet<QNetworkReply*> replies;
    return replies;
}

QNetworkAccessManager* manager() {
    if (!g_manager)
        g_manager = new QNetworkAccessManager;
    return g_manager;
}

// The bookkeeping of one exchange. It lives on the heap and is the context of every connection,
// so a signal that arrives after the coroutine has returned touches this object, never a frame
// that is gone; it is deleted later, never inside one of its own slots.
class Exchange : public QObject {
public:
    Exchange(const HttpRequest& request, QNetworkReply* reply)
        : m_request(request)
        , m_reply(reply) {
        m_deadline.setSingleShot(true);
        m_deadline.setTimerType(Qt::PreciseTimer);
        connect(&m_deadline, &QTimer::timeout, this, [this] { stop(&HttpResult::timedOut); });
        connect(reply, &QNetworkReply::requestSent, this, [this] {
            result.sent = true;
            ++result.timesSent;
        });
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] { onHeaders(); });
        connect(reply, &QNetworkReply::readyRead, this, [this] { readChunk(); });
    }

    void start(int deadlineMs) {
        const double scaled = std::max(1.0, std::round(deadlineMs * g_deadlineScale));
        m_deadline.start(static_cast<int>(std::min(scaled, 2147483647.0)));
    }

    void finish() {
        m_deadline.stop();
        if (!m_stopped)
            readChunk();
        result.error = m_reply->error();
        result.errorString = m_reply->errorString();
        readHeaders();
        if (!m_request.sink && !result.body.isEmpty()) {
            const std::optional<QString> text = HttpClient::decodeBody(result.body, result.contentType);
            result.textValid = text.has_value();
            result.text = text ? *text : QString::fromLatin1(result.body);
        } else if (!m_request.sink) {
            result.textValid = true;
        }
    }

    void stop(bool HttpResult::*reason) {
        if (m_stopped)
            return;
        m_stopped = true;
        if (reason)
            result.*reason = true;
        m_reply->abort();
    }

    HttpResult result;

private:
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
    QNetworkReply* m_reply;
    QTimer m_deadline;
    bool m_stopped = false;
};

// Failures of the connection itself. QtNetwork also reports 4xx and 5xx answers as errors (400 as
// ProtocolInvalidOperationError, 404 as ContentNotFoundError, ...), but those are complete answers.
bool isTransportError(QNetworkReply::NetworkError error) {
    const int code = static_cast<int>(error);
    return (code >= 1 && code <= 199) || error == QNetworkReply::ProtocolUnknownError ||
           error == QNetworkReply::ProtocolFailure;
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

std::optional<QString> HttpClient::decodeBody(const QByteArray& body, const QByteArray& contentType) {
    QByteArray charset = contentTypeParameter(contentType, "charset");
    if (charset.isEmpty()) {
        const QByteArray mime = contentType.split(';').first().trimmed().toLower();
        charset = mime == "application/json" ? QByteArrayLiteral("UTF-8") : QByteArrayLiteral("ISO-8859-1");
    }
    QStringDecoder decoder(charset.constData(), QStringConverter::Flag::Stateless);
    if (!decoder.isValid())
        return std::nullopt;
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
    for (const auto& [name, value] : request.headers)
        req.setRawHeader(name, value);

    // An empty-bodied POST through post() never reports requestSent; with no device it does.
    QNetworkReply* reply =
        request.body.isEmpty()
            ? manager()->sendCustomRequest(req, request.method, static_cast<QIODevice*>(nullptr))
            : manager()->sendCustomRequest(req, request.method, request.body);
    if (request.sink)
        reply->setReadBufferSize(256 * 1024);
    inFlightReplies().insert(reply);

    auto* exchange = new Exchange(request, reply);
    exchange->start(request.deadlineMs);
    co_await reply;

    inFlightReplies().remove(reply);
    exchange->finish();
    if (reply->error() == QNetworkReply::OperationCanceledError && !exchange->result.timedOut &&
        !exchange->result.tooLarge && !exchange->result.sinkFailed && g_closed)
        exchange->result.cancelled = true;
    HttpResult result = std::move(exchange->result);
    exchange->deleteLater();
    reply->deleteLater();
    co_return result;
}

void HttpClient::shutdown() {
    g_closed = true;
    // Aborting resumes each waiting coroutine at once; a walk that goes on to its next node is
    // refused immediately, so every task has ended when this loop is done.
    const QList<QNetworkReply*> replies = inFlightReplies().values();
    for (QNetworkReply* reply : replies) {
        if (inFlightReplies().contains(reply))
            reply->abort();
    }
    if (inFlightReplies().isEmpty()) {
        delete g_manager;
        g_manager = nullptr;
    }
}

void HttpClient::reopen() {
    g_closed = false;
}

int HttpClient::inFlight() {
    return static_cast<int>(inFlightReplies().size());
}

void HttpClient::setDeadlineScale(double scale) {
    g_deadlineScale = scale > 0 ? scale : 1.0;
}

double HttpClient::deadlineScale() {
    return g_deadlineScale;
}
