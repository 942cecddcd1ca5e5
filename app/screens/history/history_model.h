#pragma once

#include "app/screens/history/chart_geometry.h"
#include "app/screens/history/history_filter.h"
#include "app/services/node_records.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

namespace history {

// The records of one address as the history shows them: every record the node sent, and as rows
// those that pass the chosen filter chip and the search text, in delivered order. The list builds
// its cards from the rows, the chart reads the balance points of all records and the export all
// records. A filter or search that leaves the same rows changes nothing (no reset), so typing does
// not rebuild identical cards.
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

    explicit HistoryModel(const QString& address, QObject* parent = nullptr);

    const QString& address() const { return m_address; }

    // Replaces every record; the rows follow the current filter and search.
    void setRecords(QList<Transaction> records);
    void setFilter(Filter filter);
    void setSearchText(const QString& text);

    Filter filter() const { return m_filter; }
    const QString& searchText() const { return m_searchText; }

    const QList<Transaction>& allRecords() const { return m_all; }
    const QList<Transaction>& shownRecords() const { return m_shown; }
    const Transaction& record(int row) const { return m_shown.at(row); }
    // The running balance over all records, made when they arrive.
    const QList<BalancePoint>& chartPoints() const { return m_chartPoints; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void refilter();

    QString m_address;
    Filter m_filter = Filter::All;
    QString m_searchText;
    QList<Transaction> m_all;
    QList<Transaction> m_shown;
    QList<BalancePoint> m_chartPoints;
};

} // namespace history
