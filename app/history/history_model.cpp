/*
 * Keeps the full record list and derives the visible rows and chart points from it. Each setter
 * stores its input and calls update(), which runs work() either at once or on the thread pool;
 * both ways end in apply(), which swaps the results in and emits settled(). Members are touched
 * only on the model's own thread, while work() sees nothing but its arguments.
 */
#include "app/history/history_model.h"

#include "app/history/history_records.h"
#include "app/platform/work_pool.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace history {

HistoryModel::HistoryModel(const QString& address, QObject* parent)
    : QAbstractListModel(parent)
    , m_address(address) {}

void HistoryModel::setRecords(QList<Transaction> records) {
    m_all = std::move(records);
    m_pointsStale = true;
    update();
}

void HistoryModel::setFilter(Filter filter) {
    m_filter = filter;
    update();
}

void HistoryModel::setSearchText(const QString& text) {
    m_searchText = text;
    update();
}

HistoryModel::Worked HistoryModel::work(const QList<Transaction>& records, Filter filter,
                                        const QString& searchText, const QString& address, bool withPoints) {
    Worked worked;
    worked.shown = applyFilter(records, filter, searchText, address);
    if (withPoints)
        worked.points = buildChartPoints(records, address);
    return worked;
}

void HistoryModel::update() {
    // Counted for short lists as well, so that an inline result also outdates a pool task still
    // running for an earlier, longer list.
    const quint64 generation = ++m_generation;
    // The flag is cleared only in apply(). If new records start task 1 and a search starts task 2
    // before it returns, task 1 is dropped, but task 2 still sees the flag set and builds the
    // points itself.
    const bool withPoints = m_pointsStale;
    if (m_all.size() <= kInlineRecords) {
        m_busy = false;
        apply(work(m_all, m_filter, m_searchText, m_address, withPoints));
        return;
    }
    m_busy = true;
    // The task works on copies (shared, not duplicated) and knows nothing of the model; the watcher
    // goes with the model, so an answer that comes back after it finds no one.
    auto* watcher = new QFutureWatcher<Worked>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        // Comes before the generation check so that the watcher of a dropped answer is released
        // too.
        watcher->deleteLater();
        if (generation != m_generation)
            return;
        // Cleared before apply(), so listeners to settled() already find the model idle.
        m_busy = false;
        apply(watcher->result());
    });
    // Set after connecting, so a task that finishes quickly cannot signal before anyone listens.
    watcher->setFuture(QtConcurrent::run(WorkPool::instance(), &HistoryModel::work, m_all, m_filter,
                                         m_searchText, m_address, withPoints));
}

// The points are replaced before the rows are reset, so a view that reacts to the reset reads
// points from the same work.
void HistoryModel::apply(Worked worked) {
    if (worked.points) {
        m_chartPoints = std::move(*worked.points);
        m_pointsStale = false;
    }
    if (worked.shown != m_shown) {
        beginResetModel();
        m_shown = std::move(worked.shown);
        endResetModel();
    }
    Q_EMIT settled();
}

int HistoryModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a row has no children, so a valid parent yields 0.
    return parent.isValid() ? 0 : static_cast<int>(m_shown.size());
}

QVariant HistoryModel::data(const QModelIndex& index, int role) const {
    // Rejects rows out of range, which at() below requires.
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
