/*
 * Builds a column of label, line edit and error line, and keeps the three in step. The suffix text
 * and widgets sit in a layout placed on the line edit itself, so room for them is reserved through
 * its text margins. Edits and Return are passed on as the field's own signals.
 */
#include "app/ui/text_field.h"

#include "app/ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

namespace ui {

TextField::TextField(const QString& label, QWidget* parent)
    : QWidget(parent)
    , m_label(new QLabel(label, this))
    , m_edit(new QLineEdit(this))
    , m_suffix(new QLabel(this))
    , m_error(new QLabel(this))
    , m_suffixes(new QHBoxLayout) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    m_label->setFont(textFont(type::note));
    setRole(m_label, TextRole::Muted);
    m_label->setVisible(!label.isEmpty());
    m_label->setBuddy(m_edit);
    layout->addWidget(m_label);

    m_edit->setAccessibleName(label);
    m_edit->setMinimumHeight(48);
    auto* fieldRow = new QHBoxLayout(m_edit);
    fieldRow->setContentsMargins(0, 0, 10, 0);
    fieldRow->addStretch(1);
    m_suffix->setFont(textFont(type::base));
    setRole(m_suffix, TextRole::Muted);
    m_suffix->hide();
    fieldRow->addWidget(m_suffix);
    m_suffixes->setSpacing(0);
    fieldRow->addLayout(m_suffixes);
    layout->addWidget(m_edit);

    m_error->setFont(textFont(type::small));
    m_error->setWordWrap(true);
    setRole(m_error, TextRole::Error);
    m_error->hide();
    layout->addWidget(m_error);

    // textEdited comes only from the user's typing, so setText() does not set off the field's
    // signal.
    connect(m_edit, &QLineEdit::textEdited, this, &TextField::textEdited);
    connect(m_edit, &QLineEdit::returnPressed, this, &TextField::returnPressed);
}

QString TextField::text() const {
    return m_edit->text();
}

void TextField::setText(const QString& text) {
    m_edit->setText(text);
}

void TextField::setHint(const QString& hint) {
    m_edit->setPlaceholderText(hint);
}

void TextField::setSuffixText(const QString& suffix) {
    m_suffix->setText(suffix);
    m_suffix->setVisible(!suffix.isEmpty());
    m_edit->setTextMargins(0, 0, m_suffix->sizeHint().width() + 8, 0);
}

void TextField::addSuffixWidget(QWidget* widget) {
    widget->setParent(m_edit);
    m_suffixes->addWidget(widget);
    // The line edit does not know about the layout on top of it. Widgets 24 wide and a suffix 30
    // wide give a right margin of 62, which keeps typed text clear of them.
    m_edit->setTextMargins(0, 0, m_suffixes->sizeHint().width() + m_suffix->sizeHint().width() + 8, 0);
}

void TextField::setError(const QString& error) {
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
    // The style sheet selects on this property, and a changed property shows only after the edit
    // is polished again.
    m_edit->setProperty("error", !error.isEmpty());
    m_edit->style()->unpolish(m_edit);
    m_edit->style()->polish(m_edit);
}

QString TextField::error() const {
    // isHidden() asks about the label's own state; isVisible() would also be false while the
    // window is not shown.
    return m_error->isHidden() ? QString() : m_error->text();
}

QString TextField::label() const {
    return m_label->text();
}

} // namespace ui
