#include "devnet/lib/fault.h"

#include <algorithm>
#include <array>
#include <utility>

namespace devnet {

namespace {

constexpr std::array kKinds{
    std::pair{Fault::Kind::None, "none"},         std::pair{Fault::Kind::Down, "down"},
    std::pair{Fault::Kind::Hang, "hang"},         std::pair{Fault::Kind::Slow, "slow"},
    std::pair{Fault::Kind::Status, "status"},     std::pair{Fault::Kind::Garbage, "garbage"},
    std::pair{Fault::Kind::Truncate, "truncate"}, std::pair{Fault::Kind::Drop, "drop"},
};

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
    const qsizetype at = description.lastIndexOf(QStringLiteral("@/"));
    if (at >= 0) {
        path = description.mid(at + 1);
        description = description.left(at);
    }
    const std::optional<Kind> kind = kindNamed(description.section(QLatin1Char(':'), 0, 0));
    const QString arg = description.section(QLatin1Char(':'), 1, 1);
    if (!kind)
        return std::nullopt;
    std::optional<Fault> fault;
    if (*kind == Kind::Slow) {
        bool ok = false;
        const int ms = arg.toInt(&ok);
        if (ok && ms >= 0)
            fault = slow(ms);
    } else if (*kind == Kind::Status) {
        bool ok = false;
        const int status = arg.toInt(&ok);
        if (ok && isKnownStatus(status))
            fault = answer(status, description.section(QLatin1Char(':'), 2).toUtf8());
    } else if (arg.isEmpty()) {
        fault = of(*kind);
    }
    if (fault)
        fault->path = path;
    return fault;
}

} // namespace devnet
