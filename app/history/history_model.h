#pragma once

#include "app/history/chart_geometry.h"
#include "app/history/history_filter.h"
#include "app/services/node_records.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <optional>

namespace history {

// The records of one address as the history shows them: every record the node sent, and as rows
// those that pass the chosen filter chip and the search text, in delivered order. The list builds
// its cards from the rows, the chart reads the balance points of all records and the export all
// records. A filter or search that leaves the same rows changes nothing (no reset), so typing does
// not rebuild identical cards.
//
// A long history is worked out on the shared thread pool (its balance points, its rows): there it
// costs the UI thread no frame. Until that work is back the model is busy and keeps its earlier rows
// and points; each change supersedes the work of the changes before it, so an answer of an older
// one is dropped when it arrives. A short history is worked out at once, the model never busy.
class HistoryModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        // Qt::DisplayRole is the type label.
        CounterpartRole = Qt::UserRole + 1, // "От: ..." or "Кому: ..."
        DateRole,                           // the local date and time, or the text as sent
        AmountRole,                         // "+13 VRNT" or "-13 VRNT"
        AddsToBalanceRole,                  // bool
    };

    // Up to this many records everything is worked out on the UI thread, at once.
    static constexpr qsizetype kInlineRecords = 300;

    explicit HistoryModel(const QString& address, QObject* parent = nullptr);

    const QString& address() const { return m_address; }

    // Replaces every record; the rows follow the current filter and search.
    void setRecords(QList<Transaction> records);
    void setFilter(Filter filter);
    void setSearchText(const QString& text);

    Filter filter() const { return m_filter; }
    const QString& searchText() const { return m_searchText; }

    // Work for the latest change is still out: rows and points are those of an earlier one.
    bool isBusy() const { return m_busy; }

    const QList<Transaction>& allRecords() const { return m_all; }
    const QList<Transaction>& shownRecords() const { return m_shown; }
    const Transaction& record(int row) const { return m_shown.at(row); }
    // The running balance over all records, made when they arrive.
    const QList<BalancePoint>& chartPoints() const { return m_chartPoints; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    // Rows and points are those of the latest change (emitted also when they stay the same).
    void settled();

private:
    // What the work for one change yields; the points only when the records changed.
    struct Worked {
        QList<Transaction> shown;
        std::optional<QList<BalancePoint>> points;
    };
    static Worked work(const QList<Transaction>& records, Filter filter, const QString& searchText,
                       const QString& address, bool withPoints);

    void update();
    void apply(Worked worked);

    QString m_address;
    Filter m_filter = Filter::All;
    QString m_searchText;
    QList<Transaction> m_all;
    QList<Transaction> m_shown;
    QList<BalancePoint> m_chartPoints;
    // The points do not yet follow m_all.
    bool m_pointsStale = false;
    bool m_busy = false;
    // Counts the changes; work handed out for an earlier one is dropped when it comes back.
    quint64 m_generation = 0;
};

} // namespace history
