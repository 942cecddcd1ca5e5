#include "app/screens/history_screen.h"

#include "app/history/chart_geometry.h"
#include "app/history/csv_export.h"
#include "app/history/history_model.h"
#include "app/screens/history_screen/chart_tab.h"
#include "app/screens/history_screen/filter_chip.h"
#include "app/screens/history_screen/record_card.h"
#include "app/services/api_service.h"
#include "app/ui/detach.h"
#include "app/ui/icons.h"
#include "app/ui/message_bar.h"
#include "app/ui/progress_circle.h"
#include "app/ui/refresh_scroll_area.h"
#include "app/ui/theme.h"
#include "app/ui/title_bar.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QColor& kGrey = ui::colors::textMuted;

// Cards made at a time: a few screens' worth. A long history would otherwise keep the UI thread
// building thousands of cards in one go.
constexpr qsizetype kCardBatch = 20;
// Cards made in one pass of the event loop: a new card's polish and first layout take about a
// millisecond, and the page shown with them as well; a whole batch at once would hold the UI thread
// past a frame.
constexpr qsizetype kCardsPerPass = 5;

struct TabInfo {
    ui::Icon icon;
    const char16_t* text;
};
constexpr TabInfo kTabs[] = {{ui::Icon::List, u"Транзакции"}, {ui::Icon::ShowChart, u"График"}};

} // namespace

HistoryScreen::HistoryScreen(const QString& address, QWidget* parent)
    : QWidget(parent)
    , m_address(address)
    , m_model(new history::HistoryModel(address, this))
    , m_cardTimer(new QTimer(this)) {
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { m_cardsStale = true; });
    // A timer, not a posted call: the event loop delivers every posted event in one go, the ones
    // posted meanwhile too, so only a timer lets it paint and take input between two passes.
    m_cardTimer->setSingleShot(true);
    m_cardTimer->setInterval(0);
    connect(m_cardTimer, &QTimer::timeout, this, &HistoryScreen::makeCards);
    connect(m_model, &history::HistoryModel::settled, this, [this] {
        m_awaitingRecords = false;
        render();
    });
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* title = new ui::TitleBar(QStringLiteral("История"), this);
    title->addAction(ui::Icon::Download, QStringLiteral("Экспорт CSV"), [this] { exportCsv(); });
    QToolButton* refresh = title->addAction(ui::Icon::Refresh, QStringLiteral("Обновить"),
                                            [this] { ui::detach(loadTransactions()); });
    refresh->setToolTip({}); // the refresh action has no tooltip; its accessible name stays
    layout->addWidget(title);

    // Two tabs sharing the width; the selected one gold with a gold indicator under it.
    auto* tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabRow->setSpacing(0);
    for (int i = 0; i < 2; ++i) {
        auto* tab = new QPushButton(QString::fromUtf16(kTabs[i].text), this);
        tab->setAccessibleName(tab->text());
        tab->setCheckable(true);
        tab->setCursor(Qt::PointingHandCursor);
        tab->setFont(ui::textFont(ui::type::base, QFont::Medium));
        tab->setIconSize(QSize(20, 20));
        tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        tab->setFixedHeight(46);
        ui::setRole(tab, QStringLiteral("tab"));
        connect(tab, &QPushButton::clicked, this, [this, i] {
            // A chart that is scrolled away loses its selection, as when it is created anew.
            if (m_tab != i)
                m_chartTab->clearSelection();
            m_tab = i;
            render();
        });
        tabRow->addWidget(tab);
        m_tabs.append(tab);
    }
    layout->addLayout(tabRow);

    m_body = new QStackedWidget(this);
    m_loadingPage = new QWidget(m_body);
    auto* loadingLayout = new QVBoxLayout(m_loadingPage);
    loadingLayout->addWidget(new ui::ProgressCircle(36, 3, ui::colors::accent, m_loadingPage), 0,
                             Qt::AlignCenter);
    m_pages = new QStackedWidget(m_body);
    m_pages->addWidget(buildListTab());
    m_chartTab = new history::ChartTab(m_pages);
    m_pages->addWidget(m_chartTab);
    m_body->addWidget(m_loadingPage);
    m_body->addWidget(m_pages);
    layout->addWidget(m_body, 1);

    render();
    ui::detach(loadTransactions());
}

QWidget* HistoryScreen::buildListTab() {
    auto* tab = new QWidget(m_pages);
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(16, 12, 16, 0);
    layout->setSpacing(10);
    layout->addWidget(buildSearchField(tab));
    layout->addWidget(buildChips(tab));

    m_found = new QLabel(tab);
    m_found->setFont(ui::textFont(ui::type::small));
    ui::setRole(m_found, ui::TextRole::Muted);
    layout->addWidget(m_found);

    m_listStack = new QStackedWidget(tab);
    m_list = new ui::RefreshScrollArea(m_listStack);
    m_list->setAccessibleName(QStringLiteral("Транзакции"));
    // The cards show, they take no focus: the named list itself takes the keys that scroll it.
    m_list->setFocusPolicy(Qt::StrongFocus);
    m_list->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* content = new QWidget(m_list);
    content->setStyleSheet(QStringLiteral("background: transparent;"));
    m_cards = new QVBoxLayout(content);
    m_cards->setContentsMargins(0, 0, 0, 16);
    m_cards->setSpacing(12);
    m_cards->addStretch(1);
    m_list->setWidget(content);
    connect(m_list, &ui::RefreshScrollArea::refreshRequested, this,
            [this] { ui::detach(loadTransactions()); });
    // Near the end of the cards made so far (or when they do not fill the list), the next batch.
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &HistoryScreen::onListScrolled);
    connect(m_list->verticalScrollBar(), &QScrollBar::rangeChanged, this, &HistoryScreen::onListScrolled);
    m_listStack->addWidget(m_list);

    m_emptyPage = new QWidget(m_listStack);
    auto* emptyLayout = new QVBoxLayout(m_emptyPage);
    emptyLayout->addStretch(1);
    emptyLayout->addWidget(ui::iconLabel(ui::Icon::SearchOff, ui::colors::textDim, 48, m_emptyPage), 0,
                           Qt::AlignHCenter);
    m_emptyText = new QLabel(m_emptyPage);
    m_emptyText->setFont(ui::textFont(ui::type::lead));
    ui::setRole(m_emptyText, ui::TextRole::Muted);
    m_emptyText->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(m_emptyText);
    emptyLayout->addStretch(2);
    m_listStack->addWidget(m_emptyPage);
    layout->addWidget(m_listStack, 1);
    return tab;
}

QWidget* HistoryScreen::buildSearchField(QWidget* parent) {
    m_search = new QLineEdit(parent);
    m_search->setAccessibleName(QStringLiteral("Поиск"));
    m_search->setPlaceholderText(QStringLiteral("Адрес, сумма, дата..."));
    m_search->setFont(ui::textFont(ui::type::base));
    m_search->setMinimumHeight(46);
    ui::setRole(m_search, QStringLiteral("search"));
    auto* row = new QHBoxLayout(m_search);
    row->setContentsMargins(12, 0, 6, 0);
    row->setSpacing(0);
    row->addWidget(ui::iconLabel(ui::Icon::Search, kGrey, 22, m_search));
    row->addStretch(1);
    m_clear = ui::iconButton(ui::Icon::Close, QStringLiteral("Очистить"), kGrey, m_search, 20);
    m_clear->setToolTip({});
    row->addWidget(m_clear);
    m_search->setTextMargins(36, 0, 32, 0);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_model->setSearchText(text);
        // The rows follow when the model settles; the clear button at once.
        if (m_model->isBusy())
            render();
    });
    connect(m_clear, &QToolButton::clicked, this, [this] { m_search->clear(); });
    return m_search;
}

QWidget* HistoryScreen::buildChips(QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFocusPolicy(Qt::NoFocus); // Tab goes from chip to chip, and the row follows
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Narrow windows cut the last chip; a thin bar then shows that the row scrolls.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidgetResizable(true);
    scroll->setFixedHeight(40);
    ui::setRole(scroll, QStringLiteral("chipRow"));
    auto* row = new QWidget(scroll);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const std::pair<const char16_t*, history::Filter> chips[] = {
        {u"Все", history::Filter::All},
        {u"Входящие", history::Filter::Incoming},
        {u"Исходящие", history::Filter::Outgoing},
        {u"Пополнения", history::Filter::Mint},
    };
    for (const auto& [text, value] : chips) {
        auto* chip = new history::FilterChip(QString::fromUtf16(text), value, row);
        connect(chip, &history::FilterChip::chosen, this, &HistoryScreen::setFilter);
        layout->addWidget(chip);
        m_chips.append(chip);
    }
    layout->addStretch(1);
    scroll->setWidget(row);
    return scroll;
}

QCoro::Task<> HistoryScreen::loadTransactions() {
    QPointer<HistoryScreen> self = this;
    const quint64 fetch = ++m_fetches;
    m_fetching = true;
    render();
    QList<Transaction> records = co_await ApiService::getTransactions(m_address);
    // A later fetch started meanwhile: its answer is the newer one, whenever it comes.
    if (!self || fetch != m_fetches)
        co_return;
    m_fetching = false;
    m_awaitingRecords = true;
    m_model->setRecords(std::move(records)); // settles now or later; then the screen renders
    if (m_model->isBusy())
        render();
}

void HistoryScreen::setFilter(history::Filter filter) {
    m_model->setFilter(filter);
    // The rows follow when the model settles; the chips at once.
    if (m_model->isBusy())
        render();
}

void HistoryScreen::exportCsv() {
    if (m_model->allRecords().isEmpty()) {
        ui::showMessage(this, QStringLiteral("Нет транзакций для экспорта"), ui::colors::neutralBar, 4000);
        return;
    }
    const history::ExportResult result = history::exportCsv(
        m_model->allRecords(), m_address, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
        QDate::currentDate());
    if (result.ok())
        ui::showSuccess(this, QStringLiteral("✅ Сохранено: ") + result.path, 5000);
    else
        ui::showError(this, QStringLiteral("❌ Ошибка: ") + result.error, 4000);
}

void HistoryScreen::render() {
    m_body->setCurrentWidget(loading() ? m_loadingPage : static_cast<QWidget*>(m_pages));
    if (loading())
        m_chartTab->clearSelection(); // the chart comes back fresh after the fetch

    m_pages->setCurrentIndex(m_tab);
    for (int i = 0; i < m_tabs.size(); ++i) {
        m_tabs[i]->setChecked(i == m_tab);
        m_tabs[i]->setIcon(ui::Icons::icon(kTabs[i].icon, i == m_tab ? ui::colors::accent : kGrey, 20));
    }

    m_clear->setVisible(!m_model->searchText().isEmpty());
    for (history::FilterChip* chip : m_chips)
        chip->setSelected(chip->value() == m_model->filter());
    const int rows = m_model->rowCount();
    m_found->setText(QStringLiteral("Найдено: ") + QString::number(rows));
    renderCards();
    m_listStack->setCurrentWidget(rows == 0 ? m_emptyPage : static_cast<QWidget*>(m_list));
    m_emptyText->setText(m_model->allRecords().isEmpty() ? QStringLiteral("Транзакций пока нет")
                                                         : QStringLiteral("Ничего не найдено"));

    m_chartTab->setPoints(m_model->chartPoints());
}

void HistoryScreen::renderCards() {
    if (!m_cardsStale)
        return;
    m_cardsStale = false;
    // Everything but the trailing stretch is a card.
    while (m_cards->count() > 1) {
        QLayoutItem* item = m_cards->takeAt(0);
        if (QWidget* card = item->widget()) {
            card->hide();
            card->deleteLater();
        }
        delete item;
    }
    m_cardsMade = 0;
    m_cardsWanted = 0;
    appendCards();
}

void HistoryScreen::appendCards() {
    if (m_cardsMade < m_cardsWanted)
        return; // the batch before is still being made
    m_cardsWanted = std::min<qsizetype>(m_model->rowCount(), m_cardsMade + kCardBatch);
    makeCards();
}

void HistoryScreen::makeCards() {
    QWidget* content = m_list->widget();
    const qsizetype wanted = std::min<qsizetype>(m_model->rowCount(), m_cardsWanted);
    const qsizetype end = std::min(wanted, m_cardsMade + kCardsPerPass);
    for (; m_cardsMade < end; ++m_cardsMade) {
        const int row = static_cast<int>(m_cardsMade);
        m_cards->insertWidget(row, new history::RecordCard(m_model->record(row), m_address, content));
    }
    // The rest of the batch in later passes, each from the rows as they are then.
    if (m_cardsMade < wanted)
        m_cardTimer->start();
}

void HistoryScreen::onListScrolled() {
    // Queued: the scroll bar reports from inside the list's layout, which must not change under it.
    if (m_appendQueued || m_cardsMade >= m_model->rowCount())
        return;
    m_appendQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_appendQueued = false;
        const QScrollBar* bar = m_list->verticalScrollBar();
        if (m_cardsMade < m_model->rowCount() && bar->value() >= bar->maximum() - bar->pageStep())
            appendCards();
    });
}
