/*
 * Draws the action tiles of the home screen by hand, lays out its label-and-value rows and formats
 * a percentage. A tile keeps its icon and a hover flag: enter and leave events flip the flag and
 * ask for a repaint, and the paint handler combines it with Qt's own pressed and focus state. A
 * row is made of two child labels instead, and its value lives only in the right-hand one, so
 * there is no second copy to keep in step.
 */
#include "app/screens/home_screen/home_parts.h"

#include "app/ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace home {

ActionButton::ActionButton(ui::Icon icon, const QString& label, QWidget* parent)
    : QAbstractButton(parent)
    , m_icon(icon) {
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize ActionButton::sizeHint() const {
    return {96, 84};
}

// The height equals that of sizeHint and the vertical policy is Fixed, so a narrow window squeezes
// only the width, down to 60.
QSize ActionButton::minimumSizeHint() const {
    return {60, 84};
}

void ActionButton::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ActionButton::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ActionButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 1-pixel pen is centred on the outline, so without this half-pixel inset its outer half
    // would be cut off at the widget's edge.
    const QRectF tile = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor border = hasFocus() ? ui::colors::accent : ui::colors::border;
    painter.setPen(QPen(border, 1));
    painter.setBrush(isDown()    ? ui::colors::surfacePressed
                     : m_hovered ? ui::colors::surfaceHover
                                 : ui::colors::surface);
    painter.drawRoundedRect(tile, 14, 14);

    const int circle = 40;
    const QRectF disc((width() - circle) / 2.0, 12, circle, circle);
    QColor fill = ui::colors::accent;
    fill.setAlphaF(0.15);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(disc);
    painter.setFont(ui::Icons::font(22));
    painter.setPen(ui::colors::accent);
    painter.drawText(disc, Qt::AlignCenter, ui::Icons::glyph(m_icon));

    painter.setFont(ui::textFont(ui::type::small, QFont::Medium));
    painter.setPen(ui::colors::text);
    // At a height of 84 the disc ends at 52, so the label starts at 58 and is 22 high, leaving 4
    // below it.
    const QRectF labelRect(4, disc.bottom() + 6, width() - 8, height() - disc.bottom() - 10);
    const QString shown = painter.fontMetrics().elidedText(text(), Qt::ElideRight, int(labelRect.width()));
    painter.drawText(labelRect, Qt::AlignHCenter | Qt::AlignTop, shown);
}

InfoRow::InfoRow(const QString& label, const QString& value, QWidget* parent)
    : QWidget(parent)
    , m_value(new QLabel(value, this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    auto* name = new QLabel(label, this);
    name->setFont(ui::textFont(ui::type::base));
    ui::setRole(name, ui::TextRole::Muted);
    m_value->setFont(ui::textFont(ui::type::base, QFont::Medium));
    ui::setRole(m_value, ui::TextRole::Body);
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(name);
    layout->addStretch(1);
    layout->addWidget(m_value);
}

void InfoRow::setValue(const QString& value) {
    m_value->setText(value);
}

QString InfoRow::value() const {
    return m_value->text();
}

// Clamping comes before rounding: 120 gives "100.0%", -3 gives "0.0%", and 99.96 also reads
// "100.0%".
QString coverageText(double percent) {
    return QString::number(std::clamp(percent, 0.0, 100.0), 'f', 1) + QLatin1Char('%');
}

} // namespace home
