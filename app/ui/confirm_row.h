#pragma once

#include <QString>

#include <QCoro/QCoroTask>

class QVBoxLayout;
class QWidget;

namespace ui {

class Dialog;

// One line of a confirmation summary: the label at the left in grey, the value at the right; a
// highlighted value is gold and bold. The value label is named "confirmValue" and carries the row's
// label as its accessible description, so screen readers read the value with its meaning.
QWidget* confirmRow(const QString& label, const QString& value, bool highlighted, QWidget* parent = nullptr);

// The summary a money screen shows before it acts: a dialog with the screen's title, its rows (and
// whatever else the screen adds to body()), "Отмена" and the screen's own action. Every money screen
// reads the answer the same way: only the action itself is a yes; "Отмена", Escape, a tap outside
// or the dialog going with its screen are all a no.
class ConfirmationSummary {
public:
    ConfirmationSummary(const QWidget* from, const QString& title);

    // Adds a confirmRow.
    void addRow(const QString& label, const QString& value, bool highlighted = false);
    // A thin line, before a total.
    void addDivider();
    QVBoxLayout* body() const;

    // Shows the summary and completes with the answer; the dialog deletes itself afterwards. Call once.
    QCoro::Task<bool> ask(const QString& actionText);

private:
    Dialog* m_dialog;
};

} // namespace ui
