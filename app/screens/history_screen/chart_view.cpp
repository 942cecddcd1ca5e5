/*
 * Draws the balance as a line chart in three layers, grid, series and marks, and lets a press or
 * drag pick a point. ChartPainter works from a list of points and a size, so the same code paints
 * on the widget and into an image. The cost of the series grows with the number of points, so
 * BalanceChart can have that layer drawn on a work pool and paint only the grid and the marks
 * itself. Point generation, size and pixel ratio form the key that tells whether an image is still
 * the one wanted.
 */
#include "app/screens/history_screen/chart_view.h"

#include "app/platform/work_pool.h"
#include "app/services/wallet_service.h"
#include "app/ui/theme.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetricsF>
#include <QFutureWatcher>
#include <QImage>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace history {

namespace {

const QColor& kGold = ui::colors::accent;
const QColor& kGrid = ui::colors::border;
const QColor& kLabel = ui::colors::textDim;
const QColor& kDark = ui::colors::background;
const QColor& kTooltipFill = ui::colors::surface;
const QColor& kTooltipTime = ui::colors::textMuted;

QColor withOpacity(QColor color, qreal opacity) {
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

QFont balanceFont() {
    return ui::textFont(ui::type::small, QFont::Bold);
}

QFont timeFont() {
    return ui::textFont(ui::type::micro);
}

// Leaves the painter without a pen and with this brush, so callers set a pen again before they
// outline a shape or draw text.
void fillCircle(QPainter& painter, QPointF centre, qreal radius, const QColor& color) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(centre, radius, radius);
}

// The point marker (a dark disc of radius 4 under a gold one of radius 3), drawn once for each
// quarter-pixel offset and stamped at every point: a long history has thousands of points, and as
// many pairs of antialiased circles would keep the UI thread for several frames.
class MarkerStamps {
public:
    // The pad is the distance in device pixels from the image's edge to the pixel holding the
    // centre. At a ratio of 2 it is ceil(8) + 1 = 9 and the image is 19 pixels wide; the spare
    // pixel leaves room for the centre's offset of up to 3/4 and the soft edge.
    explicit MarkerStamps(qreal dpr)
        : m_dpr(dpr)
        , m_pad(static_cast<int>(std::ceil(4 * dpr)) + 1) {
        const int size = 2 * m_pad + 1;
        // The column offset is phase % 4 and the row offset phase / 4, the order in which draw()
        // looks the images up.
        for (int phase = 0; phase < kPhases * kPhases; ++phase) {
            QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter stamp(&image);
            stamp.setRenderHint(QPainter::Antialiasing);
            const QPointF centre(m_pad + double(phase % kPhases) / kPhases,
                                 m_pad + double(phase / kPhases) / kPhases);
            fillCircle(stamp, centre, 4 * dpr, kDark);
            fillCircle(stamp, centre, 3 * dpr, kGold);
            stamp.end();
            // Set only after painting: the circles above are measured in device pixels, and a
            // ratio set earlier would make the painter scale them a second time.
            image.setDevicePixelRatio(dpr);
            m_images.append(image);
        }
    }

    void draw(QPainter& painter, QPointF centre) const {
        // Splits a coordinate into a whole device pixel and the nearest quarter. At a ratio of 1,
        // 10.3 gives pixel 10 and phase 1, while 10.9 rounds up to phase 4, which is phase 0 of
        // pixel 11. Using floor rather than a cast keeps the fraction from going negative left of
        // zero.
        const auto place = [this](double logical, int& pixel) {
            const double device = logical * m_dpr;
            pixel = static_cast<int>(std::floor(device));
            int phase = static_cast<int>(std::lround((device - pixel) * kPhases));
            if (phase == kPhases) {
                phase = 0;
                ++pixel;
            }
            return phase;
        };
        int x = 0;
        int y = 0;
        const int phaseX = place(centre.x(), x);
        const int phaseY = place(centre.y(), y);
        // Stepping back by the pad puts the stamp's centre pixel on the target. The division
        // returns to logical units, so the image lands on whole device pixels and is not
        // resampled.
        painter.drawImage(QPointF((x - m_pad) / m_dpr, (y - m_pad) / m_dpr),
                          m_images.at(phaseY * kPhases + phaseX));
    }

private:
    static constexpr int kPhases = 4;
    qreal m_dpr;
    int m_pad;
    QList<QImage> m_images;
};

} // namespace

ChartPainter::ChartPainter(const QList<BalancePoint>& points, std::optional<int> selected)
    : m_points(points)
    , m_selected(selected) {}

QString ChartPainter::tooltipBalance(const BalancePoint& point) {
    return WalletService::formatBalance(point.balance) + QStringLiteral(" VRNT");
}

// The wider of the two tooltip lines, because one box has to hold both.
double ChartPainter::tooltipTextWidth(const BalancePoint& point) {
    return std::max(QFontMetricsF(balanceFont()).horizontalAdvance(tooltipBalance(point)),
                    QFontMetricsF(timeFont()).horizontalAdvance(tooltipTime(point.time)));
}

// Runs on a pool thread, so it uses only its arguments and paints into a QImage, which unlike a
// pixmap may be painted outside the UI thread. The ratio is set before the painter starts, which
// lets paint() work in the same logical units as on the widget.
QImage ChartPainter::seriesImage(const QList<BalancePoint>& points, QSize size, qreal dpr) {
    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    ChartPainter(points, std::nullopt).paint(painter, QSizeF(size), Series);
    painter.end();
    return image;
}

void ChartPainter::paint(QPainter& painter, QSizeF size, int layers) const {
    QList<double> balances;
    balances.reserve(m_points.size());
    for (const BalancePoint& p : m_points)
        balances.append(p.balance);
    // Built anew from the size and the balances on each call, so layers painted separately, even
    // into an image, line up as long as they get the same points and size.
    const ChartGeometry geometry(size, balances);
    const int n = geometry.count();
    // The layer methods rely on this check: they read point(0) and point(n - 1) without testing n.
    if (n == 0 || !geometry.hasPlot())
        return;

    painter.save();
    painter.setClipRect(QRectF(QPointF(0, 0), size));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The order is the stacking order: the line covers the grid, and the selection covers the
    // line. paintEvent() keeps it when it paints the layers one by one.
    if (layers & Grid)
        paintGrid(painter, geometry);
    if (layers & Series)
        paintSeries(painter, geometry);
    if (layers & Marks)
        paintMarks(painter, geometry);
    painter.restore();
}

void ChartPainter::paintGrid(QPainter& painter, const ChartGeometry& geometry) const {
    const QFont labelFont = ui::textFont(ui::type::micro);
    const QFontMetricsF labelMetrics(labelFont);

    // 1. Grid with balance labels.
    painter.setFont(labelFont);
    for (int k = 0; k < ChartGeometry::kGridLines; ++k) {
        const double y = geometry.gridY(k);
        painter.setPen(QPen(kGrid, 1));
        painter.drawLine(QPointF(ChartGeometry::kLeft, y), QPointF(geometry.plotRight(), y));
        const QString label = WalletService::formatBalance(geometry.gridValue(k));
        const double h = labelMetrics.height();
        painter.setPen(kLabel);
        painter.drawText(QRectF(0, y - h / 2, labelMetrics.horizontalAdvance(label) + 1, h),
                         Qt::AlignLeft | Qt::AlignVCenter, label);
    }
}

// Expects at least one point. With exactly one, the area has no width and the line no segment, so
// only the marker shows.
void ChartPainter::paintSeries(QPainter& painter, const ChartGeometry& geometry) const {
    const int n = geometry.count();
    const double bottom = geometry.plotBottom();

    // 2. Area under the line.
    QPainterPath area;
    // The outline starts and ends on the plot's bottom edge, so closing it runs along that edge
    // instead of cutting across from the last point to the first.
    area.moveTo(geometry.point(0).x(), bottom);
    for (int i = 0; i < n; ++i)
        area.lineTo(geometry.point(i));
    area.lineTo(geometry.point(n - 1).x(), bottom);
    area.closeSubpath();
    // Spans the whole plot height, not just the height of the curve: halfway down the opacity is
    // 0.175 wherever the line runs.
    QLinearGradient gradient(QPointF(0, ChartGeometry::kTop), QPointF(0, bottom));
    gradient.setColorAt(0, withOpacity(kGold, 0.35));
    gradient.setColorAt(1, withOpacity(kGold, 0.0));
    painter.fillPath(area, gradient);

    // 3. Line.
    QPainterPath line;
    line.moveTo(geometry.point(0));
    for (int i = 1; i < n; ++i)
        line.lineTo(geometry.point(i));
    painter.strokePath(line, QPen(kGold, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));

    // 4. Points. Stamps need a painter that only scales by the device pixel ratio.
    if (painter.worldTransform().isIdentity()) {
        const MarkerStamps stamps(painter.device()->devicePixelRatioF());
        for (int i = 0; i < n; ++i)
            stamps.draw(painter, geometry.point(i));
    } else {
        for (int i = 0; i < n; ++i) {
            fillCircle(painter, geometry.point(i), 4, kDark);
            fillCircle(painter, geometry.point(i), 3, kGold);
        }
    }
}

void ChartPainter::paintMarks(QPainter& painter, const ChartGeometry& geometry) const {
    const int n = geometry.count();
    const double bottom = geometry.plotBottom();
    const QFont labelFont = ui::textFont(ui::type::micro);
    const QFontMetricsF labelMetrics(labelFont);

    // 5. Selection.
    if (m_selected && *m_selected >= 0 && *m_selected < n) {
        const int s = *m_selected;
        const QPointF p = geometry.point(s);
        painter.setPen(QPen(withOpacity(kGold, 0.4), 1));
        painter.drawLine(QPointF(p.x(), ChartGeometry::kTop), QPointF(p.x(), bottom));
        fillCircle(painter, p, 6, kGold);
        fillCircle(painter, p, 3, kDark);

        const QString balanceText = tooltipBalance(m_points.at(s));
        const QString timeText = tooltipTime(m_points.at(s).time);
        const QFontMetricsF balanceMetrics(balanceFont());
        const QFontMetricsF timeMetrics(timeFont());
        const double textWidth = tooltipTextWidth(m_points.at(s));
        // Without a box the tooltip is left out, but the vertical line and the enlarged marker
        // stay.
        if (const std::optional<QRectF> box = geometry.tooltipBox(s, textWidth)) {
            painter.setPen(QPen(withOpacity(kGold, 0.4), 1));
            painter.setBrush(kTooltipFill);
            painter.drawRoundedRect(*box, 6, 6);
            const double x = box->left() + ChartGeometry::kTooltipPadding;
            // From the top of the box come a gap of 4, the balance, a gap of 2 and the time.
            // tooltipBox() is given only the text width, so when fonts or gaps change here, check
            // that its height still fits.
            const double firstTop = box->top() + 4;
            painter.setFont(balanceFont());
            painter.setPen(kGold);
            painter.drawText(QRectF(x, firstTop, textWidth + 1, balanceMetrics.height()),
                             Qt::AlignLeft | Qt::AlignTop, balanceText);
            painter.setFont(timeFont());
            painter.setPen(kTooltipTime);
            painter.drawText(
                QRectF(x, firstTop + balanceMetrics.height() + 2, textWidth + 1, timeMetrics.height()),
                Qt::AlignLeft | Qt::AlignTop, timeText);
        }
    }

    // 6. Date labels.
    painter.setFont(labelFont);
    painter.setPen(kLabel);
    for (int i : ChartGeometry::dateLabelIndices(n)) {
        const QString label = dateLabel(m_points.at(i).time);
        const double w = labelMetrics.horizontalAdvance(label) + 1;
        painter.drawText(QRectF(geometry.point(i).x() - w / 2, bottom + 8, w, labelMetrics.height()),
                         Qt::AlignHCenter | Qt::AlignTop, label);
    }
}

BalanceChart::BalanceChart(QWidget* parent)
    : QWidget(parent) {
    setAccessibleName(QStringLiteral("Баланс по времени"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setCursor(Qt::CrossCursor);
}

// The screen hands over its points on every render, so an equal list must leave the selection and
// the finished image alone. The result tells whether anything changed.
bool BalanceChart::setPoints(const QList<BalancePoint>& points) {
    if (points == m_points)
        return false;
    m_points = points;
    // Gives the new points a key of their own without comparing lists, so an image made for the
    // old points no longer matches.
    ++m_pointsGeneration;
    // An image of other points is never shown, not even for a moment.
    m_series = QImage();
    // Reset before updateDescription(), which reads the point at the selected index; an old index
    // could lie past the end of a shorter list.
    m_selected.reset();
    updateDescription();
    requestSeries();
    update();
    return true;
}

bool BalanceChart::setSelectedIndex(std::optional<int> index) {
    // An index out of range clears the selection: with 5 points, both -1 and 5 select nothing.
    // Other methods can therefore use m_selected without a range check.
    if (index && (*index < 0 || *index >= m_points.size()))
        index.reset();
    if (index == m_selected)
        return false;
    m_selected = index;
    updateDescription();
    update();
    return true;
}

// A position that yields no index leaves the current selection as it is.
void BalanceChart::onTap(QPointF position, double chartWidth) {
    if (const auto index =
            ChartGeometry::tapIndex(position.x(), chartWidth, static_cast<int>(m_points.size())))
        setSelectedIndex(*index);
}

void BalanceChart::updateDescription() {
    // Screen readers get what the tooltip shows.
    QString description;
    if (m_selected) {
        const BalancePoint& point = m_points.at(*m_selected);
        description = ChartPainter::tooltipBalance(point) + QStringLiteral(", ") + tooltipTime(point.time);
    }
    // Equal text sends no event, so a screen reader is not told the same thing again.
    if (description == accessibleDescription())
        return;
    setAccessibleDescription(description);
    QAccessibleEvent event(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}

QSize BalanceChart::sizeHint() const {
    return {360, 300};
}

QSize BalanceChart::minimumSizeHint() const {
    return {120, 120};
}

BalanceChart::SeriesKey BalanceChart::currentSeriesKey() const {
    return {m_pointsGeneration, size(), devicePixelRatioF()};
}

// Setting points, resizing and painting all call this freely: it starts work only when the current
// key is neither drawn already nor in the making.
void BalanceChart::requestSeries() {
    // Not before the layout has given the chart its size: an image of the initial size is wasted.
    if (!drawsSeriesAside() || !testAttribute(Qt::WA_Resized) || size().isEmpty())
        return;
    const SeriesKey key = currentSeriesKey();
    if ((!m_series.isNull() && m_seriesKey == key) || m_pendingSeries == key)
        return;
    // Recorded before the task starts, so the paint events that arrive while it runs do not start
    // the same work again.
    m_pendingSeries = key;
    // The task draws from its own copy of the points; the watcher goes with the chart, so an image
    // that comes back after it finds no one.
    auto* watcher = new QFutureWatcher<QImage>(this);
    // Connected before setFuture(), as a task that ends quickly could otherwise finish before
    // anyone listens.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, key] {
        watcher->deleteLater();
        if (m_pendingSeries != key)
            return; // a later request is out; its image is the one wanted
        m_pendingSeries.reset();
        m_series = watcher->result();
        m_seriesKey = key;
        // The repaint also calls requestSeries() again, so if the size or ratio has changed since
        // this request, the next image is asked for there.
        update();
    });
    watcher->setFuture(
        QtConcurrent::run(WorkPool::instance(), &ChartPainter::seriesImage, m_points, key.size, key.dpr));
}

void BalanceChart::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    requestSeries();
}

void BalanceChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const ChartPainter chart(m_points, m_selected);
    // Here all layers go straight onto the widget, and no image is involved.
    if (!drawsSeriesAside()) {
        chart.paint(painter, size());
        return;
    }
    chart.paint(painter, size(), ChartPainter::Grid);
    // Asked here as well because the pixel ratio can change without a resize, for instance when
    // the window moves to another screen.
    requestSeries();
    // After a resize the image still has its old size; drawing it into the full rectangle
    // stretches it until the new one arrives. With no image yet, only the grid and the marks show.
    if (!m_series.isNull())
        painter.drawImage(QRectF(rect()), m_series);
    chart.paint(painter, size(), ChartPainter::Marks);
}

void BalanceChart::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    m_dragging = false;
    m_pressPos = event->position();
    // Selects on the press itself, without waiting for the release.
    onTap(event->position(), width());
}

void BalanceChart::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressed)
        return QWidget::mouseMoveEvent(event);
    // Small movements do not count as a drag: with a start distance of 10, a press that wavers by
    // 3 pixels keeps its selection on release. Once set, the flag holds until the release, even if
    // the pointer returns to where it started.
    if (!m_dragging &&
        (event->position() - m_pressPos).manhattanLength() >= QApplication::startDragDistance())
        m_dragging = true;
    if (m_dragging)
        onTap(event->position(), width());
}

void BalanceChart::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing another button during a left press goes to the base class and does not end the
    // press.
    if (event->button() != Qt::LeftButton || !m_pressed)
        return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    // A plain press keeps its selection; only the end of a drag clears it.
    if (m_dragging)
        setSelectedIndex(std::nullopt);
    m_dragging = false;
}

} // namespace history
