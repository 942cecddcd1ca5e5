/*
 * Switches between a note for an empty history and a page with the current balance, the chart and
 * a count of its points. The constructor builds both pages once; afterwards setPoints() only
 * changes texts and picks the page. Selection and drawing are left to the chart, to which the
 * points are passed on.
 */
#include "app/screens/history_screen/chart_tab.h"

#include "app/screens/history_screen/chart_view.h"
#include "app/services/wallet_service.h"
#include "app/ui/card.h"
#include "app/ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace history {

namespace {} // namespace

// The chart takes m_content as its parent, so m_content has to stay declared before m_chart in the
// class: members are initialised in declaration order.
ChartTab::ChartTab(QWidget* parent)
    : QWidget(parent)
    , m_stack(new QStackedLayout(this))
    , m_empty(new QWidget(this))
    , m_content(new QWidget(this))
    , m_chart(new BalanceChart(m_content)) {
    auto* emptyLayout = new QVBoxLayout(m_empty);
    QLabel* note = ui::label(QStringLiteral("Недостаточно данных для графика"), ui::TextRole::Muted,
                             ui::textFont(ui::type::base), m_empty);
    note->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(note);

    auto* layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);

    auto* card = new ui::Card(m_content, ui::colors::surface, ui::colors::border, 1, ui::kRadius);
    auto* cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(16, 14, 16, 14);
    cardRow->addWidget(
        ui::label(QStringLiteral("Текущий баланс"), ui::TextRole::Muted, ui::textFont(ui::type::base), card));
    cardRow->addStretch(1);
    m_balance = ui::label({}, ui::TextRole::Amount, ui::textFont(ui::type::heading, QFont::Bold), card);
    cardRow->addWidget(m_balance);
    layout->addWidget(card);

    layout->addWidget(ui::label(QStringLiteral("Баланс по времени"), ui::TextRole::Body,
                                ui::textFont(ui::type::base, QFont::DemiBold), m_content));
    layout->addWidget(m_chart, 1);

    auto* legend = new QHBoxLayout;
    legend->setSpacing(6);
    legend->addStretch(1);
    auto* dot = new QLabel(m_content);
    dot->setFixedSize(8, 8);
    ui::setRole(dot, QStringLiteral("legendDot"));
    legend->addWidget(dot, 0, Qt::AlignVCenter);
    m_legend = ui::label({}, ui::TextRole::Muted, ui::textFont(ui::type::small), m_content);
    legend->addWidget(m_legend);
    legend->addStretch(1);
    layout->addLayout(legend);

    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_content);
    // Comes last because setPoints() picks a page, and a page can be picked only once it is in the
    // stack.
    setPoints({});
}

void ChartTab::setPoints(const QList<BalancePoint>& points) {
    // Done before the empty check, so that an empty list also clears the points and the selection
    // the chart held.
    m_chart->setPoints(points);
    if (points.isEmpty()) {
        m_stack->setCurrentWidget(m_empty);
        return;
    }
    // The last running balance counts as the current one, which relies on the points being ordered
    // from oldest to newest.
    m_balance->setText(WalletService::formatBalance(points.last().balance) + QStringLiteral(" VRNT"));
    m_legend->setText(QStringLiteral("Транзакций: ") + QString::number(points.size()));
    m_stack->setCurrentWidget(m_content);
}

void ChartTab::clearSelection() {
    m_chart->setSelectedIndex(std::nullopt);
}

} // namespace history
