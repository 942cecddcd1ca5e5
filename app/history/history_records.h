#pragma once

#include "app/services/node_records.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The display forms of the node's transaction records that the list, the chart and the
// CSV export share. Everything here is pure: no widgets, no I/O.
namespace history {

// "Пополнение (USDT)", "Начисление", "Перевод", otherwise the type text itself.
QString typeLabel(const QString& type);

// The amount rounded half away from zero, as plain decimal digits: 12.5 -> "13", 1234.4 -> "1234".
QString wholeAmount(double amount);

// The instant of an ISO-8601 date and time, in local time. A text with "Z" or an offset is
// converted; one without is local already. Absent when the text does not parse.
std::optional<QDateTime> parseTimestamp(const QString& timestamp);
// The same instant as the text gives it (UTC, an offset, or local time), not converted: sorting and
// charting many records need only the instant, and each conversion to local time asks the C
// library for the time zone again.
std::optional<QDateTime> parseInstant(const QString& timestamp);
// "05.03.2025 09:07" in local time; an unparsable text is returned unchanged.
QString formatDate(const QString& timestamp);

// "to" equals the address exactly. This is the card's and the balance's notion of incoming; the
// list filter compares case-insensitively on purpose.
bool isIncoming(const Transaction& record, const QString& address);
// Incoming, or a type other than "transfer" (mints always add to the balance).
bool addsToBalance(const Transaction& record, const QString& address);

// The card's amount: "+" when it adds to the balance, else "-", the whole amount and " VRNT".
QString signedAmountText(const Transaction& record, const QString& address);

// The card's second line: "От: " + full "from" for non-transfers, "От: " + short "from" for an
// incoming transfer, "Кому: " + short "to" otherwise.
QString counterpartLine(const Transaction& record, const QString& address);

enum class TimeOrder { OldestFirst, NewestFirst };

// A copy of the records sorted by the instant of their timestamps, equal instants in delivered
// order. Records whose timestamp does not parse cannot be placed in time; they are kept together,
// in delivered order, on the old side: first when oldest first, last when newest first. (Comparing
// them as "equal to everything" is not a consistent ordering, and sorting with one is undefined.)
QList<Transaction> sortedByTime(const QList<Transaction>& records, TimeOrder order);

} // namespace history
