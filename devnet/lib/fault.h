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

    // "none", "down", "hang", "slow:MS", "status:CODE[:BODY]", "garbage", "truncate", "drop";
    // an optional "@/path" at the end limits it to one path ("status:500@/balance").
    static std::optional<Fault> parse(const QString& text);
    // The codes the devnet's HTTP server has a reason phrase for; it cannot answer with any other.
    static bool isKnownStatus(int status);

    // "down", "slow", ... as parse() and the control API spell the kind.
    static QString kindName(Kind kind);
    static std::optional<Kind> kindNamed(const QString& name);
};

} // namespace devnet
