#pragma once

#include "app/ui/theme.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QWidget>

class QVBoxLayout;
class QHBoxLayout;
class QPushButton;
class QLabel;

namespace ui {

// A modal dialog drawn inside the window, over a dimmed screen. It is awaited for its result:
// never a nested event loop. Dismissing it (Esc, a click outside when allowed) gives an invalid
// QVariant. While it is open nothing under it takes input of any kind: focus, keys, mouse, wheel
// and accessibility actions reach the dialog only, and the navigator keeps its screens in place.
class Dialog : public QWidget {
    Q_OBJECT
public:
    explicit Dialog(const QWidget* from, const QString& title = {}, bool dismissible = true);

    QVBoxLayout* body() const { return m_body; }
    // A text button in the action row that closes the dialog with the given result.
    QPushButton* addAction(const QString& text, const QVariant& result, const QColor& color);
    // A text button in the action row that leaves the dialog open (connect it yourself).
    QPushButton* addButton(const QString& text, const QColor& color);
    void setTitleColor(const QColor& color);
    void setTitleCentered(bool centered);

    // Shows the dialog and completes when it closes; the dialog deletes itself afterwards.
    QCoro::Task<QVariant> exec();
    void done(const QVariant& result);

    bool isDismissible() const { return m_dismissible; }
    QWidget* panel() const { return m_panel; }

    // The dialog currently on top in the window of `from` (nullptr when none).
    static Dialog* topmost(const QWidget* from);
    // Whether a dialog opened from this screen (or from a widget inside it) is still open.
    static bool isOpenOn(const QWidget* screen);

Q_SIGNALS:
    void finished(const QVariant& result);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placePanel();

    QWidget* m_panel;
    QLabel* m_title;
    QVBoxLayout* m_body;
    QHBoxLayout* m_actions;
    bool m_dismissible;
    bool m_done = false;
    QPointer<QWidget> m_returnFocus;
    QPointer<QWidget> m_screen; // the navigator's screen it was opened from, if any
};

struct ConfirmOptions {
    QString title;
    QString text;
    QString cancelText = QStringLiteral("Отмена");
    QString confirmText = QStringLiteral("OK");
    QColor confirmColor = ui::colors::accent;
    QColor cancelColor = ui::colors::textMuted;
    bool dismissible = true;
    QWidget* content = nullptr; // shown under the text when given; owned by the dialog
};

// Asks and answers true only for the confirming button; cancel and dismissal answer false.
QCoro::Task<bool> confirm(const QWidget* from, ConfirmOptions options);

} // namespace ui
