/*
 * Draws a rounded, bordered frame through a stylesheet that setColors rebuilds in full.
 */
#include "app/ui/card.h"

#include "app/ui/theme.h"

namespace ui {

Card::Card(QWidget* parent, const QColor& background, const QColor& border, int borderWidth, int radius)
    : QFrame(parent)
    , m_radius(radius) {
    // Must match the #card selector in setColors, which keeps the rule off other child widgets.
    setObjectName(QStringLiteral("card"));
    setAttribute(Qt::WA_StyledBackground);
    setColors(background, border, borderWidth);
}

void Card::setColors(const QColor& background, const QColor& border, int borderWidth) {
    // HexArgb keeps the alpha of translucent colours.
    setStyleSheet(
        QStringLiteral("QFrame#card { background: %1; border: %2px solid %3; border-radius: %4px; }")
            .arg(background.name(QColor::HexArgb))
            .arg(borderWidth)
            .arg(border.name(QColor::HexArgb))
            .arg(m_radius));
}

} // namespace ui
