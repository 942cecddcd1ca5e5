// The home screen against the in-process devnet: load, badge, balance card, network card, timed
// refresh, the reload rules on return from the screens it opens, the QR and reset dialogs.
#include "app/platform/sealed_storage.h"
#include "app/platform/settings_store.h"
#include "app/screens/contacts_screen.h"
#include "app/screens/home_screen.h"
#include "app/screens/home_screen/home_parts.h"
#include "app/screens/screen_factory.h"
#include "app/screens/seed_screen.h"
#include "app/screens/send_screen.h"
#include "app/screens/splash_screen.h"
#include "app/screens/wallets_screen.h"
#include "app/services/http_client.h"
#include "app/services/push_notification_service.h"
#include "app/services/wallet_service.h"
#include "app/ui/icons.h"
#include "app/ui/qr_view.h"
#include "app/ui/refresh_scroll_area.h"
#include "app/ui/root_view.h"
#include "app/ui/theme.h"
#include "tests/common/devnet_fixture.h"
#include "tests/common/screen_test.h"
#include "tests/common/test_env.h"

#include <QApplication>
#include <QClipboard>
#include <QPixmapCache>
#include <QPointer>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>

#include <optional>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Fixed phrase that storeWallet() saves. The reset test relies on a newly created wallet getting a
// different address from the one this phrase gives.
const QString kPhrase = u"legal winner thank year wave sausage worth useful legal winner thank yellow"_s;
// Compared as raw text before and after the reset, so the stored contact list has to come back
// character for character.
const QString kContacts = u"[{\"id\":\"1\",\"name\":\"Боб\",\"address\":\"Tbob\"}]"_s;

// Returns a placeholder instead of dereferencing a missing label, so a renamed label fails the
// comparison with its name in the output: a lost "balanceValue" reads "<no label balanceValue>".
QString labelText(const QWidget* in, const char* name) {
    const auto* label = in->findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : u"<no label %1>"_s.arg(QLatin1String(name));
}

// Same fallback as labelText(), for the network card's rows: a missing row turns into text that
// matches no expected value.
QString rowValue(const QWidget* in, const char* name) {
    const auto* row = in->findChild<home::InfoRow*>(QLatin1String(name));
    return row ? row->value() : u"<no row %1>"_s.arg(QLatin1String(name));
}

// Text and background must both match. A badge with the right text colour on the wrong background
// is therefore neither green nor red, which is why loadFailures() checks both helpers and not just
// one with its negation.
bool badgeIs(const QWidget* home, const QColor& text, const QColor& background) {
    auto* badge = home->findChild<QLabel*>(u"chainBadge"_s);
    return gui::shownColor(badge) == text && gui::shownColor(badge, QPalette::Window) == background;
}

bool badgeIsGreen(const QWidget* home) {
    return badgeIs(home, QColor(0x44, 0xFF, 0x44), QColor(0x1A, 0x3A, 0x1A));
}

bool badgeIsRed(const QWidget* home) {
    return badgeIs(home, QColor(0xFF, 0x44, 0x44), QColor(0x3A, 0x1A, 0x1A));
}

// isVisibleTo() asks whether the label would show if the home screen did, so the answer depends on
// what the screen hid itself and not on the state of the window around it.
bool coverageShown(const QWidget* home) {
    return home->findChild<QLabel*>(u"coverageText"_s)->isVisibleTo(home);
}

// Builds a 200 reply with a chosen JSON body and ties it to one path. The HTTP exchange itself
// succeeds, so whatever the screen does next comes from how it reads the body.
devnet::Fault answerOn(const QString& path, const QByteArray& json) {
    devnet::Fault fault = devnet::Fault::answer(200, json, "application/json");
    fault.path = path;
    return fault;
}

} // namespace

// Each test first stores a wallet and arranges ledger, faults and intervals, then calls open(),
// because the first load starts as soon as the screen exists. Results are read from the widgets by
// object name. The last address given to the push service doubles as a probe: a full load
// registers it and a silent timed refresh does not, so a test clears it and looks whether it
// returns. That address, the refresh interval and the splash delay are static and outlive a test,
// so init() and cleanup() put them back.
class TestHomeScreen : public gui::ScreenTest {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // One hour in milliseconds, far longer than the tests run, so the check does not fire in
        // the middle of one. The setting is static, so once for the whole class is enough.
        HomeScreen::setUpdateCheckDelayMs(3600 * 1000); // the update check has tests of its own
    }
    void init() {
        setUp();
        // The value is static; without this, an address registered by the previous test could pass
        // for one registered by this test.
        PushNotificationService::setLastAddress(std::nullopt);
    }
    void cleanup() {
        tearDown();
        // Some tests shorten these to 20 ms and 10 ms. Qt Test runs cleanup() after a failed test
        // too, so a test that stops early does not hand its short delays to the next.
        HomeScreen::setRefreshIntervalMs(HomeScreen::kRefreshIntervalMs);
        SplashScreen::setRouteDelay(SplashScreen::kDefaultRouteDelay);
    }

    void loadsWalletAndNetwork() {
        const QString address = storeWallet();
        m_devnet->ledger().mint(address, 1234.5);
        // A second holder keeps the figures apart: the wallet's 1234.5 plus 765.5 makes a supply
        // of 2000 over two addresses, so a balance shown in place of the supply would be noticed.
        m_devnet->ledger().mint(DevnetFixture::address(7), 765.5);
        HomeScreen* home = open();

        // Thousands are set off by a space and a fraction gets two decimals; whole amounts, such
        // as the supply of 2 000 below, carry none.
        QCOMPARE(labelText(home, "balanceValue"), u"1 234.50"_s);
        QCOMPARE(labelText(home, "addressText"), WalletService::shortAddress(address));
        QCOMPARE(labelText(home, "chainBadge"), u"Varnet"_s);
        QVERIFY(badgeIsGreen(home));
        QCOMPARE(rowValue(home, "totalSupply"), u"2 000 VRNT"_s);
        QCOMPARE(rowValue(home, "totalAddresses"), u"2"_s);
        QVERIFY(coverageShown(home));
        QCOMPARE(labelText(home, "coverageText"), u"100.0%"_s);
        for (const QString& fixed : {u"Varnet"_s, u"VRNT"_s, u"1 VRNT"_s, u"1 USDT = 10 VRNT"_s})
            QVERIFY2(gui::hasText(home, fixed), qPrintable(fixed));
        QVERIFY(!home->findChild<QLabel*>(u"logo"_s)->pixmap().isNull());
        for (const QString& action :
             {u"Отправить"_s, u"Купить"_s, u"Продать"_s, u"Контакты"_s, u"Мой QR"_s, u"История"_s,
              u"Кошельки"_s, u"TRON-кошелёк"_s, u"Обновить"_s, u"Выйти из кошелька"_s, u"Скрыть баланс"_s})
            QVERIFY2(gui::findButton(home, action), qPrintable(action));
        GUI_VERIFY_ACCESSIBLE(home);
        // A full load registers the push token for the address.
        QCOMPARE(PushNotificationService::lastAddress(), std::optional<QString>(address));
    }

    // Prepared ahead (as the splash does while it waits), the screen shows the same logo and the
    // full-size image does not stay cached after the build has taken it.
    void preparedBuildShowsTheLogoAndKeepsNoFullImage() {
        // The work happens in the condition: prepare() is called with 0, 1, 2 and so on until it
        // returns false, so the body stays empty.
        for (int step = 0; HomeScreen::prepare(step); ++step) {
        }
        QPixmap cached;
        // Proves that preparing did put the image into the cache. Without this, finding it gone at
        // the end would say nothing about the build.
        QVERIFY(QPixmapCache::find(u"vrnt-home-logo"_s, &cached));
        storeWallet();
        HomeScreen* home = open();
        const QPixmap shown = home->findChild<QLabel*>(u"logo"_s)->pixmap();
        QVERIFY(!shown.isNull());
        // Logical size, independent of the display scale: at a scale of 2 the pixmap holds 128 ×
        // 128 pixels and still reports 64 × 64 here.
        QCOMPARE(shown.deviceIndependentSize().toSize(), QSize(64, 64));
        QVERIFY(!QPixmapCache::find(u"vrnt-home-logo"_s, &cached));
    }

    // Started straight into the notification area the window stays hidden; the home screen loads,
    // registers its push token and refreshes all the same, so the wallet is current when opened.
    void loadsWhileTheWindowIsHidden() {
        const QString address = storeWallet();
        m_devnet->ledger().mint(address, 42);
        // Built directly and never shown, because this test needs a window that stays hidden.
        // open() is not used either, so the wait for the balance below stands in for its wait.
        ui::RootView hidden([] { return new HomeScreen; });
        auto* home = hidden.findChild<HomeScreen*>();
        QVERIFY(home);
        QTRY_COMPARE_WITH_TIMEOUT(labelText(home, "balanceValue"), u"42"_s, 10000);
        QVERIFY(!hidden.isVisible());
        QCOMPARE(PushNotificationService::lastAddress(), std::optional<QString>(address));
        QVERIFY(home->refreshTimer()->isActive());
        // The window is a local that dies at the end of the test; waiting for the running requests
        // first keeps them from reaching into the next test.
        QTRY_COMPARE(HttpClient::inFlight(), 0);
    }

    // Without an address the load ends before any request: the labels keep their placeholders, no
    // node counts a request, and no push token is registered.
    void noStoredAddressAsksNoNode() {
        HomeScreen* home = open();
        QCOMPARE(labelText(home, "addressText"), u"—"_s);
        QCOMPARE(labelText(home, "balanceValue"), u"0"_s);
        QCOMPARE(labelText(home, "chainBadge"), u"—"_s);
        QVERIFY(badgeIsRed(home));
        QVERIFY(!coverageShown(home));
        QCOMPARE(m_devnet->totalRequests(), 0);
        QCOMPARE(PushNotificationService::lastAddress(), std::nullopt);

        // Nothing to copy.
        QGuiApplication::clipboard()->setText(u"before"_s);
        GUI_CLICK(home, u"Копировать адрес"_s);
        // The marker text tells an ignored click apart from one that copied an empty string or the
        // placeholder dash. The empty message text shows that the screen does not claim a copy
        // either.
        QCOMPARE(QGuiApplication::clipboard()->text(), u"before"_s);
        QCOMPARE(m_window->messageText(), QString());
    }

    // Every failing step of the guarded block gives "Нет связи" and keeps what earlier steps set.
    void loadFailures_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body"); // empty: every node down
        QTest::addColumn<QString>("chain");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QString>("supply");
        QTest::addColumn<bool>("coverage");
        // With no node answering, every figure stays at its starting value.
        QTest::newRow("nodes down") << QString() << QByteArray() << u"Нет связи"_s << u"0"_s << u"0 VRNT"_s
                                    << false;
        // A different chain is not a failed load: its name is shown as it came and the figures are
        // filled in, but the badge turns red.
        QTest::newRow("other chain") << u"/version"_s << QByteArray(R"({"chain":"Testnet"})") << u"Testnet"_s
                                     << u"40"_s << u"40 VRNT"_s << true;
        // An answer without a chain name leaves the dash rather than "Нет связи", and the rest of
        // the load still goes through.
        QTest::newRow("no chain") << u"/version"_s << QByteArray(R"({"version":"2"})") << u"—"_s << u"40"_s
                                  << u"40 VRNT"_s << true;
        // The balance of 40 survives because it is set before the stats are read; the supply keeps
        // its zero, and the reserve step is not reached, so no coverage appears.
        QTest::newRow("supply missing") << u"/stats"_s << QByteArray(R"({"total_addresses":3})")
                                        << u"Нет связи"_s << u"40"_s << u"0 VRNT"_s << false;
        // The supply is applied before the address count is read, so 12.50 stays on screen
        // although the string "3" then fails the load.
        QTest::newRow("addresses not a number")
            << u"/stats"_s << QByteArray(R"({"total_supply":12.5,"total_addresses":"3"})") << u"Нет связи"_s
            << u"40"_s << u"12.50 VRNT"_s << false;
        // Balance and supply are already set when the reserve answer fails, so only the coverage
        // line is absent.
        QTest::newRow("coverage missing") << u"/reserve"_s << QByteArray(R"({"fully_backed":true})")
                                          << u"Нет связи"_s << u"40"_s << u"40 VRNT"_s << false;
        // The percentage is taken before the flag: the coverage line is already visible when the
        // string "yes" fails the load.
        QTest::newRow("fully_backed not a boolean")
            << u"/reserve"_s << QByteArray(R"({"coverage_percent":50,"fully_backed":"yes"})")
            << u"Нет связи"_s << u"40"_s << u"40 VRNT"_s << true;
        // An error field is a valid answer meaning there is no coverage to show. The chain
        // therefore stays green, unlike in the rows above where the reserve body is malformed.
        QTest::newRow("reserve reports an error") << u"/reserve"_s << QByteArray(R"({"error":"no reserve"})")
                                                  << u"Varnet"_s << u"40"_s << u"40 VRNT"_s << false;
    }
    void loadFailures() {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, chain);
        QFETCH(QString, balance);
        QFETCH(QString, supply);
        QFETCH(bool, coverage);
        const QString address = storeWallet();
        m_devnet->ledger().mint(address, 40);
        // An empty body marks the row in which every node is down; the other rows replace a single
        // path on node 0 and leave its remaining answers to the devnet.
        if (body.isEmpty())
            m_devnet->setAllFaults(devnet::Fault::down());
        else
            m_devnet->node(0).setFault(answerOn(path, body));
        HomeScreen* home = open();
        QCOMPARE(labelText(home, "chainBadge"), chain);
        // Both colours are checked against the chain name, so a badge left in some third colour
        // fails as well.
        QCOMPARE(badgeIsGreen(home), chain == u"Varnet"_s);
        QCOMPARE(badgeIsRed(home), chain != u"Varnet"_s);
        QCOMPARE(labelText(home, "balanceValue"), balance);
        QCOMPARE(rowValue(home, "totalSupply"), supply);
        QCOMPARE(coverageShown(home), coverage);
        QCOMPARE(m_window->messageText(), QString()); // the badge is the only sign
    }

    // A failed load must still deliver what it got. The first load shows 10, then 5 more are
    // minted and the stats broken: 15 on screen proves that the balance came from the failing load
    // and was not merely left from the one before.
    void statsWithoutSupplyStillShowsTheNewBalance() {
        const QString address = storeWallet();
        m_devnet->ledger().mint(address, 10);
        HomeScreen* home = open();
        QCOMPARE(labelText(home, "balanceValue"), u"10"_s);
        QCOMPARE(labelText(home, "chainBadge"), u"Varnet"_s);

        m_devnet->ledger().mint(address, 5);
        m_devnet->node(0).setFault(answerOn(u"/stats"_s, R"({"total_addresses":1})"));
        GUI_CLICK(home, u"Обновить"_s);
        // The badge read "Varnet" until now, so this wait cannot be met by the old state. The
        // balance is compared only once the load has ended.
        QTRY_COMPARE(labelText(home, "chainBadge"), u"Нет связи"_s);
        QTRY_VERIFY(!home->isLoading());
        QCOMPARE(labelText(home, "balanceValue"), u"15"_s);
        QVERIFY(badgeIsRed(home));

        // The next load that succeeds puts the chain back.
        m_devnet->node(0).setFault(devnet::Fault::none());
        GUI_CLICK(home, u"Обновить"_s);
        QTRY_COMPARE(labelText(home, "chainBadge"), u"Varnet"_s);
    }

    void coverageLine_data() {
        QTest::addColumn<QByteArray>("reserve");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("verified");
        // The percentage is clamped to 0–100 before it is shown: 123.4 becomes 100.0 and, in the
        // next row, -3 becomes 0.0.
        QTest::newRow("123.4") << QByteArray(R"({"coverage_percent":123.4,"fully_backed":true})")
                               << u"100.0%"_s << true;
        QTest::newRow("-3") << QByteArray(R"({"coverage_percent":-3,"fully_backed":false})") << u"0.0%"_s
                            << false;
        // One decimal, rounded: 87.26 gives 87.3. A missing flag, like the null one in the next
        // row, counts as not fully backed without failing the load; a value of the wrong type does
        // fail it, as loadFailures() shows.
        QTest::newRow("87.26") << QByteArray(R"({"coverage_percent":87.26})") << u"87.3%"_s << false;
        QTest::newRow("5") << QByteArray(R"({"coverage_percent":5,"fully_backed":null})") << u"5.0%"_s
                           << false;
    }
    void coverageLine() {
        QFETCH(QByteArray, reserve);
        QFETCH(QString, text);
        QFETCH(bool, verified);
        storeWallet();
        m_devnet->node(0).setFault(answerOn(u"/reserve"_s, reserve));
        HomeScreen* home = open();
        QVERIFY(coverageShown(home));
        QCOMPARE(labelText(home, "coverageText"), text);
        // Found by its name as a QLabel, then cast, because only IconLabel can say which icon it
        // shows. A plain label in its place gives null and fails the check below.
        const auto* icon = dynamic_cast<const ui::IconLabel*>(home->findChild<QLabel*>(u"coverageIcon"_s));
        QVERIFY(icon);
        QCOMPARE(icon->icon(), std::optional(verified ? ui::Icon::Verified : ui::Icon::Info));
        const QColor colour = verified ? QColor(0x44, 0xDD, 0x44) : QColor(0xD4, 0xAF, 0x37);
        QCOMPARE(gui::shownColor(const_cast<ui::IconLabel*>(icon)), colour);
        QCOMPARE(gui::shownColor(home->findChild<QLabel*>(u"coverageText"_s)), colour);
        // Coverage and connection are separate signs: even at 0.0% the badge stays green as long
        // as the chain is the expected one.
        QVERIFY(badgeIsGreen(home));
    }

    void maskSurvivesTimedRefreshes() {
        // Has to come before open(), so that the timer of the new screen runs at 20 ms and several
        // refreshes fit into the test.
        HomeScreen::setRefreshIntervalMs(20);
        const QString address = storeWallet();
        m_devnet->ledger().mint(address, 10);
        HomeScreen* home = open();
        GUI_CLICK(home, u"Скрыть баланс"_s);
        QCOMPARE(labelText(home, "balanceValue"), u"••••••"_s);
        QVERIFY(gui::findButton(home, u"Показать баланс"_s));

        // Silent refreshes: no progress indicator, no token registration, the mask stays.
        auto* body = home->findChild<QStackedWidget*>();
        // Attached after the first load, whose switch between progress indicator and content would
        // otherwise be counted.
        QSignalSpy pageChanges(body, &QStackedWidget::currentChanged);
        PushNotificationService::setLastAddress(std::nullopt);
        m_devnet->ledger().mint(address, 5);
        // Read after the mint, so both further balance requests awaited below are made when the
        // ledger already holds 15.
        const int before = m_devnet->node(0).requestCount(u"/balance"_s);
        // Three reserve requests in all are the first load's and two from timed refreshes, so the
        // refreshes are known to get as far as the reserve step and not just to ask for the
        // balance.
        QTRY_VERIFY(m_devnet->node(0).requestCount(u"/reserve"_s) >= 3 &&
                    m_devnet->node(0).requestCount(u"/balance"_s) >= before + 2);
        QCOMPARE(labelText(home, "balanceValue"), u"••••••"_s);
        QCOMPARE(pageChanges.count(), 0);
        QVERIFY(!home->isLoading());
        QCOMPARE(PushNotificationService::lastAddress(), std::nullopt);

        GUI_CLICK(home, u"Показать баланс"_s);
        // The new amount was fetched behind the mask, so unmasking shows 15 and not the 10 from
        // before. The wait allows for a refresh still under way.
        QTRY_COMPARE(labelText(home, "balanceValue"), u"15"_s);
    }

    void reloadRulesOnReturn_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("close"); // "back", or the result given to pop
        QTest::addColumn<bool>("reloads");
        // Coming back from sending or selling reloads; coming back from buying, contacts, history
        // or the TRON wallet does not.
        QTest::newRow("send") << u"Отправить"_s << u"back"_s << true;
        QTest::newRow("buy") << u"Купить"_s << u"back"_s << false;
        QTest::newRow("sell") << u"Продать"_s << u"back"_s << true;
        QTest::newRow("contacts") << u"Контакты"_s << u"back"_s << false;
        QTest::newRow("history") << u"История"_s << u"back"_s << false;
        // The wallets screen decides through its result: only true reloads, and leaving with back
        // counts the same as false.
        QTest::newRow("wallets, back") << u"Кошельки"_s << u"back"_s << false;
        QTest::newRow("wallets, false") << u"Кошельки"_s << u"false"_s << false;
        QTest::newRow("wallets, true") << u"Кошельки"_s << u"true"_s << true;
        QTest::newRow("TRON wallet") << u"TRON-кошелёк"_s << u"back"_s << false;
    }
    void reloadRulesOnReturn() {
        QFETCH(QString, action);
        QFETCH(QString, close);
        QFETCH(bool, reloads);
        const QString address = storeWallet();
        HomeScreen* home = open();
        GUI_CLICK(home, action);
        QTRY_VERIFY(m_window->current() != home);
        // The opened screen lies on top of the home screen instead of replacing it, so `home`
        // stays valid for the checks after the return.
        QCOMPARE(m_window->navigator()->depth(), 2);
        // Opened from here the contacts are for browsing, not for choosing a recipient.
        if (action == u"Контакты"_s)
            QVERIFY(!qobject_cast<ContactsScreen*>(m_window->current())->pickMode());
        if (action == u"Кошельки"_s)
            QVERIFY(qobject_cast<WalletsScreen*>(m_window->current()));

        // The first load has registered the address already; clearing it now means that a value
        // found after the return can only come from a reload.
        PushNotificationService::setLastAddress(std::nullopt);
        QSignalSpy pageChanges(home->findChild<QStackedWidget*>(), &QStackedWidget::currentChanged);
        // back() leaves without a result, while pop() hands the screen's true or false to the home
        // screen.
        if (close == u"back"_s)
            QVERIFY(m_window->navigator()->back());
        else
            m_window->navigator()->pop(close == u"true"_s);
        gui::settle();
        QCOMPARE(m_window->current(), home);
        // A reload is a full load: it shows the progress indicator and registers the token at once.
        QCOMPARE(PushNotificationService::lastAddress().has_value(), reloads);
        QCOMPARE(pageChanges.count() > 0, reloads);
        QTRY_VERIFY(!home->isLoading());
        // Asked again after the load has ended, so a reload that started late also fails the rows
        // that expect none. Timed refreshes cannot disturb this, since they register nothing.
        QCOMPARE(PushNotificationService::lastAddress().has_value(), reloads);
    }

    void sendOpensWithAddressAndBalance() {
        const QString address = storeWallet();
        m_devnet->ledger().mint(address, 1234.5);
        HomeScreen* home = open();
        GUI_CLICK(home, u"Отправить"_s);
        QTRY_VERIFY(qobject_cast<SendScreen*>(m_window->current()));
        // The amount on the send screen follows the same format as the balance card, with the unit
        // added.
        QCOMPARE(labelText(m_window->current(), "availableBalance"), u"1 234.50 VRNT"_s);
    }

    void copiesTheAddress() {
        const QString address = storeWallet();
        HomeScreen* home = open();
        GUI_CLICK(home, u"Копировать адрес"_s);
        QCOMPARE(QGuiApplication::clipboard()->text(), address);
        QCOMPARE(m_window->messageText(), u"Адрес скопирован"_s);
        QCOMPARE(m_window->messageColor(), ui::colors::neutralBar);
        // Two seconds for the copy button on the card; the copy in the QR dialog keeps its message
        // for four, as qrDialog() checks.
        QCOMPARE(m_window->root()->messageBar()->duration(), 2000);
    }

    void qrDialog_data() {
        QTest::addColumn<bool>("wallet");
        QTest::newRow("address") << true;
        // The dialog opens without a wallet too, with empty text in the code and in the address
        // label.
        QTest::newRow("no address") << false;
    }
    void qrDialog() {
        QFETCH(bool, wallet);
        const QString address = wallet ? storeWallet() : QString();
        HomeScreen* home = open();

        GUI_CLICK(home, u"Мой QR"_s);
        ui::Dialog* dialog = gui::openDialog(home);
        QVERIFY(dialog);
        QCOMPARE(dialog->panel()->accessibleName(), u"Мой адрес"_s);
        const auto* code = dialog->findChild<ui::QrView*>();
        QVERIFY(code);
        QCOMPARE(code->text(), address);
        QCOMPARE(code->size(), QSize(200, 200));
        QCOMPARE(labelText(dialog, "fullAddress"), address);
        GUI_ANSWER(home, u"Закрыть"_s);
        QVERIFY(!gui::openDialog(home));
        QCOMPARE(m_window->messageText(), QString());

        // The marker makes the comparison below meaningful: closing the dialog earlier copied
        // nothing, and this second opening has to replace the text. Without an address the
        // dialog's button still copies, leaving the clipboard empty, whereas the button on the
        // card does nothing.
        QGuiApplication::clipboard()->setText(u"before"_s);
        GUI_CLICK(home, u"Мой QR"_s);
        GUI_ANSWER(home, u"Копировать адрес"_s);
        QVERIFY(!gui::openDialog(home));
        QCOMPARE(QGuiApplication::clipboard()->text(), address);
        QCOMPARE(m_window->messageText(), u"Адрес скопирован"_s);
        QCOMPARE(m_window->messageColor(), ui::colors::neutralBar);
        QCOMPARE(m_window->root()->messageBar()->duration(), 4000);
    }

    void pullingDownReloads() {
        storeWallet();
        HomeScreen* home = open();
        PushNotificationService::setLastAddress(std::nullopt);
        auto* scroll = home->findChild<ui::RefreshScrollArea*>();
        const QPointF at(100, 100);
        // A wheel turn of +240 is two notches of 120 each, directed upwards. The page is already
        // at its top, so the turn counts as pulling down rather than scrolling.
        QWheelEvent wheel(at, scroll->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent() delivers before it returns, so the load must already be running on the next
        // line, with no waiting.
        QApplication::sendEvent(scroll->viewport(), &wheel);
        QVERIFY(home->isLoading());
        QVERIFY(PushNotificationService::lastAddress().has_value());
        QTRY_VERIFY(!home->isLoading());
    }

    void resetLeadsToTheSeedScreenAndKeepsTheRest() {
        const QString address = storeWallet();
        // Two entries that do not belong to the wallet itself; leaving the wallet must keep both.
        SettingsStore::writeText(u"contacts_list"_s, kContacts);
        SettingsStore::writeText(u"tron_wallet_address"_s, u"TTronAddress"_s);
        // Shortens the wait on the splash screen that the reset leads through.
        SplashScreen::setRouteDelay(10ms);
        // The root route: this home screen first, then (after the reset) the real splash screen.
        m_window.emplace([first = true]() mutable -> QWidget* {
            // std::exchange returns true once and leaves false behind, so the first call builds
            // the home screen and later ones the splash screen. The lambda is mutable because it
            // changes its own captured flag.
            if (std::exchange(first, false))
                return new HomeScreen;
            return createSplashScreen();
        });
        // A QPointer turns null when the screen is deleted, which lets the test check further down
        // that the reset really destroyed it.
        QPointer<HomeScreen> home = gui::currentScreen<HomeScreen>(*m_window);
        QTRY_VERIFY(!home->isLoading());

        GUI_CLICK(home, u"Выйти из кошелька"_s);
        QVERIFY(gui::hasText(home, u"Выйти из кошелька?"_s));
        QVERIFY(gui::hasText(
            home, u"Убедитесь что сохранили сид-фразу. Без неё восстановить кошелёк невозможно."_s));
        // Cancelling and dismissing the dialog must both leave the wallet in place; only the third
        // opening is confirmed.
        GUI_ANSWER(home, u"Отмена"_s);
        QVERIFY(WalletService::hasWalletSync());
        QCOMPARE(m_window->current(), home.data());
        GUI_CLICK(home, u"Выйти из кошелька"_s);
        QVERIFY(gui::dismissDialog(home));
        QVERIFY(WalletService::hasWalletSync());

        GUI_CLICK(home, u"Выйти из кошелька"_s);
        GUI_ANSWER(home, u"Выйти"_s);
        QTRY_VERIFY(qobject_cast<SeedScreen*>(m_window->current()));
        QTRY_VERIFY(home.isNull());
        // The seed screen is the only one on the stack, so there is no way back to the home screen
        // of a wallet that is gone.
        QCOMPARE(m_window->navigator()->depth(), 1);
        QVERIFY(!WalletService::hasWalletSync());
        QCOMPARE(SettingsStore::readText(u"contacts_list"_s), std::optional<QString>(kContacts));
        QCOMPARE(SettingsStore::readText(u"tron_wallet_address"_s),
                 std::optional<QString>(u"TTronAddress"_s));

        // A new wallet finds the address book and the TRON wallet where they were.
        QWidget* seed = m_window->current();
        GUI_CLICK(seed, u"Создать новый кошелёк"_s);
        GUI_CLICK(seed, u"Я записал фразу — войти"_s);
        QTRY_VERIFY(WalletService::hasWalletSync());
        // Waiting for the stored wallet first matters: with none stored the address would be empty
        // and differ from the old one anyway.
        QVERIFY(WalletService::getAddressSync() != std::optional<QString>(address));
        QCOMPARE(SettingsStore::readText(u"contacts_list"_s), std::optional<QString>(kContacts));
        QCOMPARE(SettingsStore::readText(u"tron_wallet_address"_s),
                 std::optional<QString>(u"TTronAddress"_s));
    }

    // Leaving the wallet when the store cannot be written: the wallet is still there, so the home
    // screen stays and says why.
    void resetThatCannotBeStoredStays() {
        if (!kStorageFaultsAvailable)
            QSKIP("no stand-in for a full disk or an unwritable folder on this system");
        storeWallet();
        openWindow([] { return new HomeScreen; });
        QPointer<HomeScreen> home = gui::currentScreen<HomeScreen>(*m_window);
        QTRY_VERIFY(!home->isLoading());
        GUI_CLICK(home, u"Выйти из кошелька"_s);
        {
            // The full disk lasts only for this block; the checks after it read the store under
            // normal conditions.
            ScopedFullDisk full;
            GUI_ANSWER(home, u"Выйти"_s);
            // The failure must have happened while the disk was full.
            QTRY_VERIFY(m_window->messageText().startsWith(QStringLiteral("Ошибка: ")));
        }
        // Gives a wrongly started change of screen time to happen before the current screen is
        // compared.
        gui::settle();
        QCOMPARE(m_window->current(), home.data());
        QVERIFY2(m_window->messageText().startsWith(u"Ошибка: "_s), qPrintable(m_window->messageText()));
        QVERIFY(WalletService::hasWalletSync());
    }

    void timerStopsWithTheScreen() {
        HomeScreen::setRefreshIntervalMs(20);
        storeWallet();
        HomeScreen* home = open();
        QPointer<QTimer> timer = home->refreshTimer();
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 20);
        // Destroys the window and the screen in it. The null pointer shows that the timer was
        // deleted with them, not merely stopped, so it cannot fire for a screen that no longer
        // exists.
        m_window.reset();
        QVERIFY(timer.isNull());
    }

private:
    // Returns the address so that a test can credit it before open() starts the first load.
    // Dereferencing is valid because the wallet has just been saved.
    QString storeWallet() {
        WalletService::saveWalletSync(kPhrase);
        return *WalletService::getAddressSync();
    }

    // Builds a new window with the home screen as its root and runs the event loop until the first
    // load ends, for 10 seconds at most. Everything that load should see must be set up before the
    // call.
    HomeScreen* open() {
        m_window.emplace([] { return new HomeScreen; });
        auto* home = gui::currentScreen<HomeScreen>(*m_window);
        // The tests check the outcome of the first load; a load that never ends fails them there.
        if (home)
            (void)QTest::qWaitFor([home] { return !home->isLoading(); }, 10000);
        return home;
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Applied before any test creates a widget, so the screens are built with the application's
    // own look.
    ui::Theme::apply(app);
    TestHomeScreen test;
    // The result becomes the exit code, which is not zero when a test fails.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_home_screen.moc"
