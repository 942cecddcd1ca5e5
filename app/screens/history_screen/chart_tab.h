#pragma once

#include "app/history/chart_geometry.h"

#include <QWidget>

class QLabel;
class QStackedLayout;

namespace history {

class BalanceChart;

// The chart tab: the current balance, the title, the chart and its legend; or a note when there
// is nothing to draw.
class ChartTab : public QWidget {
    Q_OBJECT
public:
    explicit ChartTab(QWidget* parent = nullptr);

    void setPoints(const QList<BalancePoint>& points);
    // As when the chart is created anew: nothing selected.
    void clearSelection();

    BalanceChart* chart() const { return m_chart; }

private:
    QStackedLayout* m_stack;
    QWidget* m_empty;
    QWidget* m_content;
    QLabel* m_balance;
    QLabel* m_legend;
    BalanceChart* m_chart;
};

} // namespace history
