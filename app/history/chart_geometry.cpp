/*
 * Turns transactions into a running balance and maps balances to widget coordinates.
 * buildChartPoints supplies the series; a ChartGeometry takes its balances, fixes the lowest value
 * and the range once, and derives points, grid lines and the tooltip box from them. Because point,
 * gridY and gridValue use the same linear scale, a balance equal to a grid label lies exactly on
 * that line. y grows downwards, so heights are subtracted from the plot's bottom.
 */
#include "app/history/chart_geometry.h"

#include "app/history/history_records.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace history {

namespace {

QString twoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QList<BalancePoint> buildChartPoints(const QList<Transaction>& records, const QString& address) {
    const auto signedAmount = [&address](const Transaction& record) {
        const double amount = record.amount;
        return addsToBalance(record, address) ? amount : -amount;
    };
    // Each timestamp is parsed once. Records that cannot be placed in time count first, in delivered
    // order (the old side, as sortedByTime keeps them), and add no point.
    struct Dated {
        qint64 instant;
        qsizetype index;
        QDateTime time;
    };
    std::vector<Dated> dated;
    dated.reserve(static_cast<std::size_t>(records.size()));
    double balance = 0.0;
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (const auto time = parseInstant(records.at(i).timestamp))
            dated.push_back({time->toMSecsSinceEpoch(), i, *time});
        else
            balance += signedAmount(records.at(i));
    }
    // Stable, so records with the same instant keep their delivered order and the line does not
    // change between runs.
    std::stable_sort(dated.begin(), dated.end(),
                     [](const Dated& a, const Dated& b) { return a.instant < b.instant; });
    QList<BalancePoint> points;
    points.reserve(static_cast<qsizetype>(dated.size()));
    for (const Dated& record : dated) {
        balance += signedAmount(records.at(record.index));
        points.append(BalancePoint{record.time, balance});
    }
    return points;
}

QString tooltipTime(const QDateTime& time) {
    const QDateTime local = time.toLocalTime();
    return dateLabel(local) + QLatin1Char(' ') + twoDigits(local.time().hour()) + QLatin1Char(':') +
           twoDigits(local.time().minute());
}

QString dateLabel(const QDateTime& time) {
    const QDate date = time.toLocalTime().date();
    return twoDigits(date.day()) + QLatin1Char('.') + twoDigits(date.month());
}

ChartGeometry::ChartGeometry(QSizeF size, const QList<double>& balances)
    : m_size(size)
    , m_balances(balances) {
    if (m_balances.isEmpty())
        return;
    // Safe to dereference only because the empty case has returned; an empty chart keeps the
    // defaults 0 and 1.
    const auto [low, high] = std::minmax_element(m_balances.cbegin(), m_balances.cend());
    m_min = *low;
    m_range = *high - *low;
    // All balances equal: the line lies on the bottom and the labels step by a quarter.
    if (m_range == 0)
        m_range = 1;
}

QPointF ChartGeometry::point(int index) const {
    const int n = count();
    // A single point is centred, which also avoids dividing by n - 1 = 0.
    const double x = n > 1 ? kLeft + index * plotWidth() / (n - 1) : kLeft + plotWidth() / 2;
    const double y = plotBottom() - (m_balances.at(index) - m_min) / m_range * plotHeight();
    return {x, y};
}

double ChartGeometry::gridY(int k) const {
    return plotBottom() - (k / 4.0) * plotHeight();
}

double ChartGeometry::gridValue(int k) const {
    return m_min + (k / 4.0) * m_range;
}

QList<int> ChartGeometry::dateLabelIndices(int count) {
    if (count <= 2) {
        QList<int> all;
        for (int i = 0; i < count; ++i)
            all.append(i);
        return all;
    }
    // Five points give 0, 2 and 4; four give 0, 2 and 3.
    return {0, count / 2, count - 1};
}

std::optional<int> ChartGeometry::tapIndex(double x, double width, int count) {
    const double plot = width - kLeft - kRight;
    if (count < 2 || plot <= 0)
        return std::nullopt;
    const double step = plot / (count - 1);
    // std::round rounds halves away from zero.
    const double nearest = std::round((x - kLeft) / step);
    // Clamped while still a double, so a press far outside the chart cannot overflow the int. With
    // width 272 and 5 points the step is 50: x = 130 gives 1.48 and selects 1, x = 131 gives 1.5
    // and selects 2.
    return static_cast<int>(std::clamp(nearest, 0.0, static_cast<double>(count - 1)));
}

std::optional<QRectF> ChartGeometry::tooltipBox(int index, double textWidth) const {
    const double w = textWidth + 2 * kTooltipPadding;
    // This test also ensures width() - w and height() - kTooltipHeight are not negative below.
    if (w > width() || kTooltipHeight > height())
        return std::nullopt;
    const QPointF p = point(index);

    const double lowest = kLeft;
    const double highest = plotRight() - w;
    // std::clamp needs its lower bound to be no greater than the upper, hence the second range for
    // a plot narrower than the box.
    const double left = lowest <= highest ? std::clamp(p.x() - w / 2, lowest, highest)
                                          : std::clamp(p.x() - w / 2, 0.0, width() - w);

    double top = p.y() - kTooltipAbove;
    // A point at y = 62 puts the top at 16 and stays; y = 61 gives 15, so the box flips to 71.
    // Either way 10 units separate box and point.
    if (top < kTop)
        top = p.y() + kTooltipBelow;
    // Only a very low chart flips the box past its bottom edge; keep it inside then.
    if (top + kTooltipHeight > height())
        top = height() - kTooltipHeight;
    return QRectF(left, top, w, kTooltipHeight);
}

} // namespace history
