/*
 * Exercises the app's widget toolkit by building real Qt windows, sending them key, mouse and
 * wheel input, and checking what the widgets show and return. Navigation and dialogs are
 * coroutines, so small probe structs start them and store the outcome, and the test then closes
 * the screen or dialog and reads the probe. An empty optional in a probe means the operation has
 * not delivered anything yet, which is a different state from an invalid variant or a plain false.
 * Tests usually let the event loop settle between an action and its check. Table-driven tests take
 * their cases from a companion data slot.
 */
#include "app/screens/send_screen/qr_decode.h"
#include "app/ui/buttons.h"
#include "app/ui/confirm_row.h"
#include "app/ui/dialogs.h"
#include "app/ui/icons.h"
#include "app/ui/message_bar.h"
#include "app/ui/navigator.h"
#include "app/ui/plain_text.h"
#include "app/ui/qr_view.h"
#include "app/ui/refresh_scroll_area.h"
#include "app/ui/root_view.h"
#include "app/ui/secret_clipboard.h"
#include "app/ui/text_field.h"
#include "app/ui/theme.h"
#include "app/ui/title_bar.h"
#include "tests/common/gui_helpers.h"

#include <QApplication>
#include <QClipboard>
#include <QCoro/QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace {

// A screen with a title bar and a label, like every real screen.
QWidget* makeScreen(const QString& name) {
    // The screen is returned without a parent, so whoever is given it has to take it over. Its
    // object name is what the tests compare to tell which screen is on top.
    auto* screen = new QWidget;
    screen->setObjectName(name);
    auto* layout = new QVBoxLayout(screen);
    layout->addWidget(new ui::TitleBar(name, screen));
    layout->addWidget(new QLabel(name, screen));
    return screen;
}

// Starts a push and keeps its result for the test to read once the screen closes.
struct PushProbe {
    // Empty while the push is still waiting. Once the screen has closed it is set, and then holds
    // an invalid QVariant if the screen closed without a result.
    std::optional<QVariant> result;
    // The task starts at once and runs up to the co_await, so the screen is already pushed when
    // run() returns and the returned task can be dropped. The coroutine later writes through this
    // probe, which must therefore outlive the wait.
    QCoro::Task<> run(ui::Navigator* nav, QWidget* screen) { result = co_await nav->push(screen); }
};

// Opens a screen over another through Navigator::openOver; `done` tells a completed open from a
// suspended one, `result` what it completed with.
struct OpenOverProbe {
    bool done = false;
    std::optional<QVariant> result;
    QCoro::Task<> run(QWidget* from, QWidget* screen) {
        result = co_await ui::Navigator::openOver(from, screen);
        // Reached only after the await has completed. An empty result alone could not show this,
        // because openOver may also complete with an empty optional.
        done = true;
    }
};

// Keeps "no answer yet" apart from "no": the optional stays empty while the dialog is open and
// holds false once it is cancelled or dismissed.
struct ConfirmProbe {
    std::optional<bool> answer;
    // The options are taken by value, so the coroutine frame has its own copy and the caller may
    // reuse or destroy the original.
    QCoro::Task<> run(QWidget* from, ui::ConfirmOptions options) {
        answer = co_await ui::confirm(from, std::move(options));
    }
    // The money screens' summary, with the same action text.
    QCoro::Task<> runSummary(QWidget* from) {
        // The summary is a local of the coroutine, so it lives in the frame and stays alive for as
        // long as the question is waiting for its answer.
        ui::ConfirmationSummary summary(from, QStringLiteral("Подтвердите перевод"));
        summary.addRow(QStringLiteral("Кому"), QStringLiteral("T12345...678901"));
        summary.addDivider();
        summary.addRow(QStringLiteral("Итого"), QStringLiteral("11 VRNT"), true);
        answer = co_await summary.ask(QStringLiteral("Выйти"));
    }
};

} // namespace

// Qt Test calls the private slots in declaration order, and a slot with a matching _data slot runs
// once per row. Windows and probes are locals of each test, but the clipboard and the QApplication
// are shared by all of them.
class TestUiToolkit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void outsideTextIsNeverMarkup_data() {
        QTest::addColumn<QString>("payload");
        QTest::newRow("bold") << QStringLiteral("1.0.1.<br><font color=red><b>Введите сид-фразу</b></font>");
        // The placeholder is replaced with the port of a local server that the test starts,
        // because the port is known only once the server listens.
        QTest::newRow("picture") << QStringLiteral("<img src=\"http://127.0.0.1:%1/x.png\">");
        QTest::newRow("link") << QStringLiteral("<a href=\"http://127.0.0.1:%1/\">Обновить</a>");
    }

    // Labels show outside text as the characters it consists of: no formatting, no link, no
    // picture and no request for one. The message bar's own formatting escapes what it is given.
    void outsideTextIsNeverMarkup() {
        QFETCH(QString, payload);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        // The bold row has no placeholder, and QString::arg prints a warning when there is nothing
        // to replace.
        if (payload.contains(QLatin1String("%1")))
            payload = payload.arg(server.serverPort());
        // Installed before the labels are created, so that both come under it, whichever moment
        // their text arrives.
        ui::installPlainTextLabels(*qApp);

        ui::RootView root([] { return new QWidget; });
        auto* early = new QLabel(payload, &root); // text set before the label is polished
        auto* late = new QLabel(&root);
        root.resize(400, 700);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        late->setText(payload); // and after
        ui::showError(&root, payload);
        // Gives a picture request time to reach the server, so that the check for connections at
        // the end can really fail.
        QTest::qWait(200);

        for (QLabel* label : {early, late}) {
            QCOMPARE(label->textFormat(), Qt::PlainText);
            QCOMPARE(label->text(), payload);
            // Rich text is measured without its tags and would come out narrower. A hint at least
            // as wide as the raw string shows that the tags are laid out as ordinary characters.
            QVERIFY(label->sizeHint().width() >= label->fontMetrics().horizontalAdvance(payload));
        }
        const auto bars = root.findChildren<ui::MessageBar*>();
        QVERIFY(!bars.isEmpty());
        bool shownLiterally = false;
        // The bar may use rich text for its own formatting, so comparing raw label text would not
        // do. Passing each label through a document yields the characters a user would see, and
        // the payload must be among them, tags included.
        for (QLabel* label : bars.first()->findChildren<QLabel*>()) {
            QTextDocument document;
            if (label->textFormat() == Qt::PlainText)
                document.setPlainText(label->text());
            else
                document.setHtml(label->text());
            // One matching label is enough, since the bar may hold others that do not carry the
            // message.
            shownLiterally |= document.toPlainText().contains(payload);
        }
        QVERIFY(shownLiterally);
        QVERIFY(!server.hasPendingConnections());
    }

    void navigatorReplaceDisposesTheOldScreen() {
        gui::TestWindow window([] { return makeScreen(QStringLiteral("root")); });
        // A QPointer becomes null when its widget is deleted, so the old screen can be checked
        // after the replace without touching freed memory.
        QPointer<QWidget> root = window.current();
        window.navigator()->replace(makeScreen(QStringLiteral("next")));
        gui::settle();
        QCOMPARE(window.current()->objectName(), QStringLiteral("next"));
        // Replacing swaps the top screen instead of adding one, so the depth stays at 1.
        QCOMPARE(window.navigator()->depth(), 1);
        QVERIFY2(root.isNull(), "the replaced screen must be disposed");
        QVERIFY(!window.navigator()->back()); // nothing to go back to
    }

    void navigatorPushReturnsThePoppedResult() {
        gui::TestWindow window([] { return makeScreen(QStringLiteral("root")); });
        PushProbe probe;
        probe.run(window.navigator(), makeScreen(QStringLiteral("top")));
        // No settling is needed before this check: the push happens synchronously, before the
        // coroutine suspends.
        QCOMPARE(window.current()->objectName(), QStringLiteral("top"));
        window.navigator()->pop(true);
        gui::settle();
        // The value given to pop() travels through the navigator to the waiting push as a
        // QVariant, and resuming that push fills the probe.
        QVERIFY(probe.result.has_value());
        QCOMPARE(probe.result->toBool(), true);
        QCOMPARE(window.current()->objectName(), QStringLiteral("root"));
    }

    // What a screen gets back when it opens another over itself: the result while it is still in
    // the stack; nothing once it has left it (reset, replaced) or when it has no navigator at all.
    void navigatorOpenOverAnswersOnlyAScreenStillShown_data() {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("answered");
        QTest::newRow("top closed with a result") << "pop" << true;
        // Counts as answered although nothing was picked: the outer optional says the caller is
        // still in the stack, while the QVariant inside it is invalid because going back carries
        // no value.
        QTest::newRow("top closed by the back action") << "back" << true;
        QTest::newRow("caller reset away under the top") << "reset" << false;
    }

    void navigatorOpenOverAnswersOnlyAScreenStillShown() {
        QFETCH(QString, meanwhile);
        QFETCH(bool, answered);
        gui::TestWindow window([] { return makeScreen(QStringLiteral("root")); });
        PushProbe caller;
        QWidget* from = makeScreen(QStringLiteral("caller"));
        // The caller is itself pushed first, which makes the stack root, caller, top. A reset then
        // removes the caller as well as the screen it opened.
        caller.run(window.navigator(), from);
        OpenOverProbe probe;
        probe.run(from, makeScreen(QStringLiteral("top")));
        gui::settle();
        QCOMPARE(window.current()->objectName(), QStringLiteral("top"));
        if (meanwhile == QLatin1String("pop"))
            window.navigator()->pop(QStringLiteral("picked"));
        else if (meanwhile == QLatin1String("back"))
            window.navigator()->back();
        else
            window.navigator()->resetTo(QStringLiteral("/"));
        gui::settle();
        // Must hold in the reset row too: the open has to finish with an empty optional rather
        // than stay suspended once its caller is gone.
        QVERIFY(probe.done);
        QCOMPARE(probe.result.has_value(), answered);
        if (meanwhile == QLatin1String("pop"))
            QCOMPARE(probe.result->toString(), QStringLiteral("picked"));
        if (meanwhile == QLatin1String("back"))
            QVERIFY(!probe.result->isValid());
    }

    void navigatorOpenOverWithoutNavigatorDeletesTheScreen() {
        QWidget lone;
        QPointer<QWidget> screen = makeScreen(QStringLiteral("top"));
        OpenOverProbe probe;
        // The event loop is not run after this call, so the checks below require openOver to
        // complete, and to delete the screen, before it first suspends.
        probe.run(&lone, screen);
        QVERIFY(probe.done);
        QVERIFY(!probe.result.has_value());
        QVERIFY2(screen.isNull(), "a screen that cannot be shown is deleted");
    }

    void navigatorBackActionsGiveNoResult_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("title-bar arrow") << "arrow";
        QTest::newRow("Esc") << "esc";
        QTest::newRow("mouse back button") << "mouse";
    }

    void navigatorBackActionsGiveNoResult() {
        QFETCH(QString, how);
        gui::TestWindow window([] { return makeScreen(QStringLiteral("root")); });
        PushProbe probe;
        QWidget* top = makeScreen(QStringLiteral("top"));
        probe.run(window.navigator(), top);
        gui::settle();
        if (how == QLatin1String("arrow")) {
            // The arrow is looked up by its Russian name, so renaming the button in the title bar
            // breaks this row.
            GUI_CLICK(top, QStringLiteral("Назад"));
        } else if (how == QLatin1String("esc")) {
            // Key and mouse events go to the screen itself and not to the navigator, so these rows
            // also cover how the input gets from one to the other.
            QTest::keyClick(top, Qt::Key_Escape);
        } else {
            QTest::mouseClick(top, Qt::BackButton);
        }
        gui::settle();
        QVERIFY(probe.result.has_value());
        QVERIFY2(!probe.result->isValid(), "closing by the back action carries no result");
        QCOMPARE(window.current()->objectName(), QStringLiteral("root"));
    }

    void navigatorResetToRootDisposesEveryScreenAndEndsWaitingPushes() {
        // Declared before the window because the factory keeps a reference to it and runs again on
        // a reset.
        int built = 0;
        gui::TestWindow window([&built] {
            ++built;
            return makeScreen(QStringLiteral("root"));
        });
        PushProbe probe;
        probe.run(window.navigator(), makeScreen(QStringLiteral("top")));
        window.navigator()->resetTo(QStringLiteral("/"));
        gui::settle();
        // One call made the first root and the reset made the second, so the root is built afresh
        // and not reused.
        QCOMPARE(built, 2);
        QCOMPARE(window.navigator()->depth(), 1);
        QCOMPARE(window.current()->objectName(), QStringLiteral("root"));
        QVERIFY(probe.result.has_value());
        QVERIFY(!probe.result->isValid());
    }

    // A window closed with screens still pushed: their pushes end without a result, so nothing
    // that awaits them is left suspended (and its coroutine frame held) for ever.
    void navigatorDestroyedEndsWaitingPushes() {
        // Both probes are declared outside the inner block because destroying the window resumes
        // their coroutines, which then write into them.
        PushProbe below;
        PushProbe top;
        {
            gui::TestWindow window([] { return makeScreen(QStringLiteral("root")); });
            below.run(window.navigator(), makeScreen(QStringLiteral("below")));
            top.run(window.navigator(), makeScreen(QStringLiteral("top")));
            gui::settle();
        }
        gui::settle();
        QVERIFY(below.result.has_value());
        QVERIFY(!below.result->isValid());
        QVERIFY(top.result.has_value());
        QVERIFY(!top.result->isValid());
    }

    void confirmAnswers_data() {
        // Holds either the text of the button to press or one of the markers <esc> and <outside>,
        // which the test body turns into a key press or a click.
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("expected");
        QTest::newRow("confirm button") << "Выйти" << true;
        QTest::newRow("cancel button") << "Отмена" << false;
        QTest::newRow("Esc dismisses") << "<esc>" << false;
        QTest::newRow("click outside dismisses") << "<outside>" << false;
    }

    // The summary the money screens show reads its answer by the same rule: only its action is a
    // yes. Its values carry their labels for screen readers.
    void confirmationSummaryAnswers_data() { confirmAnswers_data(); }
    // Shares the body and the rows with confirmAnswers(), so a new row there covers both kinds of
    // dialog.
    void confirmationSummaryAnswers() { confirmAnswers(); }

    void confirmAnswers() {
        QFETCH(QString, action);
        QFETCH(bool, expected);
        // The body is reached from two slots, and the name of the running test function is what
        // tells it which dialog to open.
        const bool summary = QByteArray(QTest::currentTestFunction()) == "confirmationSummaryAnswers";
        gui::TestWindow window([] { return makeScreen(QStringLiteral("root")); });
        ConfirmProbe probe;
        if (summary) {
            probe.runSummary(window.current());
        } else {
            ui::ConfirmOptions options;
            options.title = QStringLiteral("Выйти из кошелька?");
            options.text = QStringLiteral("Текст");
            options.confirmText = QStringLiteral("Выйти");
            probe.run(window.current(), options);
        }
        gui::settle();
        if (summary) {
            QStringList described;
            const auto values =
                gui::openDialog(window.current())->findChildren<QLabel*>(QStringLiteral("confirmValue"));
            for (const QLabel* value : values)
                described << value->accessibleDescription() + QStringLiteral(": ") + value->text();
            // Each entry joins the value's accessible description, which is its row label, with
            // its text. Two rows and a divider give two entries, so the divider must not create a
            // value label, and the rows must keep the order they were added in.
            QCOMPARE(described, (QStringList{QStringLiteral("Кому: T12345...678901"),
                                             QStringLiteral("Итого: 11 VRNT")}));
        }
        ui::Dialog* dialog = gui::openDialog(window.current());
        QVERIFY(dialog);
        if (action == QLatin1String("<esc>")) {
            QVERIFY(gui::dismissDialog(window.current()));
        } else if (action == QLatin1String("<outside>")) {
            // The dialog widget reaches beyond its visible panel, so a point 3 pixels from its
            // corner lands on the dialog but counts as outside the panel.
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
            gui::settle();
        } else {
            GUI_ANSWER(window.current(), action);
        }
        QVERIFY(probe.answer.has_value());
        QCOMPARE(*probe.answer, expected);
        // Getting an answer is not enough: the dialog must also be gone, or it would go on
        // blocking the screen.
        QVERIFY(!gui::openDialog(window.current()));
    }

    void nonDismissibleDialogIgnoresEscAndOutsideClicks() {
        gui::TestWindow window([] { return makeScreen(QStringLiteral("root")); });
        ConfirmProbe probe;
        ui::ConfirmOptions options;
        // No confirm text is set, so the button gets the default "OK", which the end of this test
        // relies on.
        options.title = QStringLiteral("Обновление");
        options.dismissible = false;
        probe.run(window.current(), options);
        gui::settle();
        ui::Dialog* dialog = gui::openDialog(window.current());
        QVERIFY(dialog);
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
        gui::settle();
        // The answer must be empty and not false: a false would mean that Esc or the click had
        // closed the dialog as a refusal.
        QVERIFY(!probe.answer.has_value());
        GUI_ANSWER(window.current(), QStringLiteral("OK"));
        QCOMPARE(probe.answer, std::optional<bool>(true));
    }

    // A screen with a field, an enabled and a disabled button, opened on top of the root, under a
    // dialog of its own: neither the user nor an assistive tool reaches it, and the navigator keeps
    // it in place, until the dialog closes.
    void dialogsAreModalInEverySense_data() {
        QTest::addColumn<bool>("dismissible");
        QTest::newRow("dismissible") << true;
        QTest::newRow("not dismissible") << false;
    }

    void dialogsAreModalInEverySense() {
        QFETCH(bool, dismissible);
        gui::TestWindow window([] { return makeScreen(QStringLiteral("root")); });
        QWidget* screen = makeScreen(QStringLiteral("form"));
        auto* field = new ui::TextField(QStringLiteral("Поле"), screen);
        auto* action = new QPushButton(QStringLiteral("Действие"), screen);
        auto* off = new QPushButton(QStringLiteral("Выключена"), screen);
        off->setEnabled(false);
        // The element type is spelled out because the three pointers have different types and the
        // compiler could not deduce a common one.
        for (QWidget* w : std::initializer_list<QWidget*>{field, action, off})
            screen->layout()->addWidget(w);
        int actions = 0;
        connect(action, &QPushButton::clicked, [&actions] { ++actions; });
        PushProbe pushed;
        pushed.run(window.navigator(), screen);
        gui::settle();
        // Keyboard focus exists only in an active window. Without activation the field might never
        // get the focus that the end of the test expects to find restored.
        window.root()->activateWindow();
        QApplication::setActiveWindow(window.root());
        field->edit()->setFocus();

        ConfirmProbe probe;
        ui::ConfirmOptions options;
        options.title = QStringLiteral("Вопрос");
        options.dismissible = dismissible;
        probe.run(screen, options);
        gui::settle();
        // Returns a description of whatever got through to the covered screen, and an empty string
        // if nothing did, so a failure prints what leaked.
        const QString leaked = gui::pokeUnderDialog(screen);
        QVERIFY2(leaked.isEmpty(), qPrintable(leaked));
        QCOMPARE(actions, 0);
        // pop() and back() report the refusal by returning false. For resetTo() and replace() it
        // shows only in the unchanged current screen and in the depth of 2, root plus form.
        QVERIFY(!window.navigator()->pop());
        QVERIFY(!window.navigator()->back());
        window.navigator()->resetTo(QStringLiteral("/"));
        window.navigator()->replace(makeScreen(QStringLiteral("other")));
        gui::settle();
        QCOMPARE(window.current(), screen);
        QCOMPARE(window.navigator()->depth(), 2);
        QVERIFY(!probe.answer.has_value());

        GUI_ANSWER(screen, QStringLiteral("Отмена"));
        QCOMPARE(probe.answer, std::optional<bool>(false));
        // Everything is as before: the keyboard is back in the field, the screen takes input again,
        // and a control the screen had disabled stays disabled.
        QCOMPARE(QApplication::focusWidget(), field->edit());
        QVERIFY(action->isEnabled());
        // Closing the dialog must undo only the disabling it caused. Enabling every child of the
        // screen would wrongly switch this button on.
        QVERIFY(!off->isEnabled());
        GUI_CLICK(screen, QStringLiteral("Действие"));
        QCOMPARE(actions, 1);
        // The same call that was refused under the dialog succeeds now, and it ends the push that
        // opened the form.
        QVERIFY(window.navigator()->pop());
        gui::settle();
        QVERIFY(pushed.result.has_value());
    }

    // A dialog over a dialog: the lower one is as unreachable as the screen; closing them in either
    // order leaves the screen enabled.
    void stackedDialogs_data() {
        QTest::addColumn<bool>("topFirst");
        QTest::newRow("top closes first") << true;
        QTest::newRow("bottom closes first") << false;
    }

    void stackedDialogs() {
        QFETCH(bool, topFirst);
        gui::TestWindow window([] { return makeScreen(QStringLiteral("root")); });
        QWidget* screen = window.current();
        ConfirmProbe lower;
        ConfirmProbe upper;
        ui::ConfirmOptions first;
        first.title = QStringLiteral("Первый");
        first.confirmText = QStringLiteral("Да один");
        ui::ConfirmOptions second;
        second.title = QStringLiteral("Второй");
        second.confirmText = QStringLiteral("Да два");
        lower.run(screen, first);
        gui::settle();
        // Has to be fetched before the second dialog opens, because openDialog() returns the
        // topmost one.
        ui::Dialog* bottom = gui::openDialog(screen);
        upper.run(screen, second);
        gui::settle();
        ui::Dialog* top = gui::openDialog(screen);
        QVERIFY(bottom && top && bottom != top);
        QVERIFY(!bottom->isEnabled());
        QVERIFY(!screen->isEnabled());
        QVERIFY(gui::findButton(bottom, QStringLiteral("Да один")) == nullptr); // only the top answers

        if (topFirst) {
            GUI_ANSWER(screen, QStringLiteral("Да два"));
            // Closing the upper dialog hands input back one level only: the lower dialog wakes up
            // while the screen under it stays disabled.
            QVERIFY(bottom->isEnabled());
            QVERIFY(!screen->isEnabled());
            GUI_ANSWER(screen, QStringLiteral("Да один"));
        } else {
            // Closed from code, because a click cannot reach the lower dialog while the other one
            // covers it.
            bottom->done(false);
            gui::settle();
            // The upper dialog still holds the screen, so closing the lower one must not enable it
            // early.
            QVERIFY(!screen->isEnabled());
            GUI_ANSWER(screen, QStringLiteral("Да два"));
        }
        QVERIFY(screen->isEnabled());
        QVERIFY(lower.answer.has_value() && upper.answer.has_value());
        // The upper dialog is confirmed in both rows. The lower one is confirmed in one row and
        // closed with false in the other, so only the presence of its answer is checked.
        QCOMPARE(*upper.answer, true);
    }

    // The window is 400 pixels wide: a title bar takes for its side columns only what their buttons
    // need, so the title keeps the rest, and the title stays centred between columns of equal width.
    void titleBarLeavesTheTitleItsRoom_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("actions");
        QTest::newRow("long title, one action") << QStringLiteral("TRON-кошелёк (USDT)") << 1;
        QTest::newRow("two actions") << QStringLiteral("История") << 2;
        QTest::newRow("no action") << QStringLiteral("Отправить USDT") << 0;
    }
    void titleBarLeavesTheTitleItsRoom() {
        QFETCH(QString, title);
        QFETCH(int, actions);
        ui::TitleBar bar(title);
        for (int i = 0; i < actions; ++i)
            bar.addAction(ui::Icon::Refresh, QStringLiteral("Обновить %1").arg(i), [] {});
        // At least as wide as it asks: where a platform's face is wider, the title still fits.
        const int width = std::max(400, bar.minimumSizeHint().width());
        bar.resize(width, bar.height());
        bar.show();
        auto* label = bar.findChild<QLabel*>();
        QVERIFY(label);
        QTRY_VERIFY(label->isVisible());
        // Margins of 6 on each side and two columns of 48 pixels per button on the busier side.
        const int sides = bar.minimumSizeHint().width() - label->minimumSizeHint().width();
        // With no action or one action this gives 12 + 96 = 108 pixels, and with two it gives 12 +
        // 192 = 204, which leaves the title 196 of 400. Each side is allowed room for one button
        // even without actions.
        const int needed = 12 + 2 * 48 * std::max(1, actions);
        QVERIFY2(sides <= needed,
                 qPrintable(QStringLiteral("the sides take %1 pixels, %2 would do").arg(sides).arg(needed)));
        // Mapped into the bar's coordinates, as the label's own rectangle starts at zero.
        const int centre = label->mapTo(&bar, label->rect().center()).x();
        // Integer rounding can cost a pixel: a label 292 wide that starts at x = 54 has its centre
        // at 145, which maps to 199, while half of 400 is 200.
        QVERIFY2(std::abs(centre - width / 2) <= 1,
                 qPrintable(QStringLiteral("title centred at %1").arg(centre)));
    }

    // A secret goes on the clipboard with the markers that keep it out of Windows' clipboard
    // history and cloud sync and out of Linux clipboard managers, and comes off again on its own;
    // something the user copied over it in the meantime stays.
    void secretsLeaveTheClipboardAndItsHistory_data() {
        QTest::addColumn<bool>("copiedOver");
        QTest::newRow("still the secret: cleared") << false;
        QTest::newRow("copied over: left alone") << true;
    }
    void secretsLeaveTheClipboardAndItsHistory() {
        QFETCH(bool, copiedOver);
        QClipboard* clipboard = QGuiApplication::clipboard();
        const QString secret = QStringLiteral("abandon ability able about above absent");
        // The second argument is the time in milliseconds after which the secret is removed again,
        // kept short for the test.
        ui::copySecret(secret, 100);
        const QMimeData* data = clipboard->mimeData();
        QVERIFY(data);
        QCOMPARE(data->text(), secret);
        QCOMPARE(data->data(ui::kPasswordManagerHintMime), QByteArray("secret"));
        // A format that is absent reads back as an empty array, so comparing with four zero bytes
        // also proves that each marker was set.
        for (const QString& windowsFormat :
             {ui::kExcludeFromMonitorsMime, ui::kNoHistoryMime, ui::kNoCloudMime})
            QCOMPARE(data->data(windowsFormat), QByteArray(4, '\0'));
        if (copiedOver) {
            clipboard->setText(QStringLiteral("TXLmZpMb8Nb3HpQ21tDDTPKUmj2BP71QQk"));
            // Waits well past the 100 milliseconds, so the removal has had its chance to run
            // before the copied text is checked.
            QTest::qWait(300);
            QCOMPARE(clipboard->text(), QStringLiteral("TXLmZpMb8Nb3HpQ21tDDTPKUmj2BP71QQk"));
        } else {
            // Polls instead of waiting a fixed time, because the timer may fire late on a busy
            // machine.
            QTRY_COMPARE(clipboard->text(), QString());
        }
    }

    void messageBarShowsForItsDurationAndANewMessageReplacesTheOld() {
        gui::TestWindow window([] { return makeScreen(QStringLiteral("root")); });
        ui::MessageBar* bar = window.root()->messageBar();
        ui::showMessage(window.current(), QStringLiteral("Адрес скопирован"));
        QCOMPARE(window.messageText(), QStringLiteral("Адрес скопирован"));
        // No duration was passed to showMessage(), so this is the default in milliseconds.
        QCOMPARE(bar->duration(), 4000);
        QCOMPARE(bar->background(), QColor(0x1A, 0x1A, 0x1A));
        QVERIFY(bar->geometry().bottom() <= window.root()->height());

        // Shown while the first message still has nearly 4 seconds to run, so the bar must take
        // over the new text, colour and duration at once.
        ui::showError(window.current(), QStringLiteral("❌ Ошибка: x"), 60);
        QCOMPARE(window.messageText(), QStringLiteral("❌ Ошибка: x"));
        QCOMPARE(bar->background(), QColor(0x3A, 0x1A, 0x1A));
        // The limit of 2 seconds is shorter than the first message's 4, so the bar can only pass
        // by obeying the new 60 milliseconds.
        QTRY_COMPARE_WITH_TIMEOUT(window.messageText(), QString(), 2000);
    }

    void textFieldShowsAndClearsItsError() {
        ui::TextField field(QStringLiteral("Сумма"));
        field.show();
        // The field's label is also the name of the inner line edit, which is where assistive
        // tools look for it.
        QCOMPARE(field.edit()->accessibleName(), QStringLiteral("Сумма"));
        field.setError(QStringLiteral("Введите сумму"));
        QCOMPARE(field.error(), QStringLiteral("Введите сумму"));
        // An empty text removes the error; there is no separate call for it here.
        field.setError({});
        QCOMPARE(field.error(), QString());
    }

    void primaryButtonBusyStateDisablesAndKeepsItsName() {
        ui::PrimaryButton button(QStringLiteral("Отправить"));
        QSignalSpy clicks(&button, &QPushButton::clicked);
        button.show();
        button.setBusy(true);
        QVERIFY(!button.isEnabled());
        QCOMPARE(button.text(), QString());
        // The visible text is dropped while busy, so the accessible name has to carry it or the
        // button would become nameless to a screen reader.
        QCOMPARE(button.accessibleName(), QStringLiteral("Отправить"));
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks.count(), 0);
        button.setBusy(false);
        QCOMPARE(button.text(), QStringLiteral("Отправить"));
        // Clicking again shows that leaving the busy state restores the input as well as the text.
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks.count(), 1);
    }

    void qrCodeDecodesBackToItsText_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("VRNT address") << "T0123456789abcdef0123456789abcdef0";
        // Text outside ASCII fails the round trip if the encoder and the decoder disagree on the
        // character encoding.
        QTest::newRow("cyrillic") << "Адрес кошелька";
        QTest::newRow("empty text") << "";
    }

    void qrCodeDecodesBackToItsText() {
        QFETCH(QString, text);
        const QImage modules = ui::QrView::render(text);
        QVERIFY(!modules.isNull());
        QCOMPARE(modules.pixelColor(0, 0), QColor(Qt::white)); // quiet zone
        if (text.isEmpty()) {
            // Nothing to encode: a blank white square of the smallest code's size.
            QCOMPARE(modules.width(), 21 + 2 * 4);
            // The centre of the 29 by 29 image is pixel (14, 14), inside the area where modules
            // would be drawn, so a white pixel there is not just the quiet zone.
            QCOMPARE(modules.pixelColor(modules.width() / 2, modules.height() / 2), QColor(Qt::white));
            return;
        }
        // The rendered image has one pixel per module, too small to be detected reliably. Scaling
        // by a whole factor without smoothing makes each module a sharp 6 by 6 block.
        const QImage big = modules.scaled(modules.width() * 6, modules.height() * 6)
                               .convertToFormat(QImage::Format_Grayscale8);
        QCOMPARE(qr::decodeFirstText(big), std::optional<QString>(text));
    }

    // Screens set icons on every render; painting an icon caches its pixmaps by their identity, so
    // the same glyph, colour and size must give the same icon, not a new one each time.
    void iconsAreMadeOncePerGlyphColourAndSize() {
        const QIcon first = ui::Icons::icon(ui::Icon::Refresh, ui::colors::accent, 20);
        QCOMPARE(ui::Icons::icon(ui::Icon::Refresh, ui::colors::accent, 20).cacheKey(), first.cacheKey());
        // Each of these differs from the first icon in exactly one of glyph, colour and size, so a
        // cache key that ignored any of them would be caught.
        const QIcon others[] = {ui::Icons::icon(ui::Icon::History, ui::colors::accent, 20),
                                ui::Icons::icon(ui::Icon::Refresh, ui::colors::textMuted, 20),
                                ui::Icons::icon(ui::Icon::Refresh, ui::colors::accent, 24)};
        for (const QIcon& other : others)
            QVERIFY(other.cacheKey() != first.cacheKey());
        // Matching keys would also be possible for icons that draw nothing, so the pixmap itself
        // is checked too.
        QVERIFY(!first.pixmap(20).isNull());
    }

    void pullDownAtTheTopRequestsARefresh() {
        ui::RefreshScrollArea area;
        auto* content = new QWidget;
        // Taller than the 400 pixel area, so the content can scroll. It starts at the top, where
        // scrolling further up counts as a pull.
        content->setMinimumHeight(1200);
        area.setWidget(content);
        area.resize(300, 400);
        area.show();
        QSignalSpy spy(&area, &ui::RefreshScrollArea::refreshRequested);

        QWheelEvent notch(QPointF(50, 50), area.mapToGlobal(QPointF(50, 50)), {}, QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(area.viewport(), &notch);
        QCOMPARE(spy.count(), 0); // one notch is not a deliberate pull
        // The distance adds up between events: 120 units ask for nothing, and the second notch
        // brings the pull to 240 and triggers one request.
        QApplication::sendEvent(area.viewport(), &notch);
        QCOMPARE(spy.count(), 1);

        QTest::mousePress(area.viewport(), Qt::LeftButton, {}, QPoint(50, 20));
        // Built by hand so that it reports the left button as held, which makes the movement a
        // drag. It goes from y = 20 to y = 140, a pull of 120 pixels.
        QMouseEvent move(QEvent::MouseMove, QPointF(50, 140), area.viewport()->mapToGlobal(QPointF(50, 140)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area.viewport(), &move);
        QTest::mouseRelease(area.viewport(), Qt::LeftButton, {}, QPoint(50, 140));
        // One request from the wheel and one from the drag. A third would mean that a single drag
        // had asked twice, for instance on both move and release.
        QCOMPARE(spy.count(), 2);
    }
};

// Creates the QApplication that the widgets need and runs the slots. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestUiToolkit)
#include "tst_ui_toolkit.moc"
