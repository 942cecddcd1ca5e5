// How an accepted update ends the program, with the real pieces the Linux program is made of: the
// host window (host::Win32Window, quit-on-destroy, the module's view torn down with it as the
// engine window does), its window-manager and tray facilities, the root VarnetApp with the update
// end the module's entry wires (VarnetApp::installUpdateQuit), and the update flow itself: the
// offer is checked, shown, accepted with "Обновить", the signed installer downloaded and verified.
// Only the start of the installer is recorded instead of run (it is a Windows program). The quit is
// not swapped out: the window closes as the tray menu's exit closes it, and the application's own
// event loop ends with 0 after the root has gone. The same end under wine, with the real program
// and the host's own message loop: tests/wine/e2e_wine.sh.

#include "app/platform/config.h"
#include "app/screens/update_dialog.h"
#include "app/screens/update_flow.h"
#include "app/services/http_client.h"
#include "app/services/update_service.h"
#include "app/tray_notification.h"
#include "app/ui/detach.h"
#include "app/ui/dialogs.h"
#include "app/ui/root_view.h"
#include "app/varnet_app.h"
#include "engine/qt/system_tray_facility.h"
#include "host/win32_window.h"
#include "host/window_manager_facility.h"
#include "tests/common/fake_facilities.h"
#include "tests/common/gui_helpers.h"
#include "tests/common/test_env.h"
#include "tests/unit/tst_update_fixtures.h"

#include <QApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;
using namespace update_test;

namespace {

// The host window as the program has it: the module's view is its content and goes when the window
// ends, before the loop is left (host::EngineWindow drops its view controller there).
class HostWindow final : public host::Win32Window {
protected:
    void BeforeDestroy() override {
        QWidget* view = content();
        if (!view)
            return;
        // The process would end here and take the waiting steps of an open dialog (the update's)
        // along; this one goes on, so they are let finish first rather than left behind.
        for (ui::Dialog* dialog : view->findChildren<ui::Dialog*>()) {
            dialog->done({});
            QCoreApplication::sendPostedEvents(dialog, QEvent::MetaCall);
        }
        delete view;
    }
};

// Watchdog for a loop that never ends: a code no real end gives.
constexpr int kStuck = 99;
constexpr int kLimitMs = 60000;

} // namespace

class TestUpdateQuit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QString error;
        QVERIFY2(m_kit.create(&error), qPrintable(error));
        m_signed = m_kit.sign(minimalPe(), &error);
        QVERIFY2(!m_signed.isEmpty(), qPrintable(error));
    }

    void acceptedUpdateClosesTheHostWindowAndEndsTheLoopWithZero_data() {
        QTest::addColumn<bool>("hiddenFirst");
        QTest::newRow("window shown") << false;
        // The offer is accepted while shown; the window may have gone to the tray meanwhile.
        QTest::newRow("window hidden to the tray while downloading") << true;
    }

    void acceptedUpdateClosesTheHostWindowAndEndsTheLoopWithZero() {
        QFETCH(bool, hiddenFirst);
        ScopedSettings settings;
        ScopedInstallerFolder folder;
        QTemporaryDir temp;
        TrayNotification::setTemporaryDirectory(temp.path());
        TrayNotification::reset();

        LoopbackServer server;
        const QString setupUrl = server.url("/vrnt_wallet_1.2.0_setup.exe");
        server.set("/version",
                   json(R"({"app_version":"1.2.0","download_url":")" + setupUrl.toUtf8() + R"("})"));
        server.set("/vrnt_wallet_1.2.0_setup.exe", answer(200, m_signed, "application/octet-stream"));
        Config config = Config::current();
        config.updateUrl = server.url("/version");
        config.updateCaFile = m_kit.caFile();
        config.updateSignerSha256 = m_kit.fingerprint();
        ScopedConfig scoped(config);

        QStringList launched;
        UpdateService::setLauncher([&launched](const QString& path, QString*) {
            launched << path;
            return true;
        });

        int code = -1;
        QPointer<VarnetApp> root;
        bool rootGoneAtTheEnd = false;
        {
            HostWindow window;
            QVERIFY(window.Open(u"VRNT Wallet"_s, QPoint(10, 10), QSize(1280, 720)));
            window.SetQuitOnDestroy(true);
            host::QtWindowManager manager(window);
            engine::QtSystemTray tray;
            fakes::LocalNotifications notifications;
            engine::Facilities facilities;
            facilities.notifications = &notifications;
            facilities.tray = &tray;
            facilities.window = &manager;
            // A test that fails before the end: the root goes before the facilities it uses.
            const auto dropRoot = qScopeGuard([&root] { delete root.data(); });

            VarnetApp::applyWindowSettings(manager);
            root = new VarnetApp(facilities);
            VarnetApp::installUpdateQuit(root);
            window.SetContent(root);
            window.Reveal();
            QTRY_VERIFY(window.isVisible());
            QVERIFY(manager.isPreventClose());

            // What the home screen starts 2 s after it is shown.
            ui::detach(checkForUpdateAndOffer(root->rootView()), "the update check");
            QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<UpdateDialog*>(gui::openDialog(root->rootView())), 20000);
            auto* dialog = qobject_cast<UpdateDialog*>(gui::openDialog(root->rootView()));
            QVERIFY(gui::findButton(dialog, UpdateDialog::kUpdate));

            // What the program's main does from here on: run the loop until the window ends it. The
            // click comes from inside the loop, as a user's does: an end reached before the loop
            // ran would find no loop to leave.
            bool clicked = false;
            QTimer::singleShot(0, dialog, [&] {
                clicked = gui::clickButton(dialog, UpdateDialog::kUpdate);
                if (hiddenFirst)
                    manager.hide();
            });
            connect(qApp, &QCoreApplication::aboutToQuit, this, [&] { rootGoneAtTheEnd = root.isNull(); });
            QTimer watchdog;
            watchdog.setSingleShot(true);
            connect(&watchdog, &QTimer::timeout, qApp, [] { QCoreApplication::exit(kStuck); });
            watchdog.start(kLimitMs);
            code = QApplication::exec();
            disconnect(qApp, &QCoreApplication::aboutToQuit, this, nullptr);
            QVERIFY2(clicked, "no enabled button: Обновить");

            QVERIFY2(!window.isOpen(), "the host window is still open");
            QVERIFY(!window.isVisible());
        }
        UpdateService::setLauncher({});
        UpdateService::setQuitHandler({});
        TrayNotification::setTemporaryDirectory({});
        TrayNotification::reset();
        HttpClient::reopen();

        QVERIFY2(code != kStuck, "the event loop did not end: the update's quit left the program running");
        QCOMPARE(code, 0);
        QCOMPARE(launched.size(), 1);
        QCOMPARE(launched.first(), folder.file(u"vrnt_wallet_1.2.0_setup.exe"_s));
        QVERIFY2(rootGoneAtTheEnd, "the root (and its tray icon) outlived the loop");
    }

private:
    SigningKit m_kit;
    QByteArray m_signed;
};

QTEST_MAIN(TestUpdateQuit)
#include "tst_update_quit.moc"
