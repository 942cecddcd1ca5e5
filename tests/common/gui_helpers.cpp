#include "tests/common/gui_helpers.h"

#include <QApplication>
#include <QKeyEvent>

namespace gui {

namespace {

bool shown(const QWidget* w) {
    // Visible within its window, whether or not the window is mapped (offscreen tests).
    return w && w->isVisibleTo(w->window());
}

bool matches(const QAbstractButton* button, const QString& text) {
    return button->text() == text || button->accessibleName() == text || button->toolTip() == text;
}

} // namespace

TestWindow::TestWindow(ui::RootView::RouteFactory rootRoute)
    : m_root(new ui::RootView(std::move(rootRoute))) {
    m_root->resize(400, 700);
    m_root->show();
}

TestWindow::~TestWindow() {
    delete m_root;
    settle();
}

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
    edit->selectAll();
    if (!edit->text().isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    // QTest::keyClicks takes Latin-1 only; send each character as the text of a key event so
    // Cyrillic and emoji are typed like any other letter.
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(edit, &press);
        QApplication::sendEvent(edit, &release);
    }
    settle();
    return true;
}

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

bool dismissDialog(const QWidget* in) {
    ui::Dialog* dialog = ui::Dialog::topmost(in);
    if (!dialog)
        return false;
    QTest::keyClick(dialog, Qt::Key_Escape);
    settle();
    return true;
}

void settle(int rounds) {
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

} // namespace gui
