/*
 * Builds the bodies that some faulty answers carry and turns a one-line description into a Fault.
 * parse() cuts the path off the end first, then tries "error" and "rate-limit", which are
 * shorthands for prepared answers, and after them the table of kinds. Text that fits no form gives
 * nullopt instead of a default fault, so a mistyped description is noticed. The status table
 * limits which codes a description may ask for.
 */
#include "devnet/lib/fault.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <utility>

namespace devnet {

namespace {

// Read in both directions, by kindName() and kindNamed(). A kind without a row here has an empty
// name and cannot be parsed.
constexpr std::array kKinds{
    std::pair{Fault::Kind::None, "none"},         std::pair{Fault::Kind::Down, "down"},
    std::pair{Fault::Kind::Hang, "hang"},         std::pair{Fault::Kind::Slow, "slow"},
    std::pair{Fault::Kind::Status, "status"},     std::pair{Fault::Kind::Garbage, "garbage"},
    std::pair{Fault::Kind::Truncate, "truncate"}, std::pair{Fault::Kind::Drop, "drop"},
    std::pair{Fault::Kind::Lost, "lost"},
};

QByteArray errorBody(const QString& error) {
    return QJsonDocument(QJsonObject{{QStringLiteral("Error"), error}}).toJson(QJsonDocument::Compact);
}

// The ranges of QHttpServerResponder::StatusCode (Qt HttpServer 6.4); tst_devnet_control checks that
// the two agree, since the server throws on a code it has no reason phrase for.
constexpr std::array<std::pair<int, int>, 14> kKnownStatuses{{
    {100, 102},
    {200, 208},
    {226, 226},
    {300, 305},
    {307, 308},
    {400, 418},
    {421, 424},
    {426, 426},
    {428, 429},
    {431, 431},
    {451, 451},
    {500, 508},
    {510, 511},
    {599, 599},
}};

} // namespace

Fault Fault::tronError(const QString& message, const QString& exceptionClass) {
    // java-tron prints the exception's getClass(), which reads "class a.b.C".
    return answer(200, errorBody(QStringLiteral("class %1 : %2").arg(exceptionClass, message)),
                  "application/json");
}

Fault Fault::rateLimited(int status) {
    return answer(status,
                  errorBody(QStringLiteral("request rate exceeded the allowed_rps(15), and the query server "
                                           "is suspended for 1 s")),
                  "application/json");
}

QByteArray Fault::gatewayPage() const {
    return QStringLiteral("<html><head><title>%1</title></head><body><center><h1>%1</h1></center>"
                          "<hr><center>gateway</center></body></html>\r\n")
        .arg(status)
        .toUtf8();
}

bool Fault::isRateLimitStatus(int status) {
    return status == 403 || status == 429 || status == 503;
}

// Both ends of a range count: 305 and 307 are known, while 306 falls between two ranges and is
// not.
bool Fault::isKnownStatus(int status) {
    return std::any_of(kKnownStatuses.begin(), kKnownStatuses.end(), [status](const auto& range) {
        return status >= range.first && status <= range.second;
    });
}

QString Fault::kindName(Kind kind) {
    for (const auto& [known, name] : kKinds) {
        if (known == kind)
            return QString::fromLatin1(name);
    }
    return {};
}

std::optional<Fault::Kind> Fault::kindNamed(const QString& name) {
    for (const auto& [kind, known] : kKinds) {
        if (name == QLatin1String(known))
            return kind;
    }
    return std::nullopt;
}

std::optional<Fault> Fault::parse(const QString& text) {
    QString description = text.trimmed();
    QString path;
    // The last "@/" wins, so a body may hold an earlier one: "status:500:a@/b@/balance" has the
    // body "a@/b" and the path "/balance". The path keeps its slash.
    const qsizetype at = description.lastIndexOf(QStringLiteral("@/"));
    if (at >= 0) {
        path = description.mid(at + 1);
        description = description.left(at);
    }
    const QString name = description.section(QLatin1Char(':'), 0, 0);
    const QString arg = description.section(QLatin1Char(':'), 1, 1);
    std::optional<Fault> fault;
    if (name == QLatin1String("error")) {
        // Everything after the first colon is the message, so "error:a:b" keeps "a:b".
        const QString message = description.section(QLatin1Char(':'), 1);
        fault = message.isEmpty() ? tronError(QStringLiteral("Invalid request")) : tronError(message);
    } else if (name == QLatin1String("rate-limit")) {
        bool ok = false;
        const int status = arg.isEmpty() ? 429 : arg.toInt(&ok);
        // ok stays false when no code was given, hence the separate test for an empty argument. A
        // refused code leaves fault unset, and the name then fails in kindNamed(), which has no
        // "rate-limit" row.
        if (arg.isEmpty() || (ok && isRateLimitStatus(status)))
            fault = rateLimited(status);
    }
    if (fault) {
        fault->path = path;
        return fault;
    }
    const std::optional<Kind> kind = kindNamed(name);
    if (!kind)
        return std::nullopt;
    if (*kind == Kind::Lost) {
        bool ok = false;
        const int status = arg.toInt(&ok);
        // "lost" alone closes the connection. With a code it must be a known one from 500 up:
        // "lost:502" passes, "lost:404" gives nullopt.
        if (arg.isEmpty())
            fault = lost();
        else if (ok && isKnownStatus(status) && status >= 500)
            fault = lost(status);
    } else if (*kind == Kind::Slow) {
        bool ok = false;
        const int ms = arg.toInt(&ok);
        // The delay is required, since an empty argument fails the conversion; "slow:0" is
        // accepted.
        if (ok && ms >= 0)
            fault = slow(ms);
    } else if (*kind == Kind::Status) {
        bool ok = false;
        const int status = arg.toInt(&ok);
        // The body runs from the second colon to the end and may contain colons itself.
        if (ok && isKnownStatus(status))
            fault = answer(status, description.section(QLatin1Char(':'), 2).toUtf8());
    } else if (arg.isEmpty()) {
        // The remaining kinds take no argument, so "down:5" is refused rather than read as "down".
        fault = of(*kind);
    }
    if (fault)
        fault->path = path;
    return fault;
}

} // namespace devnet
