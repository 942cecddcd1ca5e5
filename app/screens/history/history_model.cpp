/*
 * Gives a list view the records of one address in two sets: everything delivered, and the rows
 * that pass the filter and the search. Each setter stores its input and goes through refilter(),
 * which alone replaces the rows and does so inside a model reset. The chart points come from the
 * full set, so neither filter nor search alters them.
 */
#include "app/screens/history/history_model.h"

#include "app/screens/history/history_records.h"

namespace history {

HistoryModel::HistoryModel(const QString& address, QObject* parent)
    : QAbstractListModel(parent)
    , m_address(address) {}

void HistoryModel::setRecords(QList<Transaction> records) {
    m_all = std::move(records);
    m_chartPoints = buildChartPoints(m_all, m_address);
    refilter();
}

void HistoryModel::setFilter(Filter filter) {
    m_filter = filter;
    refilter();
}

void HistoryModel::setSearchText(const QString& text) {
    m_searchText = text;
    refilter();
}

void HistoryModel::refilter() {
    QList<Transaction> shown = applyFilter(m_all, m_filter, m_searchText, m_address);
    // New records that the filter hides also end here: the full set and the chart points have
    // changed by then, but no modelReset is emitted.
    if (shown == m_shown)
        return;
    beginResetModel();
    m_shown = std::move(shown);
    endResetModel();
}

int HistoryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_shown.size());
}

QVariant HistoryModel::data(const QModelIndex& index, int role) const {
    // Rejects rows outside m_shown, so the at() below stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Transaction& shown = m_shown.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return typeLabel(shown.type);
    case CounterpartRole:
        return counterpartLine(shown, m_address);
    case DateRole:
        return formatDate(shown.timestamp);
    case AmountRole:
        return signedAmountText(shown, m_address);
    case AddsToBalanceRole:
        return addsToBalance(shown, m_address);
    default:
        return {};
    }
}

QHash<int, QByteArray> HistoryModel::roleNames() const {
    return {{Qt::DisplayRole, "label"},
            {CounterpartRole, "counterpart"},
            {DateRole, "date"},
            {AmountRole, "amount"},
            {AddsToBalanceRole, "addsToBalance"}};
}

} // namespace history
