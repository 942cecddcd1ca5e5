#pragma once

#include "app/screens/history/chart_geometry.h"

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

    void paint(QPainter& painter, QSizeF size) const;

    // The tooltip's two lines for a point: "1 234.50 VRNT" and "05.03 09:07".
    static QString tooltipBalance(const BalancePoint& point);
    // The width of the wider of the two lines, which the box is sized by.
    static double tooltipTextWidth(const BalancePoint& point);

private:
    const QList<BalancePoint>& m_points;
    std::optional<int> m_selected;
};

// The chart with its selection: a press selects the nearest point, a drag moves the selection
// along, and the end of a drag clears it. It repaints only when its points or its selection change.
class BalanceChart : public QWidget {
    Q_OBJECT
public:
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

private:
    void updateDescription();

    QList<BalancePoint> m_points;
    std::optional<int> m_selected;
    QPointF m_pressPos;
    bool m_pressed = false;
    bool m_dragging = false;
};

} // namespace history
