#pragma once

#include <QScrollArea>

namespace ui {

class ProgressCircle;

// A vertical scroll area that asks for a refresh when its content is pulled down at the top:
// a mouse (or touch) drag downwards past a threshold, or the wheel turned up while already at the top.
class RefreshScrollArea : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kPullThreshold = 80;
    static constexpr int kWheelThreshold = 240; // two wheel notches

    explicit RefreshScrollArea(QWidget* parent = nullptr);

    void setRefreshing(bool refreshing);
    bool isRefreshing() const { return m_refreshing; }

Q_SIGNALS:
    void refreshRequested();

protected:
    bool viewportEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void trigger();
    bool handlePointer(QEvent* event, const QPointF& globalPos);

    ProgressCircle* m_indicator;
    bool m_refreshing = false;
    bool m_dragging = false;
    QPointF m_pressPos;
    int m_wheelAccum = 0;
};

} // namespace ui
