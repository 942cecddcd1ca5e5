// TrayNotification: the script copy, the remembered path, and one notification per show.

#include "app/platform/assets.h"
#include "app/tray_notification.h"
#include "tests/common/fake_facilities.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Drives the static TrayNotification with a fake notification service and a temporary directory,
// then looks at the script file, the remembered path and the list of shown messages. The script
// directory, the service pointer and the asset root outlive a single test, so init() sets them
// again before each one and clears the remembered path. The coroutines are run to their end with
// QCoro::waitFor before anything is checked.
class TestTrayNotification : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_temp;
    fakes::LocalNotifications m_notifications;
    QString m_assetRoot;

    QString scriptFile() const { return m_temp.filePath(QStringLiteral("tray_notify.ps1")); }

private Q_SLOTS:
    // Runs once before the first init(), which needs the saved root to undo a test that pointed
    // Assets elsewhere.
    void initTestCase() { m_assetRoot = Assets::root(); }

    // A failed check leaves its test at once and skips any restoring lines at its end, so the
    // whole state is put back here. The script file is deleted because m_temp is shared by all the
    // tests.
    void init() {
        Assets::setRoot(m_assetRoot);
        QFile::remove(scriptFile());
        TrayNotification::setTemporaryDirectory(m_temp.path());
        TrayNotification::reset();
        m_notifications = fakes::LocalNotifications();
        TrayNotification::useNotifications(&m_notifications);
    }

    void cleanupTestCase() {
        // The service pointer refers to a member of this object, so it is cleared before the
        // object is destroyed.
        TrayNotification::useNotifications(nullptr);
        TrayNotification::setTemporaryDirectory({});
        Assets::setRoot(m_assetRoot);
    }

    void preloadCopiesTheScript() {
        QCoro::waitFor(TrayNotification::preload());
        QCOMPARE(TrayNotification::scriptPath(), std::optional<QString>(scriptFile()));
        QFile written(scriptFile());
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), *Assets::load(QStringLiteral("assets/tray_notify.ps1")));
        QVERIFY2(m_notifications.shown.isEmpty(), "preloading must not notify");
    }

    void preloadReplacesAnEarlierFile() {
        QFile stale(scriptFile());
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("old");
        stale.close();
        QCoro::waitFor(TrayNotification::preload());
        QFile written(scriptFile());
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), *Assets::load(QStringLiteral("assets/tray_notify.ps1")));
    }

    void showWithoutPreloadPreparesFirst() {
        QCoro::waitFor(TrayNotification::show());
        QVERIFY(QFile::exists(scriptFile()));
        QCOMPARE(m_notifications.shown,
                 QStringList{QStringLiteral("VRNT Wallet | Приложение свёрнуто в трей")});
    }

    void everyShowNotifiesOnce() {
        for (int i = 0; i < 3; ++i)
            QCoro::waitFor(TrayNotification::show());
        QCOMPARE(m_notifications.shown.size(), 3);
    }

    // A failed preparation must not be remembered: two calls fail against an empty asset root,
    // then the same show() succeeds once the root is back, and the one recorded message comes from
    // that last call.
    void missingAssetFailsSilentlyAndIsRetried() {
        const QTemporaryDir empty;
        Assets::setRoot(empty.path());
        QCoro::waitFor(TrayNotification::preload());
        QCoro::waitFor(TrayNotification::show());
        QVERIFY(!TrayNotification::scriptPath());
        QVERIFY(m_notifications.shown.isEmpty());

        Assets::setRoot(m_assetRoot);
        QCoro::waitFor(TrayNotification::show());
        QVERIFY(TrayNotification::scriptPath());
        QCOMPARE(m_notifications.shown.size(), 1);
    }

    void unwritableDirectoryFailsSilently() {
        // On Linux /proc is a kernel file system in which no ordinary directory can be made, so
        // the copy fails even for root.
        TrayNotification::setTemporaryDirectory(QStringLiteral("/proc/no-such-place"));
        QCoro::waitFor(TrayNotification::show());
        QVERIFY(!TrayNotification::scriptPath());
        QVERIFY(m_notifications.shown.isEmpty());
    }

    void withoutNotificationServiceNothingHappens() {
        TrayNotification::useNotifications(nullptr);
        QCoro::waitFor(TrayNotification::show());
        // The script is prepared even with no service to notify, so the path is set although
        // nothing is shown.
        QVERIFY(TrayNotification::scriptPath());
        TrayNotification::useNotifications(&m_notifications);
    }
};

QTEST_GUILESS_MAIN(TestTrayNotification)
#include "tst_tray_notification.moc"
