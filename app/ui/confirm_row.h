#pragma once

#include <QString>

class QWidget;

namespace ui {

// One line of a confirmation summary: the label at the left in grey, the value at the right; a
// highlighted value is gold and bold. The value label is named "confirmValue" and carries the row's
// label as its accessible description, so screen readers read the value with its meaning.
QWidget* confirmRow(const QString& label, const QString& value, bool highlighted, QWidget* parent = nullptr);

} // namespace ui
