/*
 * Paints a rounded button surface whose size comes from the layout placed in it, and shows the
 * pressed and focused states itself.
 */
#include "app/ui/clickable_row.h"

#include "app/ui/theme.h"

#include <QLayout>
#include <QPainter>

namespace ui {

ClickableRow::ClickableRow(const QString& accessibleName, const QColor& background, int radius,
                           QWidget* parent, const QColor& border)
    : QAbstractButton(parent)
    , m_background(background)
    , m_border(border)
    , m_radius(radius) {
    setAccessibleName(accessibleName);
    setToolTip(accessibleName);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void ClickableRow::makeChildrenTransparent() {
    // Reaches nested children too, but only those that exist at the time of the call.
    for (QWidget* child : findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize ClickableRow::sizeHint() const {
    // The fixed size serves a row that has no layout yet.
    return layout() ? layout()->sizeHint() : QSize(100, 32);
}

QSize ClickableRow::minimumSizeHint() const {
    return layout() ? layout()->minimumSize() : QSize(40, 32);
}

void ClickableRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = isDown() ? m_background.lighter(130) : m_background;
    // Focus replaces the border colour, so even a row with a transparent border shows it.
    const QColor edge = hasFocus() ? ui::colors::accent : m_border;
    painter.setPen(edge.alpha() > 0 ? QPen(edge, 1) : QPen(Qt::NoPen));
    painter.setBrush(fill);
    // The half-pixel inset keeps the one-pixel outline inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
}

} // namespace ui
