/*
 * Implements a filter button whose look follows the selection set through setSelected, while a
 * click merely emits chosen with the chip's filter.
 */
#include "app/screens/history_screen/filter_chip.h"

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
        // A checkable button has already toggled itself when clicked arrives, so the check mark is
        // put back to m_selected before the choice is reported.
        setChecked(m_selected);
        Q_EMIT chosen(m_value);
    });
    setSelected(false);
}

void FilterChip::setSelected(bool selected) {
    m_selected = selected;
    setChecked(selected);
    setFont(ui::textFont(ui::type::note, selected ? QFont::DemiBold : QFont::Normal));
    ui::setRole(this, selected ? QStringLiteral("chipSelected") : QStringLiteral("chip"));
}

} // namespace history
