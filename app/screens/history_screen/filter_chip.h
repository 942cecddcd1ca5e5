#pragma once

#include "app/history/history_filter.h"

#include <QPushButton>

namespace history {

// One selectable filter button. Pressing it chooses its filter, also when already chosen.
class FilterChip : public QPushButton {
    Q_OBJECT
public:
    FilterChip(const QString& label, Filter value, QWidget* parent = nullptr);

    Filter value() const { return m_value; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

Q_SIGNALS:
    void chosen(history::Filter value);

private:
    Filter m_value;
    bool m_selected = false;
};

} // namespace history
