/*
 * Combines a numbered word input with a short list of clickable suggestions below it. It decides
 * nothing itself: edits, chosen suggestions and the Return key go out as signals carrying the
 * field's number, and the owner answers through setText and setSuggestions. Choosing a suggestion
 * does not change the text here, so the owner has to put the word in.
 */
#include "app/screens/seed_screen/word_field.h"

#include "app/ui/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Members are initialised in declaration order, so m_edit must be declared ahead of m_prefix,
// which takes it as parent.
WordField::WordField(int number, QWidget* parent)
    : QWidget(parent)
    , m_number(number)
    , m_edit(new QLineEdit(this))
    , m_prefix(new QLabel(QStringLiteral("%1. ").arg(number), m_edit))
    , m_suggestionBox(new QFrame(this)) {
    const QString name = QStringLiteral("Слово %1").arg(number);
    setAccessibleName(name);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    m_edit->setAccessibleName(name);
    m_edit->setStyleSheet(
        QStringLiteral("QLineEdit { font-size: %1px; padding: 10px 10px; }").arg(ui::type::base));
    m_edit->setMinimumHeight(44);
    m_prefix->setFont(ui::textFont(ui::type::note));
    ui::setRole(m_prefix, ui::TextRole::Muted);
    // Clicks on the number pass through to the input beneath it.
    m_prefix->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* inside = new QHBoxLayout(m_edit);
    inside->setContentsMargins(11, 0, 0, 0);
    inside->addWidget(m_prefix);
    inside->addStretch(1);
    // Typed text starts after the number. The label's font must be set before this, as its width
    // depends on it.
    m_edit->setTextMargins(m_prefix->sizeHint().width(), 0, 0, 0);
    layout->addWidget(m_edit);

    m_suggestionBox->setObjectName(QStringLiteral("suggestions"));
    m_suggestionBox->setAccessibleName(QStringLiteral("Подсказки к слову %1").arg(number));
    auto* rows = new QVBoxLayout(m_suggestionBox);
    rows->setContentsMargins(1, 1, 1, 1);
    rows->setSpacing(0);
    // The rows are created once and reused; setSuggestions only changes their text and visibility.
    for (int i = 0; i < kMaxSuggestions; ++i) {
        auto* row = new QPushButton(m_suggestionBox);
        row->setCursor(Qt::PointingHandCursor);
        // A click must leave the keyboard focus where it is: the choice itself moves it on.
        row->setFocusPolicy(Qt::TabFocus);
        row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->hide();
        connect(row, &QPushButton::clicked, this,
                [this, row] { Q_EMIT suggestionChosen(m_number, row->text()); });
        rows->addWidget(row);
        m_rows.append(row);
    }
    m_suggestionBox->hide();
    layout->addWidget(m_suggestionBox);

    // textEdited fires for user input only, so setText raises no wordChanged and cannot loop back
    // through the owner.
    connect(m_edit, &QLineEdit::textEdited, this,
            [this](const QString& text) { Q_EMIT wordChanged(m_number, text); });
    connect(m_edit, &QLineEdit::returnPressed, this, [this] { Q_EMIT submitted(m_number); });
}

QString WordField::text() const {
    return m_edit->text();
}

void WordField::setText(const QString& text) {
    m_edit->setText(text);
}

// The early return makes repeated calls with the same words cheap, which suits an owner that
// passes them on every redraw. With two words, rows 0 and 1 are filled and the rest are blanked
// and hidden; with none, the whole box disappears.
void WordField::setSuggestions(const QStringList& words) {
    if (words == m_suggestions)
        return;
    m_suggestions = words.mid(0, kMaxSuggestions);
    for (int i = 0; i < m_rows.size(); ++i) {
        QPushButton* row = m_rows.at(i);
        const bool used = i < m_suggestions.size();
        row->setText(used ? m_suggestions.at(i) : QString());
        row->setAccessibleName(row->text());
        row->setVisible(used);
    }
    m_suggestionBox->setVisible(!m_suggestions.isEmpty());
}
