/*
 * Decides which history records are shown: a record has to pass both the chosen filter and the
 * search text. applyFilter() prepares the query once, then tests the records in turn and keeps
 * their order.
 */
#include "app/screens/history/history_filter.h"

#include "app/screens/history/history_records.h"
#include "app/services/amount.h"

namespace history {

QString filterValue(Filter filter) {
    switch (filter) {
    case Filter::All:
        return QStringLiteral("all");
    case Filter::Incoming:
        return QStringLiteral("incoming");
    case Filter::Outgoing:
        return QStringLiteral("outgoing");
    case Filter::Mint:
        return QStringLiteral("mint");
    }
    return {};
}

bool passesFilter(const QJsonObject& record, Filter filter, const QString& address) {
    const QString type = recordType(record);
    const bool transfer = type == QLatin1StringView("transfer");
    const bool toAddress = recordTo(record).toLower() == address.toLower();
    switch (filter) {
    case Filter::All:
        return true;
    case Filter::Incoming:
        // Incoming and Outgoing are exact opposites, so a record passes one of them and not both.
        // A transfer from the address to itself counts as incoming, and so does whatever is not a
        // transfer, which lets mint records pass here as well as under Mint.
        return toAddress || !transfer;
    case Filter::Outgoing:
        return transfer && !toAddress;
    case Filter::Mint:
        return type == QLatin1StringView("mint") || type == QLatin1StringView("admin_mint");
    }
    return false;
}

QString searchQuery(const QString& searchText) {
    return searchText.trimmed().toLower();
}

// Expects a query already trimmed and lowered by searchQuery(); one with capitals would miss the
// lowered fields. One matching field is enough, and the type is found by its label as well as by
// its raw name.
bool passesSearch(const QJsonObject& record, const QString& query) {
    if (query.isEmpty())
        return true;
    const double amount = recordAmount(record);
    const QString type = recordType(record);
    return recordFrom(record).toLower().contains(query) || recordTo(record).toLower().contains(query) ||
           wholeAmount(amount).contains(query) || amountText(amount).contains(query) ||
           formatDate(recordTimestamp(record)).contains(query) || typeLabel(type).toLower().contains(query) ||
           type.toLower().contains(query);
}

QList<QJsonObject> applyFilter(const QList<QJsonObject>& records, Filter filter, const QString& searchText,
                               const QString& address) {
    // Made once, before the loop, because it is the same for each record. A text of blanks becomes
    // empty and so searches for nothing.
    const QString query = searchQuery(searchText);
    // Everything passes: the same list, shared, without a look at each record (a long history is
    // shown this way first, on the UI thread).
    if (filter == Filter::All && query.isEmpty())
        return records;
    QList<QJsonObject> shown;
    for (const QJsonObject& record : records) {
        if (passesFilter(record, filter, address) && passesSearch(record, query))
            shown.append(record);
    }
    return shown;
}

} // namespace history
