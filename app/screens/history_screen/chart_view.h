#pragma once

#include "app/history/chart_geometry.h"

#include <QImage>
#include <QList>
#include <QWidget>

#include <optional>

class QPainter;

namespace history {

// Draws the balance chart: grid with balance labels, gradient area, line, points, the selected
// point with its tooltip, date labels. Geometry comes from ChartGeometry.
class ChartPainter {
public:
    ChartPainter(const QList<BalancePoint>& points, std::optional<int> selected);

    // What paint draws, bottom to top: the grid with its balance labels; the series (area, line,
    // point markers), which needs no font and may be drawn on any thread; the marks (selection with
    // its tooltip, date labels).
    enum Layer { Grid = 0x1, Series = 0x2, Marks = 0x4, AllLayers = Grid | Series | Marks };

    void paint(QPainter& painter, QSizeF size, int layers = AllLayers) const;
    // The series alone on a transparent image of the given size and device pixel ratio.
    static QImage seriesImage(const QList<BalancePoint>& points, QSize size, qreal dpr);

    // The tooltip's two lines for a point: "1 234.50 VRNT" and "05.03 09:07".
    static QString tooltipBalance(const BalancePoint& point);
    // The width of the wider of the two lines, which the box is sized by.
    static double tooltipTextWidth(const BalancePoint& point);

private:
    void paintGrid(QPainter& painter, const ChartGeometry& geometry) const;
    void paintSeries(QPainter& painter, const ChartGeometry& geometry) const;
    void paintMarks(QPainter& painter, const ChartGeometry& geometry) const;

    const QList<BalancePoint>& m_points;
    std::optional<int> m_selected;
};

// The chart with its selection: a press selects the nearest point, a drag moves the selection
// along, and the end of a drag clears it. It repaints only when its points or its selection change.
//
// A long series (thousands of antialiased segments and markers) would keep the UI thread for
// several frames at each paint: beyond kInlinePoints it is drawn once per size on the thread pool
// and kept as an image, which each paint puts between the grid and the marks. Until the image is
// back the chart shows its grid and labels, or after a resize the last image stretched to fit.
class BalanceChart : public QWidget {
    Q_OBJECT
public:
    static constexpr qsizetype kInlinePoints = 300;

    explicit BalanceChart(QWidget* parent = nullptr);

    // Return whether anything changed (and a repaint was asked for). New points clear the
    // selection, which may not exist in them.
    bool setPoints(const QList<BalancePoint>& points);
    bool setSelectedIndex(std::optional<int> index);
    const QList<BalancePoint>& points() const { return m_points; }
    std::optional<int> selectedIndex() const { return m_selected; }

    // Selects the point nearest to a position in the chart of the given width.
    void onTap(QPointF position, double width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Which image the series is drawn into: the points (by their generation), the size, the ratio.
    struct SeriesKey {
        quint64 generation = 0;
        QSize size;
        qreal dpr = 1;
        bool operator==(const SeriesKey&) const = default;
    };

    void updateDescription();
    bool drawsSeriesAside() const { return m_points.size() > kInlinePoints; }
    SeriesKey currentSeriesKey() const;
    // Starts drawing the series for the current key unless it is drawn or being drawn.
    void requestSeries();

    QList<BalancePoint> m_points;
    quint64 m_pointsGeneration = 0;
    QImage m_series;
    SeriesKey m_seriesKey;
    std::optional<SeriesKey> m_pendingSeries;
    std::optional<int> m_selected;
    QPointF m_pressPos;
    bool m_pressed = false;
    bool m_dragging = false;
};

} // namespace history
