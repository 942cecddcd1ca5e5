// The host's window, engine and facilities, with a stand-in module: argument collection, the
// facility order, reveal after the first frame, failures of the module, close handling, the
// window-manager and tray facilities, and the single-instance lock.

#include "engine/qt/system_tray_facility.h"
#include "host/arguments.h"
#include "host/engine_project.h"
#include "host/engine_window.h"
#include "host/facility_registration.h"
#include "host/single_instance.h"
#include "host/ui_engine.h"
#include "host/window_manager_facility.h"

#include <QGuiApplication>
#include <QLayout>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace {

host::EngineProject testProject(const QStringList& arguments,
                                const QString& modulePath = QStringLiteral(VRNT_TEST_MODULE)) {
    host::EngineProject project;
    project.modulePath = modulePath;
    project.assetDirectory = QStringLiteral("/nowhere/assets_bundle");
    project.entryArguments = arguments;
    return project;
}

// Null when there is no controller, as after a failed open, or when the view's layout is empty.
// Otherwise the module's root is taken to be the layout's first item, so the view must have a
// layout and put the root there first.
QWidget* moduleRoot(const host::EngineWindow& window) {
    if (!window.controller() || !window.controller()->view()->layout()->count())
        return nullptr;
    return window.controller()->view()->layout()->itemAt(0)->widget();
}

} // namespace

class TestHostWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void collectArguments_data() {
        QTest::addColumn<QByteArrayList>("argv");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("two arguments") << QByteArrayList{"vrnt_wallet", "a", "b"} << QStringList{"a", "b"};
        QTest::newRow("none") << QByteArrayList{"vrnt_wallet"} << QStringList{};
        QTest::newRow("Qt's own options are kept") << QByteArrayList{"vrnt_wallet", "-platform", "offscreen"}
                                                   << QStringList{"-platform", "offscreen"};
        QTest::newRow("UTF-8") << QByteArrayList{"vrnt_wallet", "кошелёк"}
                               << QStringList{QStringLiteral("кошелёк")};
        // The bytes 0xff 0xfe cannot occur in UTF-8. Dropping the argument would move "y" from
        // index 2 to 1, and the module reads its arguments by position.
        QTest::newRow("invalid UTF-8 keeps its place empty")
            << QByteArrayList{"vrnt_wallet", "x", "\xff\xfe", "y"} << QStringList{"x", "", "y"};
    }

    void collectArguments() {
        QFETCH(QByteArrayList, argv);
        QFETCH(QStringList, expected);
        // The pointers borrow from `argv`, which outlives the call. Unlike a real argv there is no
        // null entry at the end, so the count is what bounds the read.
        std::vector<const char*> pointers;
        for (const QByteArray& argument : argv)
            pointers.push_back(argument.constData());
        QCOMPARE(host::CollectArguments(int(pointers.size()), pointers.data()), expected);
    }

    void projectLiesUnderData() {
        const auto project =
            host::EngineProject::fromBaseDirectory(QStringLiteral("data"), QStringLiteral("assets_bundle"));
        QCOMPARE(project.modulePath, QStringLiteral("data/app.so"));
        QCOMPARE(project.assetDirectory, QStringLiteral("data/assets_bundle"));
        QVERIFY(project.entryPoint.isEmpty());
    }

    void opensHiddenAndRegistersFacilitiesInOrder() {
        host::EngineWindow window(testProject({"ok", "second"}));
        // Open runs the module's entry before it returns, so the root and its properties can be
        // read below without turning the event loop.
        QVERIFY(window.Open(QStringLiteral("VRNT Wallet"), QPoint(10, 10), QSize(1280, 720)));
        QVERIFY(!window.isVisible());
        QCOMPARE(window.windowTitle(), QStringLiteral("VRNT Wallet"));
        QCOMPARE(window.size(), QSize(1280, 720));
        QCOMPARE(window.controller()->engine()->facilityNames(),
                 QStringList({"messaging_core", "local_notifications", "screen_info", "system_tray",
                              "url_launcher", "window_manager"}));
        QWidget* root = moduleRoot(window);
        QVERIFY(root);
        // The entry adds one for each facility pointer that is not null: messaging, notifications,
        // screen, tray, urls and window. A single one left out would give 5.
        QCOMPARE(root->property("facilities").toInt(), 6);
        QCOMPARE(root->property("arguments").toStringList(), QStringList({"ok", "second"}));
        QVERIFY(QDir::isAbsolutePath(root->property("assetDir").toString()));
        QCOMPARE(window.content(), window.controller()->view());
        QCOMPARE(window.content()->geometry(), window.rect());
    }

    void revealedOnlyAfterTheFirstFrame() {
        host::EngineWindow window(testProject({"ok"}));
        // Both spies are connected before Open, so a signal sent while the module is being set up
        // would be counted too.
        QSignalSpy revealed(&window, &host::Win32Window::revealed);
        QSignalSpy shown(&window, &host::EngineWindow::firstFrameShown);
        QVERIFY(window.Open(QStringLiteral("VRNT Wallet"), QPoint(10, 10), QSize(1280, 720)));
        QWidget* root = moduleRoot(window);
        // The module asked for show and focus while it set up; nothing was drawn yet.
        QCOMPARE(root->property("visibleAfterShowRequest").toBool(), false);
        QVERIFY(!window.isVisible());
        // The property does not exist until the first paint, and a missing property reads as 0.
        QCOMPARE(root->property("paints").toInt(), 0);

        // Turns the event loop until the reveal comes or the wait times out; the first frame is
        // drawn in here.
        QTRY_COMPARE(revealed.count(), 1);
        QVERIFY(window.isVisible());
        // The root sets this when it is painted while its window is invisible, so true proves a
        // paint before the reveal. The property checked next is set by an on-screen paint that had
        // no hidden one before it, so it has to stay unset.
        QVERIFY2(root->property("paintedWhileHidden").toBool(),
                 "the window was shown before its content was drawn");
        QVERIFY(!root->property("firstPaintOnScreen").toBool());
        QTRY_COMPARE(shown.count(), 1);
        // One more turn of the loop, so that a second reveal still in the queue would show up in
        // the count.
        QTest::qWait(0);
        QCOMPARE(revealed.count(), 1);
    }

    // A module that cannot be loaded, lacks the entry or leaves the root unset gives 1. A code
    // returned by the entry passes through unchanged: "code:2" gives 2. In the first three rows
    // the mode has no effect, because the entry does not run.
    void moduleFailures_data() {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("missing module") << "missing"
                                        << "ok" << 1;
        QTest::newRow("broken module") << "broken"
                                       << "ok" << 1;
        QTest::newRow("module without the entry") << "foreign"
                                                  << "ok" << 1;
        QTest::newRow("module fails with its own code") << "test"
                                                        << "code:2" << 2;
        QTest::newRow("module creates no view") << "test"
                                                << "null" << 1;
    }

    void moduleFailures() {
        QFETCH(QString, module);
        QFETCH(QString, mode);
        QFETCH(int, exitCode);
        QTemporaryDir dir;
        QString path = QStringLiteral(VRNT_TEST_MODULE);
        if (module == QLatin1String("missing")) {
            // The temporary directory is empty, so nothing exists at this path.
            path = dir.filePath(QStringLiteral("app.so"));
        } else if (module == QLatin1String("broken")) {
            path = dir.filePath(QStringLiteral("app.so"));
            // The file is local to this branch: its destructor flushes and closes it, so the text
            // is on disk before Open tries to load it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a shared library");
        } else if (module == QLatin1String("foreign")) {
            path = QStringLiteral(VRNT_SETTINGS_WRITER); // an ELF file without the entry
        }
        host::EngineWindow window(testProject({mode}, path));
        QVERIFY(!window.Open(QStringLiteral("VRNT Wallet"), QPoint(10, 10), QSize(1280, 720)));
        QCOMPARE(window.failureExitCode(), exitCode);
        QVERIFY(!window.isOpen());
        QVERIFY(!window.controller());
        // Gives a reveal that was queued before the failure the chance to run; the window must
        // stay hidden even then.
        QTest::qWait(0);
        QVERIFY(!window.isVisible());
    }

    void closeRequests_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("endSession");
        QTest::addColumn<bool>("ends");
        QTest::newRow("plain close ends the window") << "ok" << false << true;
        QTest::newRow("prevent-close hands the close to the module") << "prevent" << false << false;
        QTest::newRow("session end overrides prevent-close") << "prevent" << true << true;
    }

    void closeRequests() {
        QFETCH(QString, mode);
        QFETCH(bool, endSession);
        QFETCH(bool, ends);
        host::EngineWindow window(testProject({mode}));
        QSignalSpy ended(&window, &host::Win32Window::ended);
        QVERIFY(window.Open(QStringLiteral("VRNT Wallet"), QPoint(10, 10), QSize(1280, 720)));
        // Waits for the reveal, so that the close reaches a window that is on screen.
        QTRY_VERIFY(window.isVisible());
        // A QPointer turns null when its widget is destroyed, which lets the check below see that
        // the view went with the window.
        QPointer<QWidget> root = moduleRoot(window);
        if (endSession)
            window.EndSession();
        else
            window.close();
        if (ends) {
            QTRY_COMPARE(ended.count(), 1);
            QVERIFY(!window.isOpen());
            QVERIFY2(!root, "the module's view outlived the window");
            QVERIFY(!window.controller());
        } else {
            // The listener raises the property from 0 to 1 on a later turn of the loop, hence the
            // wait. The checks after it then run once the request has been dealt with, not before.
            QTRY_COMPARE(root->property("closeRequests").toInt(), 1);
            QVERIFY(window.isOpen());
            QCOMPARE(ended.count(), 0);
        }
    }

    void windowManagerSettings() {
        // A plain window without engine or module is enough here. It is declared before the
        // manager that refers to it, and so is destroyed after it.
        host::Win32Window window;
        QVERIFY(window.Open(QStringLiteral("x"), QPoint(10, 10), QSize(1280, 720)));
        host::QtWindowManager manager(window);
        manager.restoreNormal();
        manager.setSize(QSize(400, 700));
        // Centring has to follow the resize, which keeps the top left corner. Centred at 1280x720
        // and then shrunk to 400x700, the window would sit 440 pixels too far left and 10 too
        // high.
        manager.center();
        manager.setMinimumSize(QSize(350, 600));
        manager.setSkipTaskbar(false);
        manager.setTitle(QStringLiteral("VRNT Wallet"));
        manager.show();
        manager.focus();
        QCOMPARE(window.size(), QSize(400, 700));
        QCOMPARE(window.minimumSize(), QSize(350, 600));
        QCOMPARE(window.windowTitle(), QStringLiteral("VRNT Wallet"));
        QCOMPARE(window.windowType(), Qt::Window);
        QCOMPARE(window.frameGeometry().center(), window.screen()->availableGeometry().center());
        // show and focus were both called above, but before the reveal they must not bring the
        // window up.
        QVERIFY2(!window.isVisible(), "shown before the reveal");

        // From the reveal on, show and hide take effect at once: the checks below run without a
        // turn of the loop.
        window.Reveal();
        QVERIFY(manager.isVisible());
        manager.hide();
        QVERIFY(!window.isVisible());
        manager.show();
        QVERIFY(window.isVisible());
        window.resize(100, 100);
        // Both sides of 100x100 lie below the minimum of 350x600, so each is raised to it.
        QCOMPARE(window.size(), QSize(350, 600));

        // Leaving the taskbar makes it a tool window and keeps a shown window shown.
        manager.setSkipTaskbar(true);
        QCOMPARE(window.windowType(), Qt::Tool);
        // Qt hides a widget when its window flags change, so the switch to a tool window has to
        // show it again.
        QVERIFY(window.isVisible());
        manager.setSkipTaskbar(false);
        QCOMPARE(window.windowType(), Qt::Window);
    }

    void windowManagerCloseRequests() {
        host::Win32Window window;
        QVERIFY(window.Open(QStringLiteral("x"), QPoint(10, 10), QSize(1280, 720)));
        host::QtWindowManager manager(window);
        int heard = 0;
        manager.setCloseListener([&heard] { ++heard; });
        // With prevent-close off the result is false and the close may go ahead, although a
        // listener is set.
        QVERIFY(!manager.handleCloseRequest());
        manager.setPreventClose(true);
        QVERIFY(manager.isPreventClose());
        QVERIFY(manager.handleCloseRequest());
        QCOMPARE(heard, 0); // heard on the next turn of the loop
        QTRY_COMPARE(heard, 1);
        manager.setCloseListener(nullptr);
        // Prevent-close works without a listener: the request is still held back, only nobody
        // hears of it, so the count stays at 1.
        QVERIFY(manager.handleCloseRequest());
        QTest::qWait(0);
        QCOMPARE(heard, 1);
    }

    void trayEventNames_data() {
        QTest::addColumn<int>("reason");
        QTest::addColumn<QString>("name");
        QTest::newRow("left click") << int(QSystemTrayIcon::Trigger) << "click";
        QTest::newRow("right click") << int(QSystemTrayIcon::Context) << "right-click";
        QTest::newRow("double click") << int(QSystemTrayIcon::DoubleClick) << "double-click";
        QTest::newRow("middle click") << int(QSystemTrayIcon::MiddleClick) << "middle-click";
        // A reason without a name of its own gives an empty string.
        QTest::newRow("unknown") << int(QSystemTrayIcon::Unknown) << "";
    }

    void trayEventNames() {
        QFETCH(int, reason);
        QFETCH(QString, name);
        QCOMPARE(engine::QtSystemTray::eventName(QSystemTrayIcon::ActivationReason(reason)), name);
    }

    void trayMenu() {
        engine::QtSystemTray tray;
        int opened = 0;
        int ended = 0;
        tray.setIcon(QIcon(), QStringLiteral("VRNT Wallet"), QStringLiteral("Varnet Wallet"));
        QCOMPARE(tray.icon()->toolTip(), QStringLiteral("Varnet Wallet"));
        // The entry with an empty label and no action becomes the separator between the two items.
        tray.setMenu({{QStringLiteral("🖥  Открыть кошелёк"), [&opened] { ++opened; }},
                      {QString(), nullptr},
                      {QStringLiteral("🚪  Закрыть кошелёк"), [&ended] { ++ended; }}});
        QCOMPARE(tray.icon()->contextMenu(), tray.menu());
        const QList<QAction*> actions = tray.menu()->actions();
        QCOMPARE(actions.size(), 3);
        QCOMPARE(actions[0]->text(), QStringLiteral("🖥  Открыть кошелёк"));
        QVERIFY(actions[1]->isSeparator());
        QCOMPARE(actions[2]->text(), QStringLiteral("🚪  Закрыть кошелёк"));
        // The labels begin with emoji, so the emoji font has to come first in the menu's list of
        // families.
        QCOMPARE(tray.menu()->font().families().value(0), QStringLiteral("Noto Color Emoji"));

        actions[2]->trigger();
        QCOMPARE(ended, 0); // after the menu has closed
        QTRY_COMPARE(ended, 1);

        // An item of a menu that has been replaced no longer acts.
        QPointer<QAction> old = actions[0];
        // The trigger only queues the action. The menu is replaced before the loop turns, so the
        // queued call must be dropped: `opened` stays 0, and the old QAction is destroyed.
        old->trigger();
        tray.setMenu({});
        QTest::qWait(0);
        QCOMPARE(opened, 0);
        QVERIFY(!old);
    }

    void singleInstanceLock() {
        const QTemporaryDir dir;
        // A path inside the temporary directory keeps this lock apart from that of a running
        // wallet.
        const QString name = dir.filePath(QStringLiteral("instance"));
        {
            host::SingleInstance first(name);
            QVERIFY(first.claim());
            host::SingleInstance second(name);
            QVERIFY2(!second.claim(), "two instances held the lock");
            // A failed claim does not imply a successful hand-over; callers have to check both
            // results.
            QVERIFY(!second.handOver(0));
        }
        // The lock goes with the instance that held it.
        host::SingleInstance later(name);
        // `first` was destroyed at the end of the block above, so the same name can be claimed
        // again.
        QVERIFY(later.claim());
    }

    void defaultInstanceNameIsPerUserAndOverridable() {
        qputenv("VRNT_INSTANCE_NAME", "vrnt-test-profile");
        const QString named = host::SingleInstance::defaultName();
        // The variable is read at each call, so it must be gone before the standard name is asked
        // for.
        qunsetenv("VRNT_INSTANCE_NAME");
        const QString standard = host::SingleInstance::defaultName();
        // The result may be a full path, so only its file name is checked, and of that only the
        // part up to the dash.
        QVERIFY(QFileInfo(named).fileName().startsWith(QLatin1String("vrnt-test-profile-")));
        QVERIFY(QFileInfo(standard).fileName().startsWith(QLatin1String("vrnt-wallet-")));
        QVERIFY(named != standard);
    }
};

// The tests create widgets, so they need the application object this macro sets up; a guiless main
// would not do.
QTEST_MAIN(TestHostWindow)
#include "tst_host_window.moc"
