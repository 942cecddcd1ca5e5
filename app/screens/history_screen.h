#pragma once

#include "app/history/history_filter.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QTimer;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace ui {
class RefreshScrollArea;
}

namespace history {
class ChartTab;
class FilterChip;
class HistoryModel;
} // namespace history

// The transactions of one VRNT address: a searchable, filterable list and the balance chart, with
// CSV export and refresh in the title bar. It only reads; nothing is written back to the nodes.
class HistoryScreen : public QWidget {
    Q_OBJECT
public:
    explicit HistoryScreen(const QString& address, QWidget* parent = nullptr);

    // Fetches the records again and replaces them; completes when done.
    QCoro::Task<> loadTransactions();

private:
    void setFilter(history::Filter filter);
    void exportCsv();
    void render();
    void renderCards();
    void appendCards();
    void makeCards();
    void onListScrolled();

    QWidget* buildListTab();
    QWidget* buildSearchField(QWidget* parent);
    QWidget* buildChips(QWidget* parent);

    // The list and the chart give way to the progress indicator while the records are fetched and
    // until the model has worked them out.
    bool loading() const { return m_fetching || m_awaitingRecords; }

    // View state.
    QString m_address;
    bool m_fetching = true;
    bool m_awaitingRecords = false;
    // Counts the fetches: only the latest one's records are shown, whichever answer comes last.
    quint64 m_fetches = 0;
    int m_tab = 0; // 0: list, 1: chart
    // The records, the filter and the search; the list and the chart read it.
    history::HistoryModel* m_model = nullptr;

    // The model's rows changed since the cards were built.
    bool m_cardsStale = true;
    // Cards are made a batch at a time, the next batch when the list is scrolled near its end.
    qsizetype m_cardsMade = 0;
    // The cards the current batch ends at; they are made a few per pass of the event loop.
    qsizetype m_cardsWanted = 0;
    QTimer* m_cardTimer = nullptr;
    bool m_appendQueued = false;

    QList<QPushButton*> m_tabs;
    QStackedWidget* m_body = nullptr;
    QWidget* m_loadingPage = nullptr;
    QStackedWidget* m_pages = nullptr;
    QLineEdit* m_search = nullptr;
    QToolButton* m_clear = nullptr;
    QList<history::FilterChip*> m_chips;
    QLabel* m_found = nullptr;
    QStackedWidget* m_listStack = nullptr;
    ui::RefreshScrollArea* m_list = nullptr;
    QVBoxLayout* m_cards = nullptr;
    QWidget* m_emptyPage = nullptr;
    QLabel* m_emptyText = nullptr;
    history::ChartTab* m_chartTab = nullptr;
};
