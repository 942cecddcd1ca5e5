/*
 * Switches between a note for missing data and a page with the latest balance, the chart and a
 * legend. setPoints() drives it all: it hands the points to the chart, then picks the page and
 * fills both labels from the same list.
 */
#include "app/screens/history/chart_tab.h"

#include "app/screens/history/chart_view.h"
#include "app/services/wallet_service.h"
#include "app/ui/card.h"
#include "app/ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace history {

namespace {

QLabel* styledLabel(const QString& text, const QFont& font, const QString& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    // The transparent background lets the colour of the card or page behind show through.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color));
    return label;
}

} // namespace

// The chart is created as a child of m_content, so m_content has to be declared before m_chart:
// members are initialised in the order of their declaration.
ChartTab::ChartTab(QWidget* parent)
    : QWidget(parent)
    , m_stack(new QStackedLayout(this))
    , m_empty(new QWidget(this))
    , m_content(new QWidget(this))
    , m_chart(new BalanceChart(m_content)) {
    auto* emptyLayout = new QVBoxLayout(m_empty);
    QLabel* note = styledLabel(QStringLiteral("Недостаточно данных для графика"), ui::textFont(14),
                               QStringLiteral("#888888"), m_empty);
    note->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(note);

    auto* layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);

    auto* card = new ui::Card(m_content, QColor(0x1A, 0x1A, 0x1A), QColor(0x2A, 0x2A, 0x2A), 1, ui::kRadius);
    auto* cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(16, 14, 16, 14);
    cardRow->addWidget(
        styledLabel(QStringLiteral("Текущий баланс"), ui::textFont(14), QStringLiteral("#888888"), card));
    cardRow->addStretch(1);
    // Starts empty, like the legend text below; setPoints() fills both.
    m_balance = styledLabel({}, ui::textFont(16, QFont::Bold), QStringLiteral("#D4AF37"), card);
    cardRow->addWidget(m_balance);
    layout->addWidget(card);

    layout->addWidget(styledLabel(QStringLiteral("Баланс по времени"), ui::textFont(14, QFont::DemiBold),
                                  QStringLiteral("#FFFFFF"), m_content));
    layout->addWidget(m_chart, 1);

    auto* legend = new QHBoxLayout;
    legend->setSpacing(6);
    legend->addStretch(1);
    auto* dot = new QLabel(m_content);
    dot->setFixedSize(8, 8);
    // A radius of 4 is half the side of 8, which makes the square a circle.
    dot->setStyleSheet(QStringLiteral("background: #D4AF37; border-radius: 4px;"));
    legend->addWidget(dot, 0, Qt::AlignVCenter);
    m_legend = styledLabel({}, ui::textFont(12), QStringLiteral("#888888"), m_content);
    legend->addWidget(m_legend);
    legend->addStretch(1);
    layout->addLayout(legend);

    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_content);
    // Comes after both pages are in the stack, since only a page already added can be made
    // current. Until points arrive the note is shown.
    setPoints({});
}

void ChartTab::setPoints(const QList<BalancePoint>& points) {
    // Done before the test for an empty list, so the chart does not keep old points behind the
    // note.
    m_chart->setPoints(points);
    if (points.isEmpty()) {
        m_stack->setCurrentWidget(m_empty);
        return;
    }
    // The return above matters here: last() must not be called on an empty list. The points are
    // expected oldest first, as buildChartPoints() makes them, so the last one holds the current
    // balance.
    m_balance->setText(WalletService::formatBalance(points.last().balance) + QStringLiteral(" VRNT"));
    m_legend->setText(QStringLiteral("Транзакций: ") + QString::number(points.size()));
    m_stack->setCurrentWidget(m_content);
}

void ChartTab::clearSelection() {
    // Drops the selection only; the points and the page shown stay.
    m_chart->setSelectedIndex(std::nullopt);
}

} // namespace history
