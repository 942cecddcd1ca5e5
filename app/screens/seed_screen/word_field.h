#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// One numbered word input of the seed screen, with the suggestion box under it. It reports the
// user's edits and choices; what it shows (text, suggestions) is set by the screen.
class WordField : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxSuggestions = 5;

    WordField(int number, QWidget* parent = nullptr);

    int number() const { return m_number; }
    QLineEdit* edit() const { return m_edit; }
    QString text() const;
    // Sets the text without counting as an edit (no wordChanged).
    void setText(const QString& text);

    void setSuggestions(const QStringList& words);
    QStringList suggestions() const { return m_suggestions; }

Q_SIGNALS:
    // Every edit the user makes, with the field's whole text.
    void wordChanged(int number, const QString& text);
    void suggestionChosen(int number, const QString& word);
    // Enter in the field.
    void submitted(int number);

private:
    int m_number;
    QLineEdit* m_edit;
    QLabel* m_prefix;
    QFrame* m_suggestionBox;
    QList<QPushButton*> m_rows;
    QStringList m_suggestions;
};
