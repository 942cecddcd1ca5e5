/*
 * Finds widgets by their visible or accessible text, sends them synthetic input and lets the
 * queued consequences run before returning. The find functions walk the tree from the root view,
 * or from the window when there is none, and the ones for buttons and fields narrow the search to
 * the topmost dialog. The acting functions build on them and call settle() after the input, so a
 * caller can check the result at once. Two larger checks use the same pieces: pokeUnderDialog()
 * compares the screen before and after a barrage of input, and accessibilityProblems() reads what
 * each visible widget exposes to assistive tools.
 */
#include "tests/common/gui_helpers.h"

#include "app/ui/theme.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QKeyEvent>
#include <QMap>
#include <QMouseEvent>

namespace gui {

namespace {

bool shown(const QWidget* w) {
    // Visible within its window, whether or not the window is mapped (offscreen tests).
    return w && w->isVisibleTo(w->window());
}

// The tooltip counts too, so a button that shows just an icon can be found by its hint.
bool matches(const QAbstractButton* button, const QString& text) {
    return button->text() == text || button->accessibleName() == text || button->toolTip() == text;
}

} // namespace

QColor shownColor(QWidget* widget, QPalette::ColorRole role) {
    // Remembered first, so that a style sheet already in place is neither replaced nor removed at
    // the end.
    const bool themed = !qApp->styleSheet().isEmpty();
    if (!themed)
        qApp->setStyleSheet(ui::Theme::styleSheet());
    // Style sheet colours reach the palette when the widget is polished, which may not have
    // happened before its first show. The colour is copied before the sheet is taken away again.
    widget->ensurePolished();
    const QColor color = widget->palette().color(role);
    if (!themed)
        qApp->setStyleSheet(QString());
    return color;
}

TestWindow::TestWindow(ui::RootView::RouteFactory rootRoute)
    : m_root(new ui::RootView(std::move(rootRoute))) {
    m_root->resize(400, 700);
    m_root->show();
}

TestWindow::~TestWindow() {
    delete m_root;
    // Carries out deletions and events queued by the teardown now, so they do not run into the
    // next test.
    settle();
}

// Returns the first match, enabled or not; clickButton() is what refuses a disabled one.
QAbstractButton* findButton(const QWidget* in, const QString& text) {
    if (!in)
        return nullptr;
    // Dialogs live in the root view: search from the top-level so they are found too.
    const QWidget* top =
        ui::RootView::of(in) ? static_cast<const QWidget*>(ui::RootView::of(in)) : in->window();
    if (ui::Dialog* dialog = ui::Dialog::topmost(in)) {
        for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
            if (shown(b) && matches(b, text))
                return b;
        }
        return nullptr; // a modal dialog hides everything under it
    }
    for (QAbstractButton* b : top->findChildren<QAbstractButton*>()) {
        if (shown(b) && matches(b, text))
            return b;
    }
    return nullptr;
}

bool clickButton(const QWidget* in, const QString& text) {
    QAbstractButton* button = findButton(in, text);
    if (!button || !button->isEnabled())
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
    return true;
}

QLineEdit* findField(const QWidget* in, const QString& label) {
    const QWidget* top =
        ui::RootView::of(in) ? static_cast<const QWidget*>(ui::RootView::of(in)) : in->window();
    // As in findButton(), an open dialog hides the fields of the screen below it. A placeholder is
    // accepted as well as the accessible name, for fields without a label.
    if (ui::Dialog* dialog = ui::Dialog::topmost(in))
        top = dialog;
    for (QLineEdit* e : top->findChildren<QLineEdit*>()) {
        if (shown(e) && (e->accessibleName() == label || e->placeholderText() == label))
            return e;
    }
    return nullptr;
}

bool typeInto(const QWidget* in, const QString& label, const QString& text) {
    QLineEdit* edit = findField(in, label);
    if (!edit)
        return false;
    edit->setFocus();
    // With everything selected one Backspace empties the field: "abc" becomes "" and the new text
    // starts from nothing.
    edit->selectAll();
    if (!edit->text().isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    // QTest::keyClicks takes Latin-1 only; send each character as the text of a key event so
    // Cyrillic and emoji are typed like any other letter.
    for (const QChar ch : text) {
        // The key code is 0 because the text alone carries the character. An emoji such as U+1F600
        // is two QChars and so arrives as two press and release pairs.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(edit, &press);
        QApplication::sendEvent(edit, &release);
    }
    settle();
    return true;
}

// Unlike the button and field searches this one is not narrowed to an open dialog, so it also
// finds labels of the screen underneath.
QLabel* findLabel(const QWidget* in, const QString& text, bool contains) {
    const QWidget* top =
        ui::RootView::of(in) ? static_cast<const QWidget*>(ui::RootView::of(in)) : in->window();
    for (QLabel* l : top->findChildren<QLabel*>()) {
        if (!shown(l))
            continue;
        if (contains ? l->text().contains(text) : l->text() == text)
            return l;
    }
    return nullptr;
}

bool hasText(const QWidget* in, const QString& text, bool contains) {
    return findLabel(in, text, contains) != nullptr;
}

ui::Dialog* openDialog(const QWidget* in) {
    return ui::Dialog::topmost(in);
}

// Never falls back to the screen: without a dialog it returns false, where clickButton() would try
// the buttons of the screen. A disabled match is skipped and the search goes on.
bool answerDialog(const QWidget* in, const QString& buttonText) {
    ui::Dialog* dialog = ui::Dialog::topmost(in);
    if (!dialog)
        return false;
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
        if (shown(b) && matches(b, buttonText) && b->isEnabled()) {
            QTest::mouseClick(b, Qt::LeftButton);
            settle();
            return true;
        }
    }
    return false;
}

// True means that Esc was sent to a dialog, not that the dialog closed; a caller that needs this
// has to check openDialog() afterwards.
bool dismissDialog(const QWidget* in) {
    ui::Dialog* dialog = ui::Dialog::topmost(in);
    if (!dialog)
        return false;
    QTest::keyClick(dialog, Qt::Key_Escape);
    settle();
    return true;
}

namespace {

QString describe(const QWidget* w) {
    if (!w)
        return QStringLiteral("nothing");
    const QString name = w->accessibleName().isEmpty() ? w->objectName() : w->accessibleName();
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), name);
}

// Looks at direct children of the root view, where dialogs are placed, and counts the visible
// ones.
int openDialogs(const QWidget* in) {
    const QWidget* host =
        ui::RootView::of(in) ? static_cast<const QWidget*>(ui::RootView::of(in)) : in->window();
    int open = 0;
    for (const ui::Dialog* d : host->findChildren<ui::Dialog*>(Qt::FindDirectChildrenOnly))
        open += d->isVisible() ? 1 : 0;
    return open;
}

} // namespace

// Works in three steps: note the dialog, the current screen, the dialog count and all field texts;
// send the input; compare. The first difference found is returned as a sentence.
QString pokeUnderDialog(QWidget* screen) {
    ui::Dialog* dialog = ui::Dialog::topmost(screen);
    if (!dialog)
        return QStringLiteral("no dialog is open");
    ui::Navigator* navigator = ui::Navigator::of(screen);
    QWidget* shownScreen = navigator ? navigator->current() : nullptr;
    const int dialogs = openDialogs(screen);
    QMap<QLineEdit*, QString> texts;
    for (QLineEdit* edit : screen->findChildren<QLineEdit*>())
        texts.insert(edit, edit->text());

    QWidget* window = screen->window();
    window->activateWindow();
    // QApplication::focusWidget() is null while no window of the application is active, which
    // would make the Tab check meaningless.
    QApplication::setActiveWindow(window);
    for (const bool forward : {true, false}) {
        for (int i = 0; i < 20; ++i) {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : dialog, forward ? Qt::Key_Tab : Qt::Key_Backtab);
            QWidget* now = QApplication::focusWidget();
            // Focus on the dialog itself or inside it is fine. Lost focus is reported too:
            // isAncestorOf(nullptr) is false, and describe() then says "nothing".
            if (now != dialog && !dialog->isAncestorOf(now))
                return QStringLiteral("%1 moved the focus to %2")
                    .arg(forward ? QStringLiteral("Tab") : QStringLiteral("Shift+Tab"), describe(now));
        }
    }

    // One Backspace after two characters leaves a trace if typing gets through: "ab" would end as
    // "abT" and fail the comparison below. Return is sent in between to try submitting the field.
    for (QLineEdit* edit : texts.keys()) {
        QTest::keyClicks(edit, QStringLiteral("T9"));
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClick(edit, Qt::Key_Backspace);
    }
    for (QAbstractButton* button : screen->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(window))
            continue;
        QTest::keyClick(button, Qt::Key_Space);
        QTest::keyClick(button, Qt::Key_Return);
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::mouseDClick(button, Qt::LeftButton);
        // The press action reaches the button without a key or mouse event, so blocking input
        // events alone would not stop it.
        if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button)) {
            if (QAccessibleActionInterface* actions = iface->actionInterface())
                actions->doAction(QAccessibleActionInterface::pressAction());
        }
        // Lets each button's effects happen before the next one is tried.
        settle(2);
    }
    QTest::mouseClick(screen, Qt::BackButton);
    QTest::keyClick(screen, Qt::Key_Escape);
    settle();

    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        if (it.key()->text() != it.value())
            return QStringLiteral("the field %1 changed to \"%2\"").arg(describe(it.key()), it.key()->text());
    }
    // Compares addresses only, so it also notices when the dialog closed and another or none took
    // its place.
    if (ui::Dialog::topmost(screen) != dialog)
        return QStringLiteral("the dialog is no longer the one on top");
    if (openDialogs(screen) != dialogs)
        return QStringLiteral("%1 dialogs are open instead of %2").arg(openDialogs(screen)).arg(dialogs);
    if (navigator && navigator->current() != shownScreen)
        return QStringLiteral("the navigator now shows %1").arg(describe(navigator->current()));
    return {};
}

// Repeats because handling one event can queue others. The separate DeferredDelete pass carries
// out deleteLater() calls made at the current loop level, which the general calls leave waiting.
// The 5 ms per round is an upper limit for starting further events, not a sleep.
void settle(int rounds) {
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

} // namespace gui

namespace gui {

namespace {

// Looks at single UTF-16 units, so it covers the private-use range U+E000 to U+F8FF.
bool hasPrivateUseCharacter(const QString& text) {
    for (const QChar c : text) {
        if (c.category() == QChar::Other_PrivateUse)
            return true;
    }
    return false;
}

} // namespace

QStringList accessibilityProblems(const QWidget* in) {
    QStringList problems;
    QList<QWidget*> widgets = in->findChildren<QWidget*>();
    // findChildren() leaves out the widget it is called on, so that one is added by hand.
    widgets.prepend(const_cast<QWidget*>(in));
    for (QWidget* w : widgets) {
        if (!w->isVisibleTo(in->window()))
            continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(w);
        if (!accessible)
            continue;
        const QString name = accessible->text(QAccessible::Name);
        // A widget with a focus proxy hands its focus on; the proxy is the one that needs the
        // name.
        const bool tabStop = (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && !w->focusProxy();
        if (tabStop && name.trimmed().isEmpty())
            problems.append(QStringLiteral("unnamed Tab stop: ") + describe(w));
        for (const QAccessible::Text kind :
             {QAccessible::Name, QAccessible::Value, QAccessible::Description}) {
            if (hasPrivateUseCharacter(accessible->text(kind))) {
                problems.append(QStringLiteral("icon glyph as spoken text: ") + describe(w));
                // One line per widget is enough for glyphs, even when the name and the description
                // both carry one.
                break;
            }
        }
    }
    return problems;
}

} // namespace gui
