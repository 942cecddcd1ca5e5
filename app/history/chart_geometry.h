#pragma once

#include "app/services/node_records.h"

#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

// The balance chart's data and plot geometry. The painter draws from these numbers and the tests
// check them, so what is drawn and what is tested cannot drift apart.
namespace history {

struct BalancePoint {
    QDateTime time; // the instant as the record gives it; labels show it in local time
    double balance = 0;
    bool operator==(const BalancePoint&) const = default;
};

// The running balance of the address over all records, oldest first, starting at 0. A record
// whose timestamp does not parse adds no point, but its amount is part of the running balance.
QList<BalancePoint> buildChartPoints(const QList<Transaction>& records, const QString& address);

// "05.03 09:07": the tooltip's time line, in local time.
QString tooltipTime(const QDateTime& time);
// "05.03": a date label under the plot, in local time.
QString dateLabel(const QDateTime& time);

class ChartGeometry {
public:
    static constexpr double kLeft = 56; // room for the balance labels
    static constexpr double kRight = 16;
    static constexpr double kTop = 16;
    static constexpr double kBottom = 40; // room for the date labels
    static constexpr int kGridLines = 5;
    static constexpr double kTooltipHeight = 36;
    static constexpr double kTooltipPadding = 8; // left of the texts; the box is 2 × this wider
    static constexpr double kTooltipAbove = 46;  // box top above the point
    static constexpr double kTooltipBelow = 10;  // box top below the point when it flips

    ChartGeometry(QSizeF size, const QList<double>& balances);

    double width() const { return m_size.width(); }
    double height() const { return m_size.height(); }
    double plotWidth() const { return width() - kLeft - kRight; }
    double plotHeight() const { return height() - kTop - kBottom; }
    double plotBottom() const { return height() - kBottom; }
    double plotRight() const { return width() - kRight; }
    double minimum() const { return m_min; }
    double range() const { return m_range; }
    int count() const { return static_cast<int>(m_balances.size()); }

    // A chart too small for its margins (width 72 or less, height 56 or less) has no plot; then
    // nothing is drawn and no point can be selected.
    bool hasPlot() const { return plotWidth() > 0 && plotHeight() > 0; }

    QPointF point(int index) const;
    // Grid line k = 0..4, from the bottom line up, and the balance its label reads.
    double gridY(int k) const;
    double gridValue(int k) const;

    // The points that get a date label: 0, n/2 and n-1 when there are more than two; else all.
    static QList<int> dateLabelIndices(int count);

    // The point a press or drag at x selects in a chart of the given width: the nearest one,
    // limited to the first and last. None with fewer than two points or without a plot.
    static std::optional<int> tapIndex(double x, double width, int count);

    // The tooltip box of the point for texts as wide as textWidth. Centred over the point within
    // the plot's horizontal range and above it, or below it when it would cross the plot's top.
    // When the plot is narrower than the box, the box is kept inside the widget instead; when the
    // widget is narrower or lower than the box, there is no box.
    std::optional<QRectF> tooltipBox(int index, double textWidth) const;

private:
    QSizeF m_size;
    QList<double> m_balances;
    double m_min = 0;
    double m_range = 1;
};

} // namespace history
