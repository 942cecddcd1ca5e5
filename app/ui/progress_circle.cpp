/*
 * Draws a three-quarter arc that turns once a second for as long as the widget is shown. The
 * animation writes m_angle and asks for a repaint, and paintEvent() draws from that angle. The
 * show and hide events start and stop it, so a hidden circle uses no timer.
 */
#include "app/ui/progress_circle.h"

#include <QPainter>
#include <QVariantAnimation>

namespace ui {

ProgressCircle::ProgressCircle(int diameter, qreal lineWidth, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_diameter(diameter)
    , m_lineWidth(lineWidth)
    , m_color(color)
    , m_spin(new QVariantAnimation(this)) {
    setFixedSize(diameter, diameter);
    setAccessibleName(QStringLiteral("Загрузка"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spin->setStartValue(0);
    m_spin->setEndValue(360);
    m_spin->setDuration(1000);
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_angle = value.toInt();
        update();
    });
}

QSize ProgressCircle::sizeHint() const {
    return {m_diameter, m_diameter};
}

void ProgressCircle::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_spin->start();
}

void ProgressCircle::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_spin->stop();
}

void ProgressCircle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color, m_lineWidth);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Half the pen lies outside the arc's path, so a width of 3 gives an inset of 2.5.
    const qreal inset = m_lineWidth / 2 + 1;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // drawArc() counts sixteenths of a degree counter-clockwise; the minus sign makes the arc turn
    // clockwise.
    painter.drawArc(box, -m_angle * 16, 270 * 16);
}

} // namespace ui
