#include "app/platform/sealed_storage.h"
#include "app/platform/settings_store.h"
#include "app/screens/wallets_screen.h"
#include "app/screens/wallets_screen/wallet_card.h"
#include "app/services/wallet_service.h"
#include "app/ui/theme.h"
#include "tests/common/devnet_fixture.h"
#include "tests/common/screen_test.h"
#include "tests/common/test_env.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <optional>

namespace {

// Eleven equal words and a last one that makes the BIP-39 checksum right. A fixed phrase gives the
// same addresses in every run.
const QString kPhrase = QStringLiteral(
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");
const QString kAdd = QStringLiteral("Добавить кошелёк");
// The name the add button carries while an add is running, in place of kAdd; the tests tell the
// two states apart by which name can be found.
const QString kAdding = QStringLiteral("Добавляем...");

// The home screen's stand-in: the wallets screen is always opened on top of something.
QWidget* homeStandIn() {
    auto* home = new QWidget;
    // The name by which a test recognises that the wallets screen is gone and this one is current
    // again.
    home->setObjectName(QStringLiteral("home"));
    return home;
}

// Keeps the order of cards() and leaves out hidden cards, so comparing its size with
// cards().size() reveals a card that exists but is not shown.
QStringList cardNames(const WalletsScreen* screen) {
    QStringList names;
    for (const WalletCard* card : screen->cards()) {
        // Asks whether the card would show if the screen did, so the answer does not depend on the
        // window itself being on display.
        if (card->isVisibleTo(screen))
            names.append(card->accessibleName());
    }
    return names;
}

// Judges the first label with the mark's text. A card without such a label and one whose label is
// hidden both give false.
bool showsActiveMark(const WalletCard* card) {
    for (const QLabel* label : card->findChildren<QLabel*>()) {
        if (label->text() == QStringLiteral("Активный"))
            return label->isVisibleTo(card);
    }
    return false;
}

} // namespace

class TestWalletsScreen : public gui::ScreenTest {
    Q_OBJECT

private Q_SLOTS:
    // One test object runs all the tests, so the result of the previous one has to be cleared
    // before the new window opens.
    void init() {
        setUp();
        m_result.reset();
        openWindow(homeStandIn);
    }
    void cleanup() { tearDown(); }

    void listsAddressesWithBalancesInOrder() {
        WalletService::saveWalletSync(kPhrase);
        WalletService::addWalletSync();
        WalletService::addWalletSync(); // active: index 2
        const QStringList addresses = WalletService::getAllAddressesSync();
        // The second address gets nothing, so the three cards cover a grouped amount with
        // decimals, an empty balance and a whole number: 1234.5 shows as "1 234.50", nothing as
        // "0", and 7 as "7".
        m_devnet->ledger().mint(addresses.at(0), 1234.5);
        m_devnet->ledger().mint(addresses.at(2), 7);

        WalletsScreen* screen = open();
        QVERIFY2(gui::findButton(screen, QStringLiteral("Обновить")), "refresh action");
        QTRY_VERIFY(!screen->isLoading());

        QCOMPARE(cardNames(screen), (QStringList{"Кошелёк #1", "Кошелёк #2", "Кошелёк #3"}));
        const QList<WalletCard*> cards = screen->cards();
        QCOMPARE(cards.at(0)->balanceText(), QStringLiteral("1 234.50"));
        QCOMPARE(cards.at(1)->balanceText(), QStringLiteral("0"));
        QCOMPARE(cards.at(2)->balanceText(), QStringLiteral("7"));
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(cards.at(i)->addressButton()->text(), WalletService::shortAddress(addresses.at(i)));
            // Each added address becomes the active one, so after two adds it is index 2. The
            // card's own state and the visible mark are checked separately, as they could
            // disagree.
            QCOMPARE(cards.at(i)->isActive(), i == 2);
            QCOMPARE(showsActiveMark(cards.at(i)), i == 2);
        }
        QVERIFY(gui::findButton(screen, kAdd));
        GUI_VERIFY_ACCESSIBLE(screen);

        // One balance query per address, in index order, all answered by the first node.
        QStringList asked;
        for (const devnet::LoggedRequest& request : m_devnet->node(0).requests()) {
            // Requests for other paths are passed over. The list then has to equal the addresses
            // exactly, so a repeated, missing or reordered balance query fails.
            if (request.path == QLatin1String("/balance"))
                asked.append(request.value(QStringLiteral("address")));
        }
        QCOMPARE(asked, addresses);
        // A successful load stays silent.
        QVERIFY(m_window->messageText().isEmpty());
    }

    void addsUpToTwelveThenFails() {
        WalletService::saveWalletSync(kPhrase);
        WalletsScreen* screen = open();
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(cardNames(screen), QStringList{"Кошелёк #1"});
        QVERIFY(showsActiveMark(screen->cards().at(0)));

        // One wallet exists already, so the loop makes eleven adds, numbered 2 to 12, and checks
        // the message, the card count and the active mark after each.
        for (int number = 2; number <= WalletService::kAddressLimit; ++number) {
            GUI_CLICK(screen, kAdd);
            QTRY_VERIFY(!screen->isAdding());
            QCOMPARE(m_window->messageText(), QStringLiteral("Кошелёк #%1 добавлен").arg(number));
            QCOMPARE(m_window->messageColor(), ui::colors::successBar);
            QCOMPARE(screen->cards().size(), number);
            QVERIFY2(screen->cards().last()->isActive(), "the new address is the active one");
            QVERIFY(showsActiveMark(screen->cards().last()));
            // The card that was active before this add: for number 2 that is index 0, for number
            // 12 index 10. Its mark must have moved on.
            QVERIFY(!showsActiveMark(screen->cards().at(number - 2)));
        }
        QVERIFY2(gui::currentScreen<WalletsScreen>(*m_window), "adding does not close the screen");

        const QString activeBefore = *WalletService::getAddressSync();
        // Removes the message of the last successful add, so the error text checked below can only
        // come from the refused one.
        m_window->root()->messageBar()->dismiss();
        GUI_CLICK(screen, kAdd);
        QTRY_VERIFY(!screen->isAdding());
        QVERIFY2(m_window->messageText().startsWith(QStringLiteral("Ошибка: ")),
                 qPrintable(m_window->messageText()));
        QCOMPARE(m_window->messageColor(), ui::colors::errorBar);
        QCOMPARE(screen->cards().size(), 12);
        QCOMPARE(cardNames(screen).size(), 12);
        // The refused thirteenth add must leave no trace: the stored count stays 12, the active
        // index stays 11, which is the twelfth wallet, and the active address is the one noted
        // before.
        QCOMPARE(SettingsStore::readInt(QStringLiteral("wallet_count")), 12);
        QCOMPARE(WalletService::getActiveIndexSync(), 11);
        QCOMPARE(*WalletService::getAddressSync(), activeBefore);
        // The button is usable again even at the limit; a refused add must not leave it in its
        // busy form.
        QVERIFY(gui::findButton(screen, kAdd)->isEnabled());
    }

    void addingShowsProgress() {
        WalletService::saveWalletSync(kPhrase);
        WalletsScreen* screen = open();
        QTRY_VERIFY(!screen->isLoading());
        // Set only after the first load has finished, so the delay falls on the reading that
        // follows the add and keeps the busy state long enough to look at.
        m_devnet->setAllFaults(devnet::Fault::slow(300));

        // The checks that follow do not wait, so the click itself must already have put the screen
        // into both states.
        QTest::mouseClick(gui::findButton(screen, kAdd), Qt::LeftButton);
        // The list is read again after the add, so the body is the spinner until it is done; the
        // add button under it waits in its busy form.
        QVERIFY(screen->isAdding());
        QVERIFY(screen->isLoading());
        QVERIFY(!gui::findButton(screen, kAdd));
        // Stays null if no button has the busy name, which is checked before it is used.
        QAbstractButton* busy = nullptr;
        for (QAbstractButton* button : screen->findChildren<QAbstractButton*>()) {
            if (button->accessibleName() == kAdding)
                busy = button;
        }
        QVERIFY2(busy, "no \"Добавляем...\" while adding");
        QVERIFY(!busy->isEnabled());
        QTRY_VERIFY(!screen->isAdding());
        QVERIFY(gui::findButton(screen, kAdd)->isEnabled());
        QCOMPARE(m_window->messageText(), QStringLiteral("Кошелёк #2 добавлен"));
    }

    // No phrase is stored here. Loading must still come to an end with an empty list, and the add
    // must fail with its own message and create no card.
    void addWithoutMnemonicFails() {
        WalletsScreen* screen = open();
        QTRY_VERIFY(!screen->isLoading());
        QVERIFY(screen->cards().isEmpty());
        GUI_CLICK(screen, kAdd);
        QTRY_VERIFY(!screen->isAdding());
        QCOMPARE(m_window->messageText(), QStringLiteral("Ошибка: Нет сид-фразы"));
        QCOMPARE(m_window->messageColor(), ui::colors::errorBar);
        QVERIFY(screen->cards().isEmpty());
    }

    // With two wallets the second, index 1, is active. Tapping it changes nothing in the store but
    // must still close the screen with true, like a tap on the other card.
    void switchClosesWithTrue_data() {
        QTest::addColumn<int>("tapped");
        QTest::newRow("inactive card") << 0;
        QTest::newRow("active card") << 1;
    }
    void switchClosesWithTrue() {
        QFETCH(int, tapped);
        WalletService::saveWalletSync(kPhrase);
        WalletService::addWalletSync();
        const QStringList addresses = WalletService::getAllAddressesSync();
        WalletsScreen* screen = open();
        QTRY_VERIFY(!screen->isLoading());

        GUI_CLICK(screen, QStringLiteral("Кошелёк #%1").arg(tapped + 1));
        // m_result is filled only once the screen has closed, so this waits for the close; the
        // checks of the message and the store come after it.
        QTRY_VERIFY(m_result.has_value());
        QCOMPARE(*m_result, QVariant(true));
        QCOMPARE(m_window->current()->objectName(), QStringLiteral("home"));
        QCOMPARE(m_window->messageText(), QStringLiteral("Активен кошелёк #%1").arg(tapped + 1));
        QCOMPARE(m_window->messageColor(), ui::colors::successBar);
        QCOMPARE(WalletService::getActiveIndexSync(), tapped);
        // Index and address are both checked: the address read back must belong to the tapped
        // card, not to the one active before.
        QCOMPARE(*WalletService::getAddressSync(), addresses.at(tapped));
    }

    void switchThatCannotBeStoredStays() {
        if (!kStorageFaultsAvailable)
            QSKIP("no stand-in for a full disk or an unwritable folder on this system");
        WalletService::saveWalletSync(kPhrase);
        // Leaves index 1 active, so the tap on wallet #1 needs a real change to be stored.
        WalletService::addWalletSync();
        WalletsScreen* screen = open();
        QTRY_VERIFY(!screen->isLoading());
        {
            // The fault lasts only for this block; the checks after it read the store with the
            // disk working again.
            ScopedFullDisk full;
            GUI_CLICK(screen, QStringLiteral("Кошелёк #1"));
            // The failure must have happened while the disk was full.
            QTRY_VERIFY(m_window->messageText().startsWith(QStringLiteral("Ошибка: ")));
        }
        // Gives a mistaken close time to happen before the checks that the screen is still open.
        gui::settle();
        QVERIFY(!m_result.has_value());
        QCOMPARE(m_window->current(), screen);
        QVERIFY2(m_window->messageText().startsWith(QStringLiteral("Ошибка: ")),
                 qPrintable(m_window->messageText()));
        QCOMPARE(WalletService::getActiveIndexSync(), 1);
    }

    void backGivesNoResult() {
        WalletService::saveWalletSync(kPhrase);
        WalletsScreen* screen = open();
        QTRY_VERIFY(!screen->isLoading());
        GUI_CLICK(screen, QStringLiteral("Назад"));
        QTRY_VERIFY(m_result.has_value());
        // Going back does fill m_result, but with an invalid QVariant: closed without an answer,
        // as opposed to an empty optional, which means still open.
        QVERIFY(!m_result->isValid());
    }

    void shortAddressCopiesWithoutSwitching() {
        WalletService::saveWalletSync(kPhrase);
        WalletService::addWalletSync();
        const QStringList addresses = WalletService::getAllAddressesSync();
        // Cleared first, so the address found later must have been put there by this click.
        QApplication::clipboard()->clear();
        WalletsScreen* screen = open();
        QTRY_VERIFY(!screen->isLoading());

        // The address button belongs to the inactive first card. If the click also counted as a
        // tap on the card, the active index would change from 1 to 0 and the screen would close.
        GUI_CLICK(screen, WalletService::shortAddress(addresses.at(0)));
        QCOMPARE(QApplication::clipboard()->text(), addresses.at(0));
        // The full address of 34 characters is copied, not the shortened text on the button.
        QCOMPARE(QApplication::clipboard()->text().size(), 34);
        QCOMPARE(m_window->messageText(), QStringLiteral("Адрес скопирован"));
        QVERIFY(gui::currentScreen<WalletsScreen>(*m_window));
        QVERIFY(!m_result.has_value());
        QCOMPARE(WalletService::getActiveIndexSync(), 1);
        QVERIFY(screen->cards().at(1)->isActive());
    }

    void unreachableNodesShowZero() {
        WalletService::saveWalletSync(kPhrase);
        WalletService::addWalletSync();
        // Both addresses own 50 before the nodes go down, so a "0" on the cards comes from the
        // failed queries and not from an empty ledger.
        for (const QString& address : WalletService::getAllAddressesSync())
            m_devnet->ledger().mint(address, 50);
        m_devnet->setAllFaults(devnet::Fault::down());

        WalletsScreen* screen = open();
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(screen->cards().size(), 2);
        for (const WalletCard* card : screen->cards())
            QCOMPARE(card->balanceText(), QStringLiteral("0"));
        // Unreachable nodes are not reported to the user here; the zero balances are all that
        // shows.
        QVERIFY(m_window->messageText().isEmpty());
    }

    void refreshWhileLoadingIsAllowed() {
        WalletService::saveWalletSync(kPhrase);
        const QString address = *WalletService::getAddressSync();
        // Slows the first load, so that the refresh below is pressed while it is still running.
        m_devnet->setAllFaults(devnet::Fault::slow(200));
        WalletsScreen* screen = open();
        QVERIFY(screen->isLoading());

        m_devnet->ledger().mint(address, 3);
        GUI_CLICK(screen, QStringLiteral("Обновить"));
        QTRY_VERIFY(!screen->isLoading());
        // Waited for separately, because the end of loading alone does not say that the answer
        // shown already includes the amount minted in between.
        QTRY_COMPARE(screen->cards().at(0)->balanceText(), QStringLiteral("3"));

        // A refresh after a change shows the new balance.
        m_devnet->setAllFaults(devnet::Fault::none());
        m_devnet->ledger().mint(address, 2);
        GUI_CLICK(screen, QStringLiteral("Обновить"));
        // 3 and then 2 minted make 5. The old "3" may still be on the card right after the click,
        // hence the wait. The count below shows that refreshing replaces the cards instead of
        // adding to them.
        QTRY_COMPARE(screen->cards().at(0)->balanceText(), QStringLiteral("5"));
        QCOMPARE(screen->cards().size(), 1);
    }

private:
    // Opens the screen on top of the stand-in and records the result it closes with.
    WalletsScreen* open() {
        auto* screen = new WalletsScreen;
        // Pushing gives a task that finishes when the screen closes, so the lambda runs then and
        // not at the push. With this test object as context, open() can return at once while the
        // screen is in use.
        QCoro::connect(m_window->navigator()->push(screen), this,
                       [this](const QVariant& result) { m_result = result; });
        return screen;
    }

    // Empty while the screen is open, true after a switch, and an invalid QVariant after going
    // back.
    std::optional<QVariant> m_result;
};

// Written out instead of using QTEST_MAIN, so that the theme is applied to the application before
// a test creates its first widget.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ui::Theme::apply(app);
    TestWalletsScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_wallets_screen.moc"
