#pragma once

#include "app/ui/theme.h"

#include <QPushButton>

namespace ui {

class ProgressCircle;

// The full-width gold button (52 high, radius 12). While busy it is disabled and shows a small
// black progress circle in place of its text; its accessible name stays the text.
class PrimaryButton : public QPushButton {
    Q_OBJECT
public:
    explicit PrimaryButton(const QString& text, QWidget* parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    void setLabel(const QString& text);
    QString label() const { return m_label; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ProgressCircle* m_spinner;
    QString m_label;
    bool m_busy = false;
};

// A flat text button in gold (or the given colour).
QPushButton* textButton(const QString& text, QWidget* parent = nullptr, const QColor& color = colors::accent);

} // namespace ui
