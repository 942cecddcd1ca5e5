#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace devnet {

// How a node misbehaves. Tests set it per node; the program takes it from the command line.
// Plain data (no server code), so test programs that steer a devnet in another process use it too.
struct Fault {
    enum class Kind {
        None,
        Down,     // port closed: connections are refused
        Hang,     // the request is read and never answered
        Slow,     // answered normally after delayMs
        Status,   // answered with status, body and content type as given (after delayMs, if set)
        Garbage,  // 200 with a body that is not JSON
        Truncate, // status and headers, then the connection closes in the middle of the body
        Drop,     // the request is read, then the connection closes without an answer
        // The request is carried out, then its answer is lost on the way back: a gateway in front of
        // the node answers `status` (502, 504...) instead, or, with status 0, the connection closes.
        Lost,
    };
    Kind kind = Kind::None;
    int delayMs = 0;
    int status = 500;
    QByteArray body;
    QByteArray contentType = "text/plain; charset=utf-8";
    QString path; // empty: every path; otherwise only requests for this path misbehave

    static Fault of(Kind kind) {
        Fault fault;
        fault.kind = kind;
        return fault;
    }
    static Fault none() { return {}; }
    static Fault down() { return of(Kind::Down); }
    static Fault hang() { return of(Kind::Hang); }
    static Fault slow(int ms) {
        Fault fault = of(Kind::Slow);
        fault.delayMs = ms;
        return fault;
    }
    static Fault answer(int status, QByteArray body, QByteArray contentType = "text/plain; charset=utf-8") {
        Fault fault = of(Kind::Status);
        fault.status = status;
        fault.body = std::move(body);
        fault.contentType = std::move(contentType);
        return fault;
    }
    static Fault garbage() { return of(Kind::Garbage); }
    static Fault truncate() { return of(Kind::Truncate); }
    static Fault drop() { return of(Kind::Drop); }
    static Fault lost(int gatewayStatus = 0) {
        Fault fault = of(Kind::Lost);
        fault.status = gatewayStatus;
        return fault;
    }
    // What java-tron answers when a servlet catches an exception: status 200 and
    // {"Error": "class <exceptionClass> : <message>"} instead of the usual answer.
    static Fault
    tronError(const QString& message,
              const QString& exceptionClass = QStringLiteral("java.lang.IllegalArgumentException"));
    // A public endpoint refusing a client without an API key: 403, 429 or 503 with an {"Error"} body.
    static Fault rateLimited(int status = 429);

    // "none", "down", "hang", "slow:MS", "status:CODE[:BODY]", "garbage", "truncate", "drop",
    // "lost[:CODE]", "error[:MESSAGE]" (tronError), "rate-limit[:CODE]"; an optional "@/path" at the end
    // limits it to one path ("status:500@/balance").
    static std::optional<Fault> parse(const QString& text);
    // The codes the devnet's HTTP server has a reason phrase for; it cannot answer with any other.
    static bool isKnownStatus(int status);
    // 403, 429 and 503: the statuses public TRON endpoints limit request rates with.
    static bool isRateLimitStatus(int status);

    // The HTML page a gateway answers a lost answer's client with (Kind::Lost with a status).
    QByteArray gatewayPage() const;

    // "down", "slow", ... as parse() and the control API spell the kind.
    static QString kindName(Kind kind);
    static std::optional<Kind> kindNamed(const QString& name);
};

} // namespace devnet
