// Renders every screen of the wallet offscreen to PNG files, each with the data its GUI test uses,
// so a person can look at the whole look at once, and so a change that must not alter the look can
// be checked pixel by pixel:
//     vrnt_render_screens OUT_DIR                 writes OUT_DIR/<screen>.png
//     vrnt_render_screens OUT_DIR --compare REF   also counts, per screen, the pixels that differ
//                                                 from REF/<screen>.png (exit code 1 when any do)
//                                                 and marks them in red in OUT_DIR/<screen>.diff.png
// Run it with QT_QPA_PLATFORM=offscreen. Screens are rendered after their loads have ended, with
// fixed wallets and dates, so two runs on one machine give the same pixels.
#include "app/platform/sealed_storage.h"
#include "app/platform/settings_store.h"
#include "app/screens/buy_screen.h"
#include "app/screens/contacts_screen.h"
#include "app/screens/history_screen.h"
#include "app/screens/home_screen.h"
#include "app/screens/screen_factory.h"
#include "app/screens/seed_screen.h"
#include "app/screens/sell_screen.h"
#include "app/screens/send_screen.h"
#include "app/screens/splash_screen.h"
#include "app/screens/tron_send_screen.h"
#include "app/screens/tron_wallet_screen.h"
#include "app/screens/update_dialog.h"
#include "app/screens/wallets_screen.h"
#include "app/services/http_client.h"
#include "app/services/tron_wallet_service.h"
#include "app/services/wallet_service.h"
#include "app/ui/dialogs.h"
#include "app/ui/message_bar.h"
#include "app/ui/theme.h"
#include "tests/common/devnet_fixture.h"
#include "tests/common/gui_helpers.h"
#include "tests/common/history_dates.h"
#include "tests/common/ledger_records.h"
#include "tests/common/test_env.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <functional>
#include <map>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using history_fixture::addLedgerRecord;
using history_fixture::utc;

namespace {

// Fixed phrases give the same addresses in every run, and the addresses show up in the pictures.
const QString kPhrase = u"legal winner thank year wave sausage worth useful legal winner thank yellow"_s;
const QString kTronPhrase =
    u"abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
    u"abandon about"_s;
constexpr qint64 kUnitsPerUsdt = 1'000'000;

// Waits until no request is in flight and the queued work has run, then a little longer for the
// widgets to lay out what arrived.
void quiet() {
    (void)QTest::qWaitFor([] { return HttpClient::inFlight() == 0; }, 10000);
    // The result of the wait above is dropped: if requests are still in flight after 10 s,
    // rendering goes on with whatever has arrived.
    gui::settle(20);
    QTest::qWait(50);
    gui::settle(20);
}

// Derives the key from the phrase and the address from the key's public half, then stores all
// three. The key is saved as hex text; the returned address is what the scene puts funds on.
QString storeTronWallet() {
    QByteArray key = TronWalletService::privateKeyFromMnemonic(kTronPhrase);
    const QString address =
        TronWalletService::addressFromPublicKey(TronWalletService::publicKeyFromPrivateKey(key));
    TronWalletService::saveWalletSync(kTronPhrase, address, QString::fromLatin1(key.toHex()));
    return address;
}

// One rendering session: a devnet, a private settings store and a stored wallet with a balance,
// records and contacts, for the life of the object.
class Scene {
public:
    // The order of the body matters: storage is directed to the temporary directory before the
    // first wallet is saved, both wallets exist before their addresses are read, and the addresses
    // are known before anything is minted to them.
    Scene()
        : m_config(m_devnet.config()) {
        SealedStorage::useKeyFileOnly(m_keys.path());
        WalletService::saveWalletSync(kPhrase);
        // The second wallet gives m_addresses the index 1 used below.
        WalletService::addWalletSync();
        m_addresses = WalletService::getAllAddressesSync();
        // Makes the first wallet the active one, in step with me(), which returns address 0.
        WalletService::setActiveWalletSync(0);
        // renderScreens hands the same 1234.5 to SendScreen and SellScreen as a literal, so change
        // them together.
        m_devnet.ledger().mint(m_addresses.at(0), 1234.5);
        m_devnet.ledger().mint(m_addresses.at(1), 7);
        const QString other = DevnetFixture::address(7);
        m_devnet.ledger().mint(other, 765.5);
        addLedgerRecord(m_devnet.ledger(), u"admin_mint"_s, QString(), me(), 7, utc(1, 9));
        addLedgerRecord(m_devnet.ledger(), u"mint"_s, u"USDT"_s, me(), 50, utc(2, 9));
        // The two transfers swap me() and the other address, which gives the history one in each
        // direction.
        addLedgerRecord(m_devnet.ledger(), u"transfer"_s, other, me(), 100, utc(5, 6));
        addLedgerRecord(m_devnet.ledger(), u"transfer"_s, me(), other, 30, utc(6, 12));
        // The contacts are written straight into the settings as JSON; arg() puts the two
        // addresses in for %1 and %2.
        SettingsStore::writeText(u"contacts_list"_s,
                                 u"[{\"id\":\"1\",\"name\":\"Алиса\",\"address\":\"%1\"},"
                                 u"{\"id\":\"2\",\"name\":\"Боб\",\"address\":\"%2\"}]"_s.arg(
                                     DevnetFixture::address(3), DevnetFixture::address(4)));
        m_tron = storeTronWallet();
        auto& chain = m_devnet.net().tron()->chain();
        // 25 USDT is 25,000,000 units, the amount TronSendScreen is given too; the 12,000,000 sun
        // in the next call are 12 TRX.
        chain.setUsdtUnits(m_tron, 25 * kUnitsPerUsdt);
        chain.setTrxSun(m_tron, 12'000'000);
    }

    QString me() const { return m_addresses.at(0); }
    QString tron() const { return m_tron; }

private:
    // Members are built in this order and destroyed in reverse. m_config is made from
    // m_devnet.config(), so m_devnet has to be declared before it, and the key directory is
    // removed last.
    QTemporaryDir m_keys;
    ScopedSettings m_settings;
    DevnetFixture m_devnet;
    ScopedConfig m_config;
    QStringList m_addresses;
    QString m_tron;
};

using Shots = std::map<QString, QImage>;

// The fixed format gives one 32-bit QRgb per pixel, which differingPixels relies on when it reads
// whole rows.
QImage grabWindow(const gui::TestWindow& window) {
    quiet();
    return window.root()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// A window whose root is the given screen, rendered once its loads have ended.
void shoot(Shots& shots, const QString& name, const ui::RootView::RouteFactory& screen,
           const std::function<void(gui::TestWindow&)>& act = {}) {
    // Every shot gets its own window, so what `act` clicks or types does not stay on screen for
    // the next one.
    gui::TestWindow window(screen);
    quiet();
    // An empty std::function throws when called, hence the test. `act` runs after the first
    // quiet() so that it finds the loaded widgets, and the second quiet() lets its effects finish.
    if (act) {
        act(window);
        quiet();
    }
    // The name becomes the file name later; a name used twice would replace the earlier picture.
    shots[name] = grabWindow(window);
}

void renderScreens(Shots& shots, const Scene& scene) {
    const QString me = scene.me();
    const QString tron = scene.tron();
    shoot(shots, u"home"_s, [] { return new HomeScreen; });
    shoot(
        shots, u"home_hidden_balance"_s, [] { return new HomeScreen; },
        [](gui::TestWindow& w) { gui::clickButton(w.current(), u"Скрыть баланс"_s); });
    shoot(
        shots, u"home_qr"_s, [] { return new HomeScreen; },
        [](gui::TestWindow& w) { gui::clickButton(w.current(), u"Мой QR"_s); });
    shoot(shots, u"send"_s, [me] { return new SendScreen(me, 1234.5); });
    // The button is pressed without typing anything first, unlike in send_confirm.
    shoot(
        shots, u"send_field_errors"_s, [me] { return new SendScreen(me, 1234.5); },
        [](gui::TestWindow& w) { gui::clickButton(w.current(), u"Отправить"_s); });
    shoot(
        shots, u"send_confirm"_s, [me] { return new SendScreen(me, 1234.5); },
        [](gui::TestWindow& w) {
            // The recipient is the address the scene minted 765.5 to, and 10 lies well within the
            // 1234.5 the screen is given.
            gui::typeInto(w.current(), u"Адрес получателя"_s, DevnetFixture::address(7));
            gui::typeInto(w.current(), u"Сумма VRNT"_s, u"10"_s);
            gui::clickButton(w.current(), u"Отправить"_s);
        });
    shoot(shots, u"history_list"_s, [me] { return new HistoryScreen(me); });
    shoot(
        shots, u"history_chart"_s, [me] { return new HistoryScreen(me); },
        [](gui::TestWindow& w) { gui::clickButton(w.current(), u"График"_s); });
    shoot(
        shots, u"history_incoming"_s, [me] { return new HistoryScreen(me); },
        [](gui::TestWindow& w) { gui::clickButton(w.current(), u"Входящие"_s); });
    shoot(shots, u"buy"_s, [] { return new BuyScreen; });
    shoot(shots, u"sell"_s, [me] { return new SellScreen(me, 1234.5); });
    shoot(shots, u"contacts"_s, [] { return new ContactsScreen(false); });
    shoot(shots, u"contacts_pick"_s, [] { return new ContactsScreen(true); });
    shoot(
        shots, u"contacts_add"_s, [] { return new ContactsScreen(false); },
        [](gui::TestWindow& w) { gui::clickButton(w.current(), u"Добавить контакт"_s); });
    shoot(shots, u"wallets"_s, [] { return new WalletsScreen; });
    shoot(shots, u"tron_wallet"_s, [] { return new TronWalletScreen; });
    shoot(shots, u"tron_send"_s, [tron] { return new TronSendScreen(tron, 25); });
    shoot(shots, u"seed"_s, [] { return new SeedScreen; });
    shoot(
        shots, u"seed_import"_s, [] { return new SeedScreen; },
        [](gui::TestWindow& w) {
            // Picks the button by its state, not its text: the first visible checkable one that is
            // not checked. The loop stops after one click, since a click can uncheck another
            // button, which would then be clicked in turn.
            for (QAbstractButton* b : w.current()->findChildren<QAbstractButton*>()) {
                if (b->isVisible() && b->isCheckable() && !b->isChecked()) {
                    b->click();
                    break;
                }
            }
        });
}

void renderSplash(Shots& shots) {
    // Set before the screen is created, and long enough that the splash does not move on to the
    // next screen while it is being photographed.
    SplashScreen::setRouteDelay(1h);
    shoot(shots, u"splash"_s, createSplashScreen,
          [](gui::TestWindow&) { QTest::qWait(int(SplashScreen::kAnimationDuration.count()) + 200); });
    // The delay is static, so it is put back for any splash screen created later.
    SplashScreen::setRouteDelay(SplashScreen::kDefaultRouteDelay);
}

void renderDialogs(Shots& shots) {
    // A bare widget as the root leaves only the dialog or the message bar to be seen.
    const auto plain = [] {
        auto* screen = new QWidget;
        screen->setObjectName(u"screen"_s);
        return screen;
    };
    {
        gui::TestWindow window(plain);
        auto* dialog = new UpdateDialog(window.current(), u"1.0.0"_s, u"1.2.0"_s);
        // The result is held until the block ends, so it lives through both shots; it is destroyed
        // before the window that the dialog belongs to.
        auto shown = dialog->exec();
        shots[u"update_offer"_s] = grabWindow(window);
        // The same dialog is reused, so the shot of the offer has to come before this switch.
        dialog->setDownloading(true);
        dialog->setProgress(0.46);
        shots[u"update_downloading"_s] = grabWindow(window);
    }
    const struct {
        const char16_t* name;
        QColor background;
    } bars[] = {{u"message_neutral", ui::colors::neutralBar},
                {u"message_success", ui::colors::successBar},
                {u"message_error", ui::colors::errorBar}};
    for (const auto& bar : bars) {
        gui::TestWindow window(plain);
        // 3600 * 1000 ms is an hour, so the bar cannot time out during the waits in grabWindow.
        window.root()->messageBar()->showMessage(u"Адрес скопирован"_s, bar.background, 3600 * 1000);
        shots[QString::fromUtf16(bar.name)] = grabWindow(window);
    }
}

// The number of pixels that differ between two images of one screen (all of them when the sizes do).
// `marked` gets `a` dimmed with the differing pixels in red, for finding them by eye.
qint64 differingPixels(const QImage& a, const QImage& b, QImage* marked) {
    // Counts the larger width times the larger height: 400x300 against 360x310 gives 400 * 310 =
    // 124,000. `marked` stays null here, which tells main that there is no picture of differences
    // to save.
    if (a.size() != b.size())
        return qint64(std::max(a.width(), b.width())) * std::max(a.height(), b.height());
    *marked = a.copy();
    qint64 count = 0;
    for (int y = 0; y < a.height(); ++y) {
        // Reading rows as QRgb requires both images to be in a 32-bit format; the callers convert
        // them first.
        const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        auto* rm = reinterpret_cast<QRgb*>(marked->scanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            // Compares the whole value, alpha included, with no tolerance: one step in one channel
            // counts.
            const bool differs = ra[x] != rb[x];
            count += differs ? 1 : 0;
            // A third of each channel keeps the screen recognisable behind the red: (90, 60, 30)
            // becomes (30, 20, 10).
            rm[x] = differs ? qRgb(255, 0, 0) : qRgb(qRed(ra[x]) / 3, qGreen(ra[x]) / 3, qBlue(ra[x]) / 3);
        }
    }
    return count;
}

} // namespace

// Renders everything first, then writes and compares. Returns 2 for wrong arguments or a failed
// write, 1 when a comparison finds a difference or lacks a reference, and 0 otherwise.
int main(int argc, char** argv) {
    // Set before anything converts a time, so that dates read the same on every machine. The POSIX
    // sign is reversed: MSK-3 is three hours ahead of UTC.
    qputenv("TZ", "MSK-3");
    QApplication app(argc, argv);
    ui::Theme::apply(app);
    // QApplication has already taken out the options it knows, such as -platform, so they do not
    // upset the count below.
    const QStringList args = app.arguments();
    if (args.size() != 2 && !(args.size() == 4 && args.at(2) == "--compare"_L1)) {
        std::fprintf(stderr, "usage: vrnt_render_screens OUT_DIR [--compare REF_DIR]\n");
        return 2;
    }
    const QDir out(args.at(1));
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(out.path()));
        return 2;
    }

    // Declared outside the block because the images are needed after the scene is gone.
    Shots shots;
    {
        Scene scene;
        renderScreens(shots, scene);
        renderSplash(shots);
        renderDialogs(shots);
        // Lets the last requests end before the scene, and the devnet in it, is destroyed.
        quiet();
    }

    bool same = true;
    // The map is sorted by name, so the output has the same order in each run. A difference does
    // not end the loop; a failed write does.
    for (const auto& [name, image] : shots) {
        const QString file = out.filePath(name + ".png"_L1);
        if (!image.save(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 2;
        }
        if (args.size() == 4) {
            const QImage reference(QDir(args.at(3)).filePath(name + ".png"_L1));
            QImage marked;
            // -1 stands for a reference that is absent or unreadable. It is not 0, so it makes the
            // run fail just as differing pixels do.
            const qint64 differing =
                reference.isNull()
                    ? -1
                    : differingPixels(image, reference.convertToFormat(QImage::Format_ARGB32), &marked);
            same = same && differing == 0;
            if (differing > 0 && !marked.isNull())
                marked.save(out.filePath(name + ".diff.png"_L1));
            std::printf("%-22s %s\n", qPrintable(name),
                        differing < 0 ? "no reference"
                                      : qPrintable(QString::number(differing) + " pixels differ"_L1));
        } else {
            std::printf("%s\n", qPrintable(file));
        }
    }
    return same ? 0 : 1;
}
