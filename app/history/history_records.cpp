/*
 * Turns raw record fields into the texts, signs and order used for display and export. Timestamps
 * go through parseInstant, which parseTimestamp converts to local time for formatDate and
 * sortedByTime uses directly as a sort key. isIncoming feeds addsToBalance, which in turn picks
 * the sign in signedAmountText. The functions keep no state of their own.
 */
#include "app/history/history_records.h"

#include "app/services/wallet_service.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <vector>

namespace history {

namespace {

// Pads with a zero on the left: 7 becomes "07".
QString twoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QString typeLabel(const QString& type) {
    if (type == QLatin1StringView("mint"))
        return QStringLiteral("Пополнение (USDT)");
    if (type == QLatin1StringView("admin_mint"))
        return QStringLiteral("Начисление");
    if (type == QLatin1StringView("transfer"))
        return QStringLiteral("Перевод");
    return type;
}

QString wholeAmount(double amount) {
    // Adding 0.0 turns a rounded -0 into 0, so -0.4 reads "0" rather than "-0".
    const double rounded = std::round(amount) + 0.0;
    // The 'f' format with no decimals keeps large amounts in plain digits, never in exponent form.
    return QString::number(rounded, 'f', 0);
}

std::optional<QDateTime> parseInstant(const QString& timestamp) {
    // Qt's ISO reader is lenient about the punctuation between the parts ("2025/03/05T..."); only
    // texts of the ISO 8601 form (a space for the "T" allowed, as RFC 3339 does) are dates here,
    // anything else is shown and exported as the node sent it.
    static const QRegularExpression iso(QStringLiteral(
        R"(^\d{4}-\d{2}-\d{2}(?:[T ]\d{2}:\d{2}(?::\d{2}(?:\.\d+)?)?(?:Z|[+-]\d{2}(?::?\d{2})?)?)?$)"));
    if (!iso.match(timestamp).hasMatch())
        return std::nullopt;
    // The pattern checks only the shape. A text such as "2025-02-30" passes it and is turned down
    // here as an invalid date.
    const QDateTime parsed = QDateTime::fromString(timestamp, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

std::optional<QDateTime> parseTimestamp(const QString& timestamp) {
    const std::optional<QDateTime> instant = parseInstant(timestamp);
    if (!instant)
        return std::nullopt;
    return instant->toLocalTime();
}

// With a local zone two hours ahead of UTC, "2025-03-05T07:07:00Z" gives "05.03.2025 09:07".
// Seconds are cut off, not rounded.
QString formatDate(const QString& timestamp) {
    const std::optional<QDateTime> time = parseTimestamp(timestamp);
    if (!time)
        return timestamp;
    const QDate date = time->date();
    const QTime clock = time->time();
    return twoDigits(date.day()) + QLatin1Char('.') + twoDigits(date.month()) + QLatin1Char('.') +
           QString::number(date.year()) + QLatin1Char(' ') + twoDigits(clock.hour()) + QLatin1Char(':') +
           twoDigits(clock.minute());
}

bool isIncoming(const Transaction& record, const QString& address) {
    return record.to == address;
}

bool addsToBalance(const Transaction& record, const QString& address) {
    return isIncoming(record, address) || record.type != QLatin1StringView("transfer");
}

// The sign comes from the direction, not from the number: an outgoing transfer of 12.5 reads "-13
// VRNT".
QString signedAmountText(const Transaction& record, const QString& address) {
    return (addsToBalance(record, address) ? QStringLiteral("+") : QStringLiteral("-")) +
           wholeAmount(record.amount) + QStringLiteral(" VRNT");
}

QString counterpartLine(const Transaction& record, const QString& address) {
    if (record.type != QLatin1StringView("transfer"))
        return QStringLiteral("От: ") + record.from;
    if (isIncoming(record, address))
        return QStringLiteral("От: ") + WalletService::shortAddress(record.from);
    return QStringLiteral("Кому: ") + WalletService::shortAddress(record.to);
}

// Each timestamp is parsed once, and small pairs of instant and index are sorted instead of whole
// records. For A at 10:00, B without a readable date, and C and D both at 12:00, newest first
// gives C, D, A, B and oldest first gives B, A, C, D.
QList<Transaction> sortedByTime(const QList<Transaction>& records, TimeOrder order) {
    struct Keyed {
        qint64 instant;
        qsizetype index;
    };
    std::vector<Keyed> dated;
    std::vector<qsizetype> undated;
    dated.reserve(static_cast<std::size_t>(records.size()));
    for (qsizetype i = 0; i < records.size(); ++i) {
        // Milliseconds since the epoch compare correctly across offsets: 12:00+03:00 and 09:00Z on
        // the same day get the same key.
        if (const auto time = parseInstant(records.at(i).timestamp))
            dated.push_back({time->toMSecsSinceEpoch(), i});
        else
            undated.push_back(i);
    }
    const bool newestFirst = order == TimeOrder::NewestFirst;
    // Each direction has its own strict comparison. Sorting one way and reversing the result would
    // also reverse records with equal instants, and "<=" or ">=" would not be a valid ordering for
    // the sort.
    std::stable_sort(dated.begin(), dated.end(), [newestFirst](const Keyed& a, const Keyed& b) {
        return newestFirst ? a.instant > b.instant : a.instant < b.instant;
    });

    QList<Transaction> sorted;
    sorted.reserve(records.size());
    if (!newestFirst) {
        for (qsizetype i : undated)
            sorted.append(records.at(i));
    }
    for (const Keyed& key : dated)
        sorted.append(records.at(key.index));
    if (newestFirst) {
        for (qsizetype i : undated)
            sorted.append(records.at(i));
    }
    return sorted;
}

} // namespace history
