#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <QCoro/QCoroTask>

#include <functional>

class QIODevice;

// One HTTP exchange as the services describe it. Every request opens its own connection and
// closes it when the answer is in: nothing (connection, cookie, redirect) survives between calls.
// A request with a body reaches the server at most once.
struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    // Sent as it is. GET and HEAD never carry one; every other method does, an empty one included,
    // always with its Content-Length.
    QByteArray body;
    QByteArray contentType; // empty: no Content-Type header
    QList<QPair<QByteArray, QByteArray>> headers;

    // Deadline in milliseconds for the whole answer, body included, unless deadlineCoversBody is
    // false: then it only bounds the wait for the status line and headers.
    int deadlineMs = 10000;
    bool deadlineCoversBody = true;

    // A body larger than this ends the exchange as a failure; negative means no limit (use it
    // only together with a sink).
    qint64 maxBodyBytes = 4 * 1024 * 1024;

    // When set, the body is written here chunk by chunk instead of being kept in the result.
    QIODevice* sink = nullptr;
    // Called after each chunk with the bytes received so far and the announced length (0 when the
    // answer has no Content-Length).
    std::function<void(qint64 received, qint64 total)> progress;

    bool followRedirects = false;

    // false: the body is not read as text when the answer arrives (text empty, textValid false);
    // the caller calls HttpResult::readText() where it likes, e.g. off the UI thread for a long one.
    bool readText = true;
};

struct HttpResult {
    // The request may have reached the server. When false, the server cannot have seen it, so a
    // state-changing call may safely be repeated elsewhere.
    bool sent = false;
    // How many times the request went out. A request with a body goes out at most once: when the
    // server closes the connection without answering, the exchange ends with ContentReSendError
    // (not answered, sent). Only a request without a body (GET) may be sent a second time by
    // QtNetwork on a new connection, which makes this 2; the answer then belongs to the repeat.
    int timesSent = 0;
    bool timedOut = false;
    bool tooLarge = false;
    bool cancelled = false;  // aborted by HttpClient::shutdown()
    bool sinkFailed = false; // the sink refused a write
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorString;

    int status = 0; // 0 when no status line arrived
    QByteArray contentType;
    qint64 contentLength = -1;
    QByteArray body; // empty when a sink took it
    qint64 bodyBytes = 0;

    // The body read by its charset; textValid is false when the bytes do not decode.
    QString text;
    bool textValid = false;
    // Sets text and textValid from the body (done on arrival unless the request said otherwise).
    void readText();

    // A status line and the complete body arrived: the server answered.
    bool answered() const;
};

class HttpClient {
public:
    static QCoro::Task<HttpResult> send(HttpRequest request);

    // Query text for a URL in which every value is percent-encoded as a query component, so a
    // value can never add or change keys ("&", "=", "+", "#", "%" and spaces included).
    static QUrl withQuery(const QUrl& base, const QList<QPair<QString, QString>>& items);

    // The body as text: the charset named by the content type; application/json without one is
    // UTF-8, anything else without one ISO-8859-1. Returns nullopt when the bytes do not decode.
    static std::optional<QString> decodeBody(const QByteArray& body, const QByteArray& contentType);

    // Aborts every exchange in flight (their coroutines resume with cancelled = true) and refuses
    // new ones, so waiting tasks end before the event loop does. The application calls it when it
    // quits; reopen() lets tests use the client again afterwards.
    static void shutdown();
    static void reopen();
    static int inFlight();

    // Multiplies every deadline; tests shorten the services' fixed time-outs with it.
    static void setDeadlineScale(double scale);
    static double deadlineScale();
};
