// The application shell with fake facilities: window settings, tray set-up, close to tray, the
// tray menu, and the mend for desktops without a notification area.

#include "app/screens/splash_screen.h"
#include "app/services/http_client.h"
#include "app/services/update_service.h"
#include "app/tray_notification.h"
#include "app/ui/navigator.h"
#include "app/ui/root_view.h"
#include "app/varnet_app.h"
#include "tests/common/fake_facilities.h"
#include "tests/common/test_env.h"

#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Compared as the whole list of shown notifications, so both a changed wording and a second
// notification fail the test.
const QString kNotification = QStringLiteral("VRNT Wallet | Приложение свёрнуто в трей");

} // namespace

// On Windows the close sound and the tray notification are PowerShell processes started by
// platform_win (tested there), not calls of the facilities counted here.
#ifdef Q_OS_WIN
#define SKIP_ON_WINDOWS() QSKIP("sound and notification go through PowerShell on Windows")
#else
// Expands to nothing here, so the semicolon after the call is an empty statement. With QSKIP, the
// test returns at that point, which is why the macro comes before start().
#define SKIP_ON_WINDOWS()
#endif

// Each test gets new fakes from init(), adjusts them where it needs to, calls start(), and then
// acts through the fakes: a close request on the window, an event or a menu choice on the tray.
// The fakes record what the application did in return.
class TestVarnetApp : public QObject {
    Q_OBJECT

private:
    // Declared before m_app, so that even without cleanup() the application would be destroyed
    // first and the facilities it was built on after it.
    std::unique_ptr<fakes::All> m_fakes;
    // Null until start(); the test of a host without a window builds its own root and leaves this
    // one null.
    std::unique_ptr<VarnetApp> m_app;
    std::unique_ptr<QTemporaryDir> m_temp;
    std::unique_ptr<ScopedSettings> m_settings;

    // Kept out of init() so that a test can change a fake before the application sees it, as the
    // tests for a missing notification area and a failing notification do.
    void start() { m_app = std::make_unique<VarnetApp>(m_fakes->facilities()); }
    fakes::WindowManager& window() { return m_fakes->window; }
    fakes::SystemTray& tray() { return m_fakes->tray; }
    fakes::LocalNotifications& notifications() { return m_fakes->notifications; }
    // Counts whole entries equal to the name in the fake window's call log.
    int count(const QString& call) { return int(window().calls.count(call)); }

private Q_SLOTS:
    // TrayNotification is used through static functions, so what one test left in it would reach
    // the next. The temporary directory is set before any start(), because start-up already
    // prepares the script there.
    void init() {
        m_settings = std::make_unique<ScopedSettings>();
        m_temp = std::make_unique<QTemporaryDir>();
        TrayNotification::setTemporaryDirectory(m_temp->path());
        TrayNotification::reset();
        m_fakes = std::make_unique<fakes::All>();
    }

    // The application goes first, while the fakes still exist: its destruction clears the close
    // listener and the tray handler in them. The fakes go last.
    void cleanup() {
        m_app.reset();
        // Takes the static side off the fake notifications before m_fakes.reset() destroys them.
        TrayNotification::useNotifications(nullptr);
        TrayNotification::setTemporaryDirectory({});
        TrayNotification::reset();
        m_fakes.reset();
    }

    // Works on the fake window alone, with no VarnetApp. The whole call log is compared, so an
    // added, missing or moved call fails as well as a wrong value.
    void windowSettingsAreAppliedInOrder() {
        VarnetApp::applyWindowSettings(window());
        QCOMPARE(window().calls, QStringList({"restoreNormal", "setSize", "center", "setMinimumSize",
                                              "setSkipTaskbar", "setTitle", "show", "focus"}));
        QCOMPARE(window().size, QSize(400, 700));
        QCOMPARE(window().minimumSize, QSize(350, 600));
        QCOMPARE(window().skipTaskbar, false);
        QCOMPARE(window().title, QStringLiteral("VRNT Wallet"));
    }

    void startUpSetsUpTrayAndWindow() {
        start();
        QCOMPARE(tray().iconsSet, 1);
        QVERIFY2(!tray().icon.isNull(), "the tray icon asset did not load");
        QCOMPARE(tray().title, QStringLiteral("VRNT Wallet"));
        QCOMPARE(tray().tooltip, QStringLiteral("Varnet Wallet"));
        // The empty middle label is part of the comparison: the menu has exactly three entries in
        // this order.
        QCOMPARE(tray().menuLabels(), QStringList({QStringLiteral("🖥  Открыть кошелёк"),
                                                   QString(), QStringLiteral("🚪  Закрыть кошелёк")}));
        QVERIFY(window().preventClose);
        QVERIFY(window().closeListener);
        // The notification script is prepared up front.
        QTRY_VERIFY(TrayNotification::scriptPath().has_value());
        // The dereference relies on the wait above, which returns from the test if no path ever
        // appears.
        QCOMPARE(*TrayNotification::scriptPath(), m_temp->filePath(QStringLiteral("tray_notify.ps1")));
    }

    // A depth of 1 means the splash screen is the bottom of the stack, with no other screen
    // beneath it.
    void firstScreenIsTheRootRoute() {
        start();
        ui::Navigator* navigator = m_app->rootView()->navigator();
        QCOMPARE(navigator->depth(), 1);
        QVERIFY(navigator->current());
        QVERIFY2(qobject_cast<SplashScreen*>(navigator->current()), "the first screen is the splash screen");
    }

    void closeHidesToTrayWithSoundAndNotification() {
        SKIP_ON_WINDOWS();
        start();
        // Shown first, so that finding it invisible after the close request proves that it was
        // hidden.
        window().show();
        window().requestClose();
        QVERIFY(!window().visible);
        QVERIFY(!window().ended);
        // The sound is counted as soon as the request returns, while the notification may arrive
        // on a later turn of the event loop and is waited for.
        QCOMPARE(notifications().sounds, 1);
        QTRY_COMPARE(notifications().shown, QStringList{kNotification});
        QVERIFY(!tray().removed);
    }

    void everyCloseNotifiesAgain() {
        SKIP_ON_WINDOWS();
        start();
        // Three rounds show that nothing is spent by the first close. The tray click brings the
        // window back each time, and both totals must equal the round number: 1, 2, then 3.
        for (int round = 1; round <= 3; ++round) {
            tray().report(QStringLiteral("click"));
            QVERIFY(window().visible);
            window().requestClose();
            QVERIFY(!window().visible);
            QCOMPARE(notifications().sounds, round);
            QTRY_COMPARE(notifications().shown.size(), round);
        }
    }

    void closeBeforePreloadFinishedStillNotifies() {
        SKIP_ON_WINDOWS();
        // Nothing prepared yet (as if the preload had not got round to it).
        start();
        // Runs after start(), so the close below finds the state of TrayNotification cleared and
        // the notification still has to come, exactly once.
        TrayNotification::reset();
        window().requestClose();
        QTRY_COMPARE(notifications().shown, QStringList{kNotification});
        QVERIFY(TrayNotification::scriptPath().has_value());
    }

    void failingNotificationStillHides() {
        SKIP_ON_WINDOWS();
        // Makes the fake refuse the notification. The window must hide and the sound must play all
        // the same, so neither may depend on that answer.
        notifications().answer = false;
        start();
        window().show();
        window().requestClose();
        QVERIFY(!window().visible);
        QCOMPARE(notifications().sounds, 1);
    }

    // The exit item has to work from both states, since the tray menu is also there while the
    // window is hidden.
    void exitItemEndsWithoutSoundOrNotification_data() {
        QTest::addColumn<bool>("windowVisible");
        QTest::newRow("window shown") << true;
        QTest::newRow("window hidden in the tray") << false;
    }

    void exitItemEndsWithoutSoundOrNotification() {
        QFETCH(bool, windowVisible);
        start();
        if (windowVisible)
            window().show();
        QVERIFY(tray().choose(QStringLiteral("🚪  Закрыть кошелёк")));
        QVERIFY(m_app->exitRequested());
        // With close prevention still on, the close would be treated like the window's own close
        // button and lead back to the tray.
        QVERIFY(!window().preventClose);
        QVERIFY(window().ended);
        // Prevent-close goes off before the close is asked for.
        QVERIFY(window().calls.lastIndexOf(QStringLiteral("setPreventClose")) <
                window().calls.lastIndexOf(QStringLiteral("close")));
        QCOMPARE(notifications().sounds, 0);
        // Gives queued work one pass of the event loop; without it, a notification posted for
        // later would escape the check below.
        QTest::qWait(0);
        QCOMPARE(notifications().shown, QStringList());
    }

    void closeAfterExitRequestIsNotIntercepted() {
        start();
        QVERIFY(tray().choose(QStringLiteral("🚪  Закрыть кошелёк")));
        // Taken after the exit choice, so only a hide caused by the late close event can change
        // the number.
        const int hides = count(QStringLiteral("hide"));
        window().closeListener(); // a late close event from the window
        QCOMPARE(count(QStringLiteral("hide")), hides);
        QCOMPARE(notifications().sounds, 0);
    }

    void withoutNotificationAreaCloseEndsTheProgram() {
        // Has to be set before start(). With no tray icon, a hidden window could not be brought
        // back, so here a close request ends the program, silently.
        tray().available = false;
        start();
        window().show();
        window().requestClose();
        QVERIFY(window().ended);
        QVERIFY(m_app->exitRequested());
        QCOMPARE(notifications().sounds, 0);
        QTest::qWait(0);
        QCOMPARE(notifications().shown, QStringList());
    }

    // Each row gives the event, the window's state before and after it, and the number of menu
    // pop-ups. A right click on a hidden window, for example, leaves it hidden and opens the menu
    // once.
    void trayEvents_data() {
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("startVisible");
        QTest::addColumn<bool>("visibleAfter");
        QTest::addColumn<int>("menuPopUps");
        QTest::newRow("click shows the hidden window") << "click" << false << true << 0;
        QTest::newRow("click leaves a visible window visible") << "click" << true << true << 0;
        QTest::newRow("right click only opens the menu") << "right-click" << false << false << 1;
        QTest::newRow("double click is ignored") << "double-click" << false << false << 0;
        QTest::newRow("middle click is ignored") << "middle-click" << false << false << 0;
    }

    void trayEvents() {
        QFETCH(QString, event);
        QFETCH(bool, startVisible);
        QFETCH(bool, visibleAfter);
        QFETCH(int, menuPopUps);
        start();
        // Written straight into the fake, which puts the window in the row's state whatever
        // start-up did to it.
        window().visible = startVisible;
        tray().report(event);
        QCOMPARE(window().visible, visibleAfter);
        QCOMPARE(tray().menuPopUps, menuPopUps);
    }

    void openItemShowsTheWindow() {
        start();
        window().requestClose();
        QVERIFY(!window().visible);
        QVERIFY(tray().choose(QStringLiteral("🖥  Открыть кошелёк")));
        QVERIFY(window().visible);
        // Opening from the menu must not set the exit flag, or the next close would end the
        // program instead of hiding the window.
        QVERIFY(!m_app->exitRequested());
    }

    // An accepted update ends the program the way the tray menu's exit item does: the window is
    // closed for real (the host's loop ends with it, on Windows the host's own), not the Qt event
    // loop alone, which does not run the program on Windows. tests/host/tst_update_quit proves
    // the whole end with the real host window.
    void updateQuitClosesTheWindowAsTheExitItemDoes_data() {
        QTest::addColumn<bool>("windowVisible");
        QTest::newRow("window shown") << true;
        QTest::newRow("window hidden in the tray") << false;
    }

    // A second application with its own fakes takes the exit item's path and serves as the
    // reference; the two call logs are then compared.
    void updateQuitClosesTheWindowAsTheExitItemDoes() {
        QFETCH(bool, windowVisible);
        fakes::All exitItemFakes;
        VarnetApp exitItemApp(exitItemFakes.facilities());
        // Drops the calls made during start-up, so that only those of the exit remain. The same is
        // done for the application under test further down.
        exitItemFakes.window.calls.clear();
        QVERIFY(exitItemFakes.tray.choose(QStringLiteral("🚪  Закрыть кошелёк")));

        start();
        if (windowVisible)
            window().show();
        window().calls.clear();
        VarnetApp::installUpdateQuit(m_app.get());
        VarnetApp::quitForUpdate(m_app.get());
        QCOMPARE(window().calls, exitItemFakes.window.calls);
        // Pins the exact calls as well: two logs that were both empty or both wrong would pass the
        // comparison above.
        QCOMPARE(window().calls, QStringList({"setPreventClose", "close"}));
        QVERIFY(m_app->exitRequested());
        QVERIFY(!window().preventClose);
        QVERIFY2(window().ended, "the window was not closed for good");
        QCOMPARE(notifications().sounds, 0);
        QTest::qWait(0);
        QCOMPARE(notifications().shown, QStringList());
        // The handler is held by UpdateService, not by the application, so it is removed before
        // cleanup() destroys m_app.
        UpdateService::setQuitHandler({});
    }

    // A host without a window facility: the root is torn down (its tray icon with it) on the
    // next turn of the loop, and the loop ends with 0.
    void updateQuitWithoutAWindowEndsTheLoopWithZero() {
        engine::Facilities facilities = m_fakes->facilities();
        facilities.window = nullptr;
        // Created without an owner in the test, because ending the program is what must delete it.
        // The QPointer turns null when that happens, which the last checks use.
        QPointer<VarnetApp> root = new VarnetApp(facilities);
        QEventLoop loop;
        // Nothing runs until loop.exec(). The two zero timers then fire in the order they were
        // made, so the second looks at the root after the quit call has returned.
        QTimer::singleShot(0, &loop, [&root] { VarnetApp::quitForUpdate(root.data()); });
        // Still there right after the call: the update flow that called it is still running.
        QTimer::singleShot(0, &loop, [&root] { QVERIFY(root); });
        // The test itself never ends this loop, so a return from exec() is the work of
        // quitForUpdate().
        const int code = loop.exec();
        // Stands before the checks because a failing check returns from the test and would skip
        // it, leaving later tests without it.
        HttpClient::reopen();
        QCOMPARE(code, 0);
        QVERIFY2(!root, "the root is torn down");
        QVERIFY(tray().removed);
        QVERIFY(!tray().handler);
    }

    void disposingTheRootLetsGoOfTheFacilities() {
        start();
        // Destroys the application while the fakes live on, so that what it left in them can be
        // read. The reset in cleanup() then finds a null pointer and does nothing.
        m_app.reset();
        QVERIFY(!window().closeListener);
        QVERIFY(!tray().handler);
        QVERIFY(tray().removed);
    }
};

QTEST_MAIN(TestVarnetApp)
#include "tst_varnet_app.moc"
