/*
 * Drives the splash screen in a test window and checks where it leads: to the home screen when an
 * address is stored, to the seed screen when none is. A test writes the store first, because the
 * route is decided from it, then opens the window and polls until the splash screen is gone. Other
 * tests replace the splash screen before or during routing, or step its entrance animation by
 * setting the controller's time. The route delay is static state shared between tests, so init()
 * shortens it and cleanup() puts the default back.
 */
#include "app/platform/sealed_storage.h"
#include "app/platform/settings_store.h"
#include "app/screens/screen_factory.h"
#include "app/screens/seed_screen.h"
#include "app/screens/splash_screen.h"
#include "app/services/wallet_service.h"
#include "app/ui/theme.h"
#include "tests/common/screen_test.h"
#include "tests/common/test_env.h"

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariantAnimation>

#include <functional>
#include <optional>

using namespace std::chrono_literals;

namespace {

const QString kPhrase =
    QStringLiteral("legal winner thank year wave sausage worth useful legal winner thank yellow");

// Where the splash screen hands over to.
enum class Route { Home, Seed };

bool isHomeScreen(const QWidget* screen) {
    return screen && (screen->inherits("HomeScreen") || screen->objectName() == QLatin1String("homeScreen"));
}

// Calls back for every event the application delivers, before its receiver sees it.
class EventWatch : public QObject {
public:
    explicit EventWatch(std::function<void(QObject*, QEvent*)> onEvent)
        : m_onEvent(std::move(onEvent)) {
        // A filter on the application object sees events for every receiver in the main thread. It
        // is installed in the body, after m_onEvent is set, so an event can't reach an empty
        // callback. QObject's destructor removes it.
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        m_onEvent(receiver, event);
        return false;
    }

private:
    std::function<void(QObject*, QEvent*)> m_onEvent;
};

} // namespace

class TestSplashScreen : public gui::ScreenTest {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        // Nodes that refuse at once: the home screen a route ends on loads without waiting.
        setUp(Network::Refused);
        SplashScreen::setRouteDelay(20ms);
    }
    void cleanup() {
        tearDown();
        SplashScreen::setRouteDelay(SplashScreen::kDefaultRouteDelay);
    }

    void routesByStoredWallet_data() {
        QTest::addColumn<QString>("store");
        QTest::addColumn<Route>("expected");
        QTest::newRow("nothing stored") << "empty" << Route::Seed;
        QTest::newRow("wallet stored") << "wallet" << Route::Home;
        QTest::newRow("wallet deleted") << "deleted" << Route::Seed;
        // The active address decides, not the mnemonic.
        QTest::newRow("mnemonic without address") << "seed only" << Route::Seed;
        QTest::newRow("address without mnemonic") << "address only" << Route::Home;
    }
    void routesByStoredWallet() {
        QFETCH(QString, store);
        QFETCH(Route, expected);
        if (store == QLatin1String("wallet") || store == QLatin1String("deleted"))
            WalletService::saveWalletSync(kPhrase);
        if (store == QLatin1String("deleted"))
            WalletService::deleteWalletSync();
        if (store == QLatin1String("seed only"))
            SettingsStore::writeText(QStringLiteral("wallet_seed"), SealedStorage::seal(kPhrase));
        if (store == QLatin1String("address only"))
            SettingsStore::writeText(QStringLiteral("wallet_address"),
                                     WalletService::deriveAddress(kPhrase, 0));

        gui::TestWindow window(createSplashScreen);
        QVERIFY2(gui::currentScreen<SplashScreen>(window), "the splash screen is the first screen");

        QTRY_VERIFY2(!gui::currentScreen<SplashScreen>(window), "the splash screen never routed");
        if (expected == Route::Home)
            QVERIFY2(isHomeScreen(window.current()), qPrintable(window.current()->metaObject()->className()));
        else
            QVERIFY(gui::currentScreen<SeedScreen>(window));
        // Replaced, not covered: there is nothing to go back to.
        QCOMPARE(window.navigator()->depth(), 1);
        QVERIFY(!window.navigator()->back());
    }

    void waitsBeforeRouting() {
        // The 20 ms from init() could run out while settle() handles events, so this test goes
        // back to the default delay.
        SplashScreen::setRouteDelay(SplashScreen::kDefaultRouteDelay);
        gui::TestWindow window(createSplashScreen);
        gui::settle();
        QVERIFY(gui::currentScreen<SplashScreen>(window));
        // The entrance is over before the screen routes, so its end state is always seen.
        QVERIFY(SplashScreen::kAnimationDuration < SplashScreen::routeDelay());
    }

    void disposedBeforeDelayRoutesNowhere() {
        SplashScreen::setRouteDelay(30ms);
        gui::TestWindow window(createSplashScreen);
        QPointer<SplashScreen> splash = gui::currentScreen<SplashScreen>(window);
        QVERIFY(splash);
        QPointer<QVariantAnimation> controller = splash->controller();

        auto* other = new QWidget;
        other->setObjectName(QStringLiteral("other"));
        window.navigator()->replace(other);
        // QPointer turns null when its object is destroyed. Deletion may come in a later turn of
        // the event loop, so the splash screen is polled for; the controller must be gone by then.
        QTRY_VERIFY(splash.isNull());
        QVERIFY2(controller.isNull(), "the animation controller outlived its screen");

        QTest::qWait(120); // four times the delay
        QCOMPARE(window.current(), other);
        QCOMPARE(window.navigator()->depth(), 1);
    }

    void disposedWhileTheNextScreenIsBuiltRoutesNowhere() {
        WalletService::saveWalletSync(kPhrase);
        gui::TestWindow window(createSplashScreen);
        QPointer<SplashScreen> splash = gui::currentScreen<SplashScreen>(window);
        QVERIFY(splash);

        // While the home screen is being built for the route, another screen takes the splash
        // screen's place (before the built one is put on view).
        auto* other = new QWidget;
        other->setObjectName(QStringLiteral("other"));
        QPointer<QWidget> built;
        bool building = false;
        // The home screen gets its first ChildAdded event while its widgets are being put
        // together, before the route has shown it. That moment is caught once: building blocks
        // later matches. watch is declared after the variables its callback refers to, so it is
        // destroyed before them.
        EventWatch watch([&](QObject* receiver, QEvent* event) {
            auto* widget = qobject_cast<QWidget*>(receiver);
            if (building || event->type() != QEvent::ChildAdded || !isHomeScreen(widget))
                return;
            building = true;
            built = widget;
            // The replacement waits for the next turn of the event loop, since calling replace()
            // here would run it inside the delivery of the child event. With the navigator as
            // context the timer is dropped if the navigator goes first.
            QTimer::singleShot(0, window.navigator(), [&] { window.navigator()->replace(other); });
        });

        QTRY_VERIFY2(building, "the splash screen never built the home screen");
        QTRY_VERIFY(splash.isNull());
        QTRY_VERIFY2(built.isNull(), "the screen built for a route that was given up was kept");
        QTest::qWait(50);
        QCOMPARE(window.current(), other);
        QCOMPARE(window.navigator()->depth(), 1);
    }

    void entranceAnimation_data() {
        QTest::addColumn<int>("atMs");
        QTest::addColumn<qreal>("opacity");
        QTest::addColumn<qreal>("scale");
        QTest::newRow("start") << 0 << 0.0 << 0.8;
        QTest::newRow("end") << 1500 << 1.0 << 1.0;
    }
    void entranceAnimation() {
        QFETCH(int, atMs);
        QFETCH(qreal, opacity);
        QFETCH(qreal, scale);
        SplashScreen::setRouteDelay(SplashScreen::kDefaultRouteDelay);
        gui::TestWindow window(createSplashScreen);
        auto* splash = gui::currentScreen<SplashScreen>(window);
        QVERIFY(splash);
        QCOMPARE(splash->controller()->duration(), 1500);
        // Setting the time moves the animation without waiting, and no event loop runs before the
        // comparisons, so no timer tick can shift the values.
        splash->controller()->setCurrentTime(atMs);
        QCOMPARE(splash->contentOpacity(), opacity);
        QCOMPARE(splash->contentScale(), scale);
    }

    void scaleOvershootsAndFadeRises() {
        SplashScreen::setRouteDelay(SplashScreen::kDefaultRouteDelay);
        gui::TestWindow window(createSplashScreen);
        auto* splash = gui::currentScreen<SplashScreen>(window);
        QVERIFY(splash);
        qreal largest = 0;
        qreal lastOpacity = -1;
        // Samples 0, 50 and so on up to 1500 ms, 31 in all. lastOpacity starts at -1 so that a
        // first opacity of 0 passes. An overshoot of a tenth of the travel from 0.8 to 1.0 would
        // peak at 1.02; the checks below accept a peak above 1.0 and under 1.1.
        for (int ms = 0; ms <= 1500; ms += 50) {
            splash->controller()->setCurrentTime(ms);
            largest = qMax(largest, splash->contentScale());
            QVERIFY2(splash->contentOpacity() >= lastOpacity, qPrintable(QString::number(ms)));
            lastOpacity = splash->contentOpacity();
        }
        QVERIFY2(largest > 1.0, "ease-out-back passes full size before it settles");
        QVERIFY2(largest < 1.1, qPrintable(QString::number(largest)));
        // Ease-in: the fade is still faint a third of the way in.
        splash->controller()->setCurrentTime(500);
        // A straight fade would stand at 500 / 1500 = 1/3 here, so a value below that shows the
        // curve starts slowly.
        QVERIFY(splash->contentOpacity() < 1.0 / 3);
    }

private:
};

// The theme goes on before the tests run, so the screens are built with the program's look.
// qExec() returns the number of failed tests, which becomes the exit code.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ui::Theme::apply(app);
    TestSplashScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_splash_screen.moc"
