/*
 * Lays out the rows of a confirmation and turns the dialog's result into a yes or no.
 * ConfirmationSummary creates its dialog at once, rows and dividers are added to the body, and ask
 * then adds the buttons and waits. After that the dialog is gone, so the rows have to come first.
 */
#include "app/ui/confirm_row.h"

#include "app/ui/dialogs.h"
#include "app/ui/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace ui {

QWidget* confirmRow(const QString& label, const QString& value, bool highlighted, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 3, 0, 3);
    auto* name = new QLabel(label, row);
    name->setFont(textFont(type::base));
    setRole(name, TextRole::Muted);
    auto* shown = new QLabel(value, row);
    shown->setObjectName(QStringLiteral("confirmValue"));
    shown->setAccessibleDescription(label);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    shown->setFont(textFont(highlighted ? 16 : 14, highlighted ? QFont::Bold : QFont::Normal));
    setRole(shown, highlighted ? TextRole::Amount : TextRole::Body);
    layout->addWidget(name);
    layout->addStretch(1);
    layout->addWidget(shown);
    return row;
}

// The dialog stays hidden until ask; this class has no destructor that deletes it.
ConfirmationSummary::ConfirmationSummary(const QWidget* from, const QString& title)
    : m_dialog(new Dialog(from, title)) {}

// The row is created as a child of the panel, which owns it from then on.
void ConfirmationSummary::addRow(const QString& label, const QString& value, bool highlighted) {
    m_dialog->body()->addWidget(confirmRow(label, value, highlighted, m_dialog->panel()));
}

void ConfirmationSummary::addDivider() {
    auto* line = new QFrame(m_dialog->panel());
    line->setFixedHeight(1);
    setRole(line, QStringLiteral("divider"));
    m_dialog->body()->addWidget(line);
}

QVBoxLayout* ConfirmationSummary::body() const {
    return m_dialog->body();
}

// Each call would add another pair of buttons.
QCoro::Task<bool> ConfirmationSummary::ask(const QString& actionText) {
    m_dialog->addAction(QStringLiteral("Отмена"), false, colors::textMuted);
    m_dialog->addAction(actionText, true, colors::accent);
    const QVariant answer = co_await m_dialog->exec();
    // The buttons answer with a bool, while Escape or a tap outside gives an empty QVariant; the
    // type check lets only a real true count as yes.
    co_return answer.typeId() == QMetaType::Bool&& answer.toBool();
}

} // namespace ui
