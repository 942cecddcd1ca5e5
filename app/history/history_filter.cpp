/*
 * Decides which records are listed. applyFilter normalises the search text once, then keeps a
 * record only if both passesFilter and passesSearch accept it. Nothing is stored between calls and
 * the order of the input is kept.
 */
#include "app/history/history_filter.h"

#include "app/history/history_records.h"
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

// Incoming and Outgoing are exact opposites, so each record falls under one of the two. A transfer
// from the address to itself is listed as incoming, and so is a mint whose "to" is some other
// address.
bool passesFilter(const Transaction& record, Filter filter, const QString& address) {
    const QString type = record.type;
    const bool transfer = type == QLatin1StringView("transfer");
    const bool toAddress = record.to.toLower() == address.toLower();
    switch (filter) {
    case Filter::All:
        return true;
    case Filter::Incoming:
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

// Expects the query as searchQuery returns it. Several fields are lowered before the comparison,
// so a query with capitals would find nothing in them. With "13", a record of 12.5 matches through
// its whole amount.
bool passesSearch(const Transaction& record, const QString& query) {
    if (query.isEmpty())
        return true;
    const double amount = record.amount;
    const QString type = record.type;
    return record.from.toLower().contains(query) || record.to.toLower().contains(query) ||
           wholeAmount(amount).contains(query) || amountText(amount).contains(query) ||
           formatDate(record.timestamp).contains(query) || typeLabel(type).toLower().contains(query) ||
           type.toLower().contains(query);
}

QList<Transaction> applyFilter(const QList<Transaction>& records, Filter filter, const QString& searchText,
                               const QString& address) {
    const QString query = searchQuery(searchText);
    // Everything passes: the same list, shared, without a look at each record (a long history is
    // shown this way first, on the UI thread).
    if (filter == Filter::All && query.isEmpty())
        return records;
    QList<Transaction> shown;
    for (const Transaction& record : records) {
        if (passesFilter(record, filter, address) && passesSearch(record, query))
            shown.append(record);
    }
    return shown;
}

} // namespace history
