#pragma once

// Helpers for driving screens like a user: find controls by what they show, click, type, and
// answer dialogs. Failures name what was missing.

#include "app/ui/dialogs.h"
#include "app/ui/message_bar.h"
#include "app/ui/navigator.h"
#include "app/ui/root_view.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <memory>

namespace gui {

// A root view shown in a 400 x 700 window, with the given screen as its route "/".
class TestWindow {
public:
    explicit TestWindow(ui::RootView::RouteFactory rootRoute);
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    ui::RootView* root() const { return m_root; }
    ui::Navigator* navigator() const { return m_root->navigator(); }
    QWidget* current() const { return navigator()->current(); }
    QString messageText() const { return m_root->messageBar()->text(); }
    QColor messageColor() const { return m_root->messageBar()->background(); }

private:
    ui::RootView* m_root;
};

// The visible button whose text or accessible name is `text` (nullptr when none).
QAbstractButton* findButton(const QWidget* in, const QString& text);
// Clicks the visible, enabled button with that text or accessible name; fails the test otherwise.
bool clickButton(const QWidget* in, const QString& text);
// The line edit whose accessible name (its field's label) is `label`.
QLineEdit* findField(const QWidget* in, const QString& label);
// Replaces the field's text as if typed (textEdited is emitted for each character).
bool typeInto(const QWidget* in, const QString& label, const QString& text);
// Whether a visible label shows exactly this text (or contains it when `contains`).
bool hasText(const QWidget* in, const QString& text, bool contains = false);
QLabel* findLabel(const QWidget* in, const QString& text, bool contains = false);

// The dialog on top in the window, its title, and answering it by one of its buttons.
ui::Dialog* openDialog(const QWidget* in);
bool answerDialog(const QWidget* in, const QString& buttonText);
bool dismissDialog(const QWidget* in);

// Tries every way a user or an assistive tool could reach the screen under the open dialog: Tab and
// Shift+Tab twenty times each, typing into the screen's fields, Space and Return on its buttons and
// fields, mouse clicks and the accessibility press action on its buttons, the mouse back button and
// Esc sent to the screen itself. Returns what got through (empty when nothing did): the focus
// leaving the dialog, a field that changed, a second dialog, the dialog or the screen closing.
QString pokeUnderDialog(QWidget* screen);

// What a screen reader would stumble over in a widget tree, one line each: a control reachable
// with Tab (visible, enabled, takes Tab focus) without a spoken name, and any spoken name, value or
// description that carries an icon font's private-use glyph instead of words. Empty when none.
QStringList accessibilityProblems(const QWidget* in);

// The colour a widget shows for a palette role (its text: WindowText, its background: Window) as the
// application's style sheet gives it; a test that runs without the theme gets it for this reading.
QColor shownColor(QWidget* widget, QPalette::ColorRole role = QPalette::WindowText);

// Runs queued work and coroutine continuations without waiting for real time.
void settle(int rounds = 5);

template <typename Screen> Screen* currentScreen(const TestWindow& window) {
    return qobject_cast<Screen*>(window.current());
}

} // namespace gui

#define GUI_CLICK(in, text)                                                                                  \
    QVERIFY2(gui::clickButton((in), (text)), qPrintable(QStringLiteral("No enabled button: ") + (text)))
#define GUI_TYPE(in, label, text)                                                                            \
    QVERIFY2(gui::typeInto((in), (label), (text)),                                                           \
             qPrintable(QStringLiteral("No field labelled: ") + (label)))
#define GUI_ANSWER(in, text)                                                                                 \
    QVERIFY2(gui::answerDialog((in), (text)), qPrintable(QStringLiteral("No dialog button: ") + (text)))
#define GUI_VERIFY_ACCESSIBLE(in)                                                                            \
    do {                                                                                                     \
        const QStringList problems_ = gui::accessibilityProblems(in);                                        \
        QVERIFY2(problems_.isEmpty(), qPrintable(problems_.join(QLatin1Char('\n'))));                        \
    } while (false)
