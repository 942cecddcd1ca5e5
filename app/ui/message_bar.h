#pragma once

#include "app/ui/theme.h"

#include <QFrame>

class QLabel;
class QTimer;

namespace ui {

// The window's one transient message, at the bottom. A new message replaces the current one.
class MessageBar : public QFrame {
    Q_OBJECT
public:
    static constexpr int kDefaultDurationMs = 4000;

    explicit MessageBar(QWidget* parent);

    void showMessage(const QString& text, const QColor& background = colors::neutralBar,
                     int durationMs = kDefaultDurationMs);
    void dismiss();

    QString text() const;
    QColor background() const { return m_background; }
    int duration() const { return m_duration; }

    // Where it sits inside its parent; the root view calls this on resize.
    void place();

private:
    QLabel* m_label;
    QTimer* m_timer;
    QColor m_background = colors::neutralBar;
    int m_duration = kDefaultDurationMs;
    QString m_text;
};

// Shows a message on the bar of the window that `from` lives in. Durations in milliseconds.
void showMessage(const QWidget* from, const QString& text, const QColor& background = colors::neutralBar,
                 int durationMs = MessageBar::kDefaultDurationMs);
inline void showSuccess(const QWidget* from, const QString& text,
                        int durationMs = MessageBar::kDefaultDurationMs) {
    showMessage(from, text, colors::successBar, durationMs);
}
inline void showError(const QWidget* from, const QString& text,
                      int durationMs = MessageBar::kDefaultDurationMs) {
    showMessage(from, text, colors::errorBar, durationMs);
}

} // namespace ui
