/*
 * A checkable button that reports its filter when clicked and shows as selected only when its
 * owner says so through setSelected().
 */
#include "app/screens/history/filter_chip.h"

#include "app/ui/theme.h"

namespace history {

FilterChip::FilterChip(const QString& label, Filter value, QWidget* parent)
    : QPushButton(label, parent)
    , m_value(value) {
    setAccessibleName(label);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(34);
    // The screen decides what is selected; a click only reports the choice.
    connect(this, &QPushButton::clicked, this, [this] {
        // A checkable button has already flipped when clicked arrives. The old state is put back
        // before the signal, so a setSelected() call made in answer to it has the last word.
        setChecked(m_selected);
        Q_EMIT chosen(m_value);
    });
    setSelected(false);
}

void FilterChip::setSelected(bool selected) {
    m_selected = selected;
    setChecked(selected);
    setFont(ui::textFont(13, selected ? QFont::DemiBold : QFont::Normal));
    // The radius of 17 is half the fixed height of 34, which rounds the ends fully.
    setStyleSheet(
        selected ? QStringLiteral("QPushButton { color: #D4AF37; background: rgba(212, 175, 55, 15%);"
                                  " border: 1px solid #D4AF37; border-radius: 17px; padding: 0 11px; }")
                 : QStringLiteral("QPushButton { color: #888888; background: #1A1A1A;"
                                  " border: 1px solid #555555; border-radius: 17px; padding: 0 11px; }"));
}

} // namespace history
