#pragma once

#include "app/services/node_records.h"

#include <QList>
#include <QString>

// Which records the list shows: the filter chips and the search field.
namespace history {

enum class Filter { All, Incoming, Outgoing, Mint };

// The chip texts and filter values: "all", "incoming", "outgoing", "mint".
QString filterValue(Filter filter);

// The filter compares "to" with the address without regard to letter case, so a transfer to the
// same address in other letter case is listed under "incoming" (while its card shows it as
// outgoing). Non-transfers count as incoming.
bool passesFilter(const Transaction& record, Filter filter, const QString& address);

// The search text as it is matched: surrounding white space removed, lower case.
QString searchQuery(const QString& searchText);
// The query is a plain substring of any of: "from", "to" (lower case), the whole amount, the
// amount text, the formatted local date, the type label and the type (lower case). An empty
// query matches everything.
bool passesSearch(const Transaction& record, const QString& query);

// The records that pass both, in their order.
QList<Transaction> applyFilter(const QList<Transaction>& records, Filter filter, const QString& searchText,
                               const QString& address);

} // namespace history
