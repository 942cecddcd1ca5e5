/*
 * Turns records into a running balance and maps balances to positions in a chart of a given size,
 * without drawing anything. A ChartGeometry fixes the minimum and the range of its balances once,
 * and points and grid share them, so lines and labels agree. The static functions work from a
 * count and a width alone.
 */
#include "app/screens/history/chart_geometry.h"

#include "app/screens/history/history_records.h"

#include <algorithm>
#include <cmath>

namespace history {

namespace {

QString twoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QList<BalancePoint> buildChartPoints(const QList<QJsonObject>& records, const QString& address) {
    QList<BalancePoint> points;
    double balance = 0.0;
    for (const QJsonObject& record : sortedByTime(records, TimeOrder::OldestFirst)) {
        const double amount = recordAmount(record);
        // The balance moves even when the record has no readable time; only the point is left out.
        // For +100, then -30 without a time, then +5, the points are 100 and 75.
        balance += addsToBalance(record, address) ? amount : -amount;
        if (const auto time = parseTimestamp(recordTimestamp(record)))
            points.append(BalancePoint{*time, balance});
    }
    return points;
}

QString tooltipTime(const QDateTime& time) {
    return dateLabel(time) + QLatin1Char(' ') + twoDigits(time.time().hour()) + QLatin1Char(':') +
           twoDigits(time.time().minute());
}

QString dateLabel(const QDateTime& time) {
    return twoDigits(time.date().day()) + QLatin1Char('.') + twoDigits(time.date().month());
}

ChartGeometry::ChartGeometry(QSizeF size, const QList<double>& balances)
    : m_size(size)
    , m_balances(balances) {
    if (m_balances.isEmpty())
        return;
    const auto [low, high] = std::minmax_element(m_balances.cbegin(), m_balances.cend());
    m_min = *low;
    m_range = *high - *low;
    // All balances equal: the line lies on the bottom and the labels step by a quarter.
    if (m_range == 0)
        m_range = 1;
}

QPointF ChartGeometry::point(int index) const {
    const int n = count();
    // A single point sits in the middle, which also avoids dividing by n - 1 = 0.
    const double x = n > 1 ? kLeft + index * plotWidth() / (n - 1) : kLeft + plotWidth() / 2;
    // Screen y grows downwards, hence the subtraction. With balances from 100 to 300, a balance of
    // 150 lies a quarter of the plot height above the bottom.
    const double y = plotBottom() - (m_balances.at(index) - m_min) / m_range * plotHeight();
    return {x, y};
}

double ChartGeometry::gridY(int k) const {
    return plotBottom() - (k / 4.0) * plotHeight();
}

double ChartGeometry::gridValue(int k) const {
    // Uses the same fraction as gridY(), so a label fits its line: from 100 to 300, k = 1 gives
    // 150.
    return m_min + (k / 4.0) * m_range;
}

QList<int> ChartGeometry::dateLabelIndices(int count) {
    if (count <= 2) {
        QList<int> all;
        for (int i = 0; i < count; ++i)
            all.append(i);
        return all;
    }
    // First, middle and last, distinct from three points on: 7 points give 0, 3 and 6.
    return {0, count / 2, count - 1};
}

std::optional<int> ChartGeometry::tapIndex(double x, double width, int count) {
    const double plot = width - kLeft - kRight;
    if (count < 2 || plot <= 0)
        return std::nullopt;
    // The check above rules out a zero divisor. With 5 points on a plot of 400 the step is 100,
    // and a tap 260 past the left edge gives 2.6, so index 3.
    const double step = plot / (count - 1);
    // std::round rounds halves away from zero.
    const double nearest = std::round((x - kLeft) / step);
    // Clamped before the cast, so a position far outside selects an end point and cannot overflow
    // the int.
    return static_cast<int>(std::clamp(nearest, 0.0, static_cast<double>(count - 1)));
}

std::optional<QRectF> ChartGeometry::tooltipBox(int index, double textWidth) const {
    const double w = textWidth + 2 * kTooltipPadding;
    if (w > width() || kTooltipHeight > height())
        return std::nullopt;
    const QPointF p = point(index);

    const double lowest = kLeft;
    const double highest = plotRight() - w;
    // std::clamp needs its lower bound not above the upper one. When the box is wider than the
    // plot it may use the full width, where width() - w is not negative thanks to the first check.
    const double left = lowest <= highest ? std::clamp(p.x() - w / 2, lowest, highest)
                                          : std::clamp(p.x() - w / 2, 0.0, width() - w);

    double top = p.y() - kTooltipAbove;
    if (top < kTop)
        top = p.y() + kTooltipBelow;
    // Only a very low chart flips the box past its bottom edge; keep it inside then.
    if (top + kTooltipHeight > height())
        top = height() - kTooltipHeight;
    return QRectF(left, top, w, kTooltipHeight);
}

} // namespace history
