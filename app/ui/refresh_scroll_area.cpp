/*
 * Turns a pull or an upward wheel turn at the top of the content into refreshRequested(). Mouse
 * events on the viewport come in through the event filter and go to handlePointer(), wheel events
 * through wheelEvent(), and both end in trigger(). The request does not show the indicator:
 * whoever does the refresh calls setRefreshing(true) and later setRefreshing(false).
 */
#include "app/ui/refresh_scroll_area.h"

#include "app/ui/progress_circle.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace ui {

RefreshScrollArea::RefreshScrollArea(QWidget* parent)
    : QScrollArea(parent)
    , m_indicator(new ProgressCircle(28, 2.5, colors::accent, this)) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A container, not a control: Tab goes to the controls inside, and the area scrolls to the
    // one that takes the focus. An area of display-only content opts back in with a name.
    setFocusPolicy(Qt::NoFocus);
    m_indicator->hide();
    viewport()->installEventFilter(this);
}

void RefreshScrollArea::setRefreshing(bool refreshing) {
    m_refreshing = refreshing;
    m_indicator->setVisible(refreshing);
    // The indicator is a child of the area, not of the content, so it does not scroll and has to
    // be kept on top.
    m_indicator->raise();
}

// Clearing both gestures first means one long drag asks only once, and the wheel must build up
// afresh.
void RefreshScrollArea::trigger() {
    m_wheelAccum = 0;
    m_dragging = false;
    Q_EMIT refreshRequested();
}

bool RefreshScrollArea::handlePointer(QEvent* event, const QPointF& globalPos) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_dragging = verticalScrollBar()->value() == verticalScrollBar()->minimum();
        m_pressPos = globalPos;
        break;
    case QEvent::MouseMove:
        // A press at y = 100 triggers at 181, not at 180.
        if (m_dragging && globalPos.y() - m_pressPos.y() > kPullThreshold) {
            trigger();
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        m_dragging = false;
        break;
    default:
        break;
    }
    return false;
}

bool RefreshScrollArea::eventFilter(QObject* watched, QEvent* event) {
    // Presses land on the content's children first; watch them through the viewport's children too.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove ||
        event->type() == QEvent::MouseButtonRelease) {
        if (auto* mouse = static_cast<QMouseEvent*>(event);
            mouse->buttons() & Qt::LeftButton || event->type() != QEvent::MouseMove)
            handlePointer(event, mouse->globalPosition());
    }
    return QScrollArea::eventFilter(watched, event);
}

bool RefreshScrollArea::viewportEvent(QEvent* event) {
    return QScrollArea::viewportEvent(event);
}

void RefreshScrollArea::wheelEvent(QWheelEvent* event) {
    const bool atTop = verticalScrollBar()->value() == verticalScrollBar()->minimum();
    if (atTop && event->angleDelta().y() > 0) {
        // Small steps add up: two of 120 reach the threshold of 240. Turning down or leaving the
        // top starts again from 0.
        m_wheelAccum += event->angleDelta().y();
        if (m_wheelAccum >= kWheelThreshold)
            trigger();
        event->accept();
        return;
    }
    m_wheelAccum = 0;
    QScrollArea::wheelEvent(event);
}

void RefreshScrollArea::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    m_indicator->move((width() - m_indicator->width()) / 2, 8);
}

} // namespace ui
