#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QHBoxLayout;

namespace ui {

// A labelled, filled text field with an error line (in the error colour) under it and an optional suffix
// (text or widgets inside the field's right edge). The label is the line edit's accessible name.
class TextField : public QWidget {
    Q_OBJECT
public:
    explicit TextField(const QString& label, QWidget* parent = nullptr);

    QLineEdit* edit() const { return m_edit; }
    QString text() const;
    void setText(const QString& text);
    void setHint(const QString& hint);
    void setSuffixText(const QString& suffix);
    // Adds a widget (usually an icon button) at the right end of the field.
    void addSuffixWidget(QWidget* widget);

    void setError(const QString& error); // empty = no error
    QString error() const;
    QString label() const;

Q_SIGNALS:
    void textEdited(const QString& text);
    void returnPressed();

private:
    QLabel* m_label;
    QLineEdit* m_edit;
    QLabel* m_suffix;
    QLabel* m_error;
    QHBoxLayout* m_suffixes;
};

} // namespace ui
