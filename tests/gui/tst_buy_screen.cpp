/*
 * Drives the buy screen against a simulated TRON network and checks what the user sees together
 * with what the chain records. A case usually stores a wallet, opens the screen, waits for its
 * wallet check, types an amount, answers the summary dialog and then lets the chain make a block.
 * Faults set on the simulator and balances changed directly on the chain steer a purchase into its
 * refusals and failures. Steps must keep that order: a fault set before the window opens hits the
 * wallet check, while one set after the summary hits only the payment. Nothing is confirmed until
 * a case calls produceBlock, so the waiting state can be checked without a race.
 */
#include "app/platform/sealed_storage.h"
#include "app/platform/settings_store.h"
#include "app/screens/buy_screen.h"
#include "app/services/tron_transfer_service.h"
#include "app/services/tron_wallet_service.h"
#include "app/ui/qr_view.h"
#include "app/ui/theme.h"
#include "tests/common/devnet_fixture.h"
#include "tests/common/screen_test.h"
#include "tests/common/test_env.h"
#include "tests/common/transfer_outcome.h"
#include "tests/common/tron_screen_test.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

#include <algorithm>

namespace {

using gui::kUnitsPerUsdt;
using gui::transfer::kWaiting;
// The labels below are the handles by which cases find fields and buttons, so they must match the
// screen's text letter for letter.
const QString kPurchaseField = QStringLiteral("Сумма USDT (мин. 10)");
const QString kConverterField = QStringLiteral("Сумма для расчёта");
const QString kSwap = QStringLiteral("Сменить направление");
const QString kBuy = QStringLiteral("Купить VRNT");
// Shown only once the check has ended without a wallet; while the check still runs it must be
// absent.
const QString kInformation =
    QStringLiteral("Создайте TRON-кошелёк в приложении для автоматической покупки одним нажатием");
// The amount is printed with at least one decimal, so a typed 12 is reported as 12.0.
const QString kBought12 = QStringLiteral("✅ Отправлено 12.0 USDT. VRNT начислится в течение 24 часов.");

} // namespace

// Each case, and each data row, gets its own network, its own deposit address and its own window.
// The helpers keep no state; the one field is the deposit address that init sets and the cases
// compare balances against.
class TestBuyScreen : public gui::TronScreenTest {
    Q_OBJECT

    QString m_deposit;

    // Copies the current configuration and replaces only the deposit address, so the rest still
    // points at the running test network. Call it before the window is created, so that the screen
    // starts with the new address.
    void useDeposit(const QString& address) {
        Config config = m_devnet->config();
        config.depositAddress = address;
        useConfig(config);
    }

    // The buy screen once its wallet check has ended (nullptr when it never ends).
    static BuyScreen* openLoaded(const gui::TestWindow& window) {
        // A null result covers two failures, another screen type in the window and a check that
        // takes longer than 10 seconds, so callers must test the pointer before using it.
        auto* screen = gui::currentScreen<BuyScreen>(window);
        if (!screen || !QTest::qWaitFor([screen] { return !screen->isLoading(); }, 10000))
            return nullptr;
        return screen;
    }

    // Searches the whole widget tree and asks whether a code would be visible with its window
    // shown. A code that exists but sits in a hidden section does not count.
    static bool qrShown(const QWidget* screen) {
        const auto codes = screen->findChildren<ui::QrView*>();
        return std::any_of(codes.cbegin(), codes.cend(),
                           [](const ui::QrView* qr) { return qr->isVisibleTo(qr->window()); });
    }

    // The screen says it waits for the network (the transfer is in the pool), and nothing has
    // claimed success yet.
    static bool waitsForTheNetwork(const gui::TestWindow& window, BuyScreen* screen) {
        // The shared helper checks the text of the waiting state; isBuying adds that the screen
        // itself still counts the purchase as running.
        return gui::transfer::waitsForTheNetwork(window, screen) && screen->isBuying();
    }

    // Types a purchase and asks for it, leaving the summary open.
    static void askToBuy(BuyScreen* screen, const QString& amount) {
        // The summary opens only after the network fee has been asked for, which is why the last
        // step waits instead of checking at once. The amount must pass the form's own checks and
        // the wallet must hold enough, or no dialog ever comes.
        QVERIFY(gui::typeInto(screen, kPurchaseField, amount));
        QVERIFY(gui::clickButton(screen, kBuy));
        QVERIFY2(QTest::qWaitFor([screen] { return gui::openDialog(screen) != nullptr; }, 10000),
                 "no summary opened");
    }

    // The address box is a card, not a button: found by its accessible name.
    static QWidget* widgetNamed(const QWidget* screen, const QString& name) {
        // Hidden widgets with the same name are passed over, so a null result means that the user
        // cannot see such a widget.
        for (QWidget* w : screen->findChildren<QWidget*>())
            if (w->accessibleName() == name && w->isVisibleTo(w->window()))
                return w;
        return nullptr;
    }

private Q_SLOTS:
    // Runs before every case and every data row. The network comes first because useDeposit reads
    // its configuration. A newly created deposit address has received no USDT, so cases can
    // compare its balance with the exact amount sent.
    void init() {
        setUpTron();
        m_deposit = TronWalletService::createWallet().address;
        useDeposit(m_deposit);
    }

    void cleanup() { tearDownTron(); }

    // Both directions use the rate 1 USDT = 10 VRNT. Whole results are printed without decimals
    // and others with two.
    void converterFollowsTheInput_data() {
        QTest::addColumn<bool>("reversed");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("result"); // empty: no result row
        QTest::newRow("whole USDT") << false << "15"
                                    << "150 VRNT";
        // A comma works as the decimal separator: 1,55 × 10 = 15.5, printed as 15.50.
        QTest::newRow("comma fraction") << false << "1,55"
                                        << "15.50 VRNT";
        QTest::newRow("not a number") << false << "abc"
                                      << "";
        // Reversed, the input is divided: 15 / 10 = 1.5, printed as 1.50.
        QTest::newRow("VRNT with fraction") << true << "15"
                                            << "1.50 USDT";
        // 100 / 10 = 10 exactly, so the decimals are dropped in this direction too.
        QTest::newRow("VRNT whole") << true << "100"
                                    << "10 USDT";
    }

    // No wallet is stored here, so the converter has to work without one. The screen starts in the
    // USDT to VRNT direction, and reversed rows press the swap button before typing because a swap
    // empties the field.
    void converterFollowsTheInput() {
        QFETCH(bool, reversed);
        QFETCH(QString, input);
        QFETCH(QString, result);
        gui::TestWindow window([] { return new BuyScreen; });
        BuyScreen* screen = openLoaded(window);
        QVERIFY2(screen, "the wallet check never ended");
        QVERIFY(gui::hasText(screen, QStringLiteral("USDT → VRNT")));
        if (reversed) {
            GUI_CLICK(screen, kSwap);
            QVERIFY(gui::hasText(screen, QStringLiteral("VRNT → USDT")));
            QVERIFY(gui::hasText(screen, QStringLiteral("VRNT"))); // the unit after the input
        }
        GUI_TYPE(screen, kConverterField, input);
        // The result heading must appear exactly when a result is expected; comparing two booleans
        // covers both the rows with a result and the row without.
        QCOMPARE(gui::hasText(screen, QStringLiteral("Получите:")), !result.isEmpty());
        // The rate line keeps the same wording in both directions; it is not turned round for VRNT
        // to USDT.
        QCOMPARE(gui::hasText(screen, QStringLiteral("Курс: 1 USDT = 10 VRNT")), !result.isEmpty());
        if (!result.isEmpty())
            QVERIFY2(gui::hasText(screen, result), qPrintable(QStringLiteral("no result ") + result));
    }

    // The same digits mean another sum after a swap: 15 USDT give 150 VRNT, but 15 VRNT give 1.50
    // USDT. The field is therefore emptied rather than converted, and the old result goes with it.
    void swappingEmptiesTheConverter() {
        gui::TestWindow window([] { return new BuyScreen; });
        BuyScreen* screen = openLoaded(window);
        QVERIFY2(screen, "the wallet check never ended");
        GUI_TYPE(screen, kConverterField, QStringLiteral("15"));
        QVERIFY(gui::hasText(screen, QStringLiteral("150 VRNT")));
        GUI_CLICK(screen, kSwap);
        QVERIFY(gui::findField(screen, kConverterField)->text().isEmpty());
        QVERIFY(!gui::hasText(screen, QStringLiteral("Получите:")));
        // A second swap returns to the starting direction, so the button toggles between two
        // states.
        GUI_CLICK(screen, kSwap);
        QVERIFY(gui::hasText(screen, QStringLiteral("USDT → VRNT")));
    }

    // Without a wallet there is nothing to pay from, so the buy button is absent altogether rather
    // than disabled. What remains is the numbered instruction, the code, the address and the
    // warning about other tokens and networks.
    void withoutAWalletOnlyTheManualWayIsShown() {
        gui::TestWindow window([] { return new BuyScreen; });
        BuyScreen* screen = openLoaded(window);
        QVERIFY2(screen, "the wallet check never ended");
        QVERIFY(!screen->hasTronWallet());
        QVERIFY(gui::hasText(screen, kInformation));
        QVERIFY(!gui::findButton(screen, kBuy));
        QVERIFY(gui::hasText(screen, QStringLiteral("Как купить VRNT")));
        for (const QString& badge : {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")})
            QVERIFY(gui::hasText(screen, badge));
        QVERIFY(qrShown(screen));
        QVERIFY(gui::hasText(screen, m_deposit));
        QVERIFY(gui::hasText(screen, QStringLiteral("Отправляйте только USDT в сети TRC-20. Другие токены и "
                                                    "сети не поддерживаются.")));
    }

    // The manual way needs no network and must be there from the start, while the automatic card
    // depends on the balance query.
    void manualWayAtOnceAutomaticCardWhenTheCheckEnds() {
        storeWallet(25.5, 50);
        gui::TestWindow window([] { return new BuyScreen; });
        // Takes the screen directly instead of through openLoaded, which would wait the loading
        // state away before it could be checked.
        auto* screen = gui::currentScreen<BuyScreen>(window);
        QVERIFY(screen->isLoading()); // the balance query is still out
        QVERIFY(gui::hasText(screen, m_deposit));
        QVERIFY(!gui::findButton(screen, kBuy));
        // While the check runs the screen does not yet know whether there is a wallet, so it must
        // not advise creating one.
        QVERIFY(!gui::hasText(screen, kInformation));
        QTRY_VERIFY(!screen->isLoading());
        QVERIFY(gui::hasText(screen, QStringLiteral("Купить автоматически")));
        QVERIFY(gui::hasText(screen, QStringLiteral("25.50 USDT")));
        QVERIFY(gui::findButton(screen, kBuy));
        QVERIFY(!gui::hasText(screen, kInformation));
        GUI_VERIFY_ACCESSIBLE(screen);
    }

    void copyingTheAddress() {
        gui::TestWindow window([] { return new BuyScreen; });
        BuyScreen* screen = openLoaded(window);
        QVERIFY2(screen, "the wallet check never ended");
        // Cleared first, so that the comparison below can pass only on text that this click has
        // put there.
        QApplication::clipboard()->clear();
        QWidget* copy = widgetNamed(screen, QStringLiteral("Копировать адрес"));
        QVERIFY(copy);
        QTest::mouseClick(copy, Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text(), m_deposit);
        QCOMPARE(window.messageText(), QStringLiteral("Адрес скопирован"));
        // The notice stays for 2000 ms, and its colour is pinned by value, so a change to either
        // in the screen shows up here.
        QCOMPARE(window.root()->messageBar()->duration(), 2000);
        QCOMPARE(window.messageColor(), QColor(0x1A, 0x1A, 0x1A));
    }

    // Zero and negative amounts get the message for invalid input, not the one for the minimum, so
    // validity is decided first. 9.99 lies just under the minimum of 10, and 20,01 just above the
    // stored 20 USDT.
    void purchaseChecksStopBeforeTheDialog_data() {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("message");
        const QString invalid = QStringLiteral("Введите корректную сумму USDT");
        QTest::newRow("below minimum") << "9.99"
                                       << "Минимальная сумма покупки — 10 USDT";
        QTest::newRow("zero") << "0" << invalid;
        QTest::newRow("negative") << "-5" << invalid;
        QTest::newRow("not a number") << "abc" << invalid;
        QTest::newRow("empty") << "" << invalid;
        QTest::newRow("above balance") << "20,01"
                                       << "Недостаточно USDT на TRON-кошельке";
    }

    void purchaseChecksStopBeforeTheDialog() {
        QFETCH(QString, amount);
        QFETCH(QString, message);
        storeWallet(20, 50);
        gui::TestWindow window([] { return new BuyScreen; });
        BuyScreen* screen = openLoaded(window);
        QVERIFY2(screen, "the wallet check never ended");
        GUI_TYPE(screen, kPurchaseField, amount);
        GUI_CLICK(screen, kBuy);
        // Looks right after the click without waiting for a dialog: these refusals need only the
        // typed text and the balance already read.
        QVERIFY(!gui::openDialog(screen));
        QCOMPARE(window.messageText(), message);
        // A refused amount stays exactly as typed, comma included, so the user can correct it.
        QCOMPARE(gui::findField(screen, kPurchaseField)->text(), amount);
        QVERIFY(chain().transfers().isEmpty());
    }

    // Goes through the summary twice and declines it in two ways, with the cancel button and by
    // dismissing the dialog. Both must leave the typed amount, send nothing and show no message.
    void confirmationShowsBothSidesAndDecliningSendsNothing() {
        storeWallet(20, 50);
        gui::TestWindow window([] { return new BuyScreen; });
        BuyScreen* screen = openLoaded(window);
        QVERIFY2(screen, "the wallet check never ended");
        // A slow chain parameter keeps the fee question open long enough to see the busy button.
        devnet::Fault slowPrice = devnet::Fault::slow(1000);
        // The delay is tied to this one path, which the fee estimate needs; other requests keep
        // their speed.
        slowPrice.path = QStringLiteral("/wallet/getchainparameters");
        simulator().setFault(slowPrice);
        GUI_TYPE(screen, kPurchaseField, QStringLiteral("10,5"));
        GUI_CLICK(screen, kBuy);
        // Disabling the button during the fee request keeps a second click from starting another
        // purchase while no dialog covers the form yet.
        QVERIFY2(!gui::findButton(screen, kBuy)->isEnabled(), "busy while the fee is asked for");
        QVERIFY(!gui::openDialog(screen));
        QTRY_VERIFY(gui::openDialog(screen));
        ui::Dialog* dialog = gui::openDialog(screen);
        QVERIFY(gui::hasText(dialog, QStringLiteral("Подтвердите покупку")));
        QVERIFY(gui::hasText(dialog, QStringLiteral("Списать")));
        QVERIFY(gui::hasText(dialog, QStringLiteral("10.5 USDT")));
        // The receiving side is the amount times the rate: 10.5 × 10 = 105 VRNT.
        QLabel* receive = gui::findLabel(dialog, QStringLiteral("105 VRNT"));
        QVERIFY(receive);
        QCOMPARE(receive->font().weight(), QFont::Bold);
        QCOMPARE(gui::shownColor(receive), QColor(0xD4, 0xAF, 0x37));
        QVERIFY(gui::hasText(dialog, QStringLiteral("USDT будут отправлены в реальную сеть TRON. Операцию "
                                                    "невозможно отменить.")));
        // The deposit address has never held USDT: the first transfer to it costs the most energy.
        QVERIFY(gui::hasText(dialog, QStringLiteral("Комиссия сети")));
        // The estimate is 13,028,500 sun. With 1,000,000 sun to a TRX that is 13.0285 TRX, rounded
        // to 13.03 for display.
        QVERIFY(gui::hasText(dialog, QStringLiteral("≈ 13.03 TRX")));

        GUI_ANSWER(screen, QStringLiteral("Отмена"));
        QVERIFY(!gui::openDialog(screen));
        // The button must work again after the first refusal. The summary is waited for because
        // the fee is asked for before it opens.
        GUI_CLICK(screen, kBuy);
        QTRY_VERIFY(gui::openDialog(screen));
        QVERIFY(gui::dismissDialog(screen));
        // Lets pending events run, so that a message or a payment started late would be caught by
        // the checks below.
        gui::settle();
        QVERIFY(!screen->isBuying());
        QCOMPARE(gui::findField(screen, kPurchaseField)->text(), QStringLiteral("10,5"));
        QVERIFY(chain().transfers().isEmpty());
        QVERIFY(window.messageText().isEmpty());
    }

    // Follows a purchase from summary to receipt. The spaces around the amount are ignored for the
    // payment, yet the field keeps them until the purchase has succeeded.
    void purchaseSendsUsdtToTheDepositAddress() {
        const TronWalletRecord record = storeWallet(20, 50);
        gui::TestWindow window([] { return new BuyScreen; });
        BuyScreen* screen = openLoaded(window);
        QVERIFY2(screen, "the wallet check never ended");
        askToBuy(screen, QStringLiteral(" 12 "));
        GUI_ANSWER(screen, QStringLiteral("Купить"));
        // Until the block the receipt cannot exist: the screen waits, busy, and claims nothing.
        QVERIFY2(waitsForTheNetwork(window, screen), qPrintable(window.messageText()));
        QVERIFY(!gui::findButton(screen, kBuy)->isEnabled());
        // The transfer is only in the pool at this point; balances move when a block executes it.
        QCOMPARE(chain().usdtUnits(m_deposit), 0);
        QCOMPARE(gui::findField(screen, kPurchaseField)->text(), QStringLiteral(" 12 "));
        // The block is the event that the screen is waiting for. Every check of the waiting state
        // has to stand above this line.
        chain().produceBlock();
        QTRY_COMPARE_WITH_TIMEOUT(window.messageText(), kBought12, 10000);
        QCOMPARE(window.messageColor(), QColor(0x1A, 0x3A, 0x1A));
        // 12 of the 20 USDT arrive and 8 remain. Checking both ends shows that the whole amount
        // went from this wallet to this address.
        QCOMPARE(chain().usdtUnits(m_deposit), 12 * kUnitsPerUsdt);
        QCOMPARE(chain().usdtUnits(record.address), 8 * kUnitsPerUsdt);
        // Emptied only on success, so the same purchase is not left ready to be sent again.
        QVERIFY(gui::findField(screen, kPurchaseField)->text().isEmpty());
        QVERIFY2(gui::hasText(screen, QStringLiteral("8.00 USDT")), "the balance is read again");
        QVERIFY(gui::findButton(screen, kBuy)->isEnabled());
        QCOMPARE(m_devnet->totalRequests(), 0); // nothing of a purchase goes to the Varnet nodes
    }

    // With the summary open nothing reaches the form, and "Купить" pays exactly the summary's amount
    // to the deposit address, once, whatever happened to the field meanwhile.
    void summaryIsWhatIsPaid() {
        // 40 USDT also cover the 30 written into the field later. Should the screen pay from the
        // field instead of the summary, the sum would go through and show in the balances, not be
        // hidden by a refusal for lack of funds.
        const TronWalletRecord record = storeWallet(40, 50);
        gui::TestWindow window([] { return new BuyScreen; });
        BuyScreen* screen = openLoaded(window);
        QVERIFY2(screen, "the wallet check never ended");
        askToBuy(screen, QStringLiteral("12"));
        // The helper returns a description of whatever got through to the form, so an empty string
        // means that the dialog held everything back.
        const QString leaked = gui::pokeUnderDialog(screen);
        QVERIFY2(leaked.isEmpty(), qPrintable(leaked));
        QVERIFY(chain().transfers().isEmpty());

        // The field may carry its label as accessible name or as placeholder, so both are
        // compared. Visibility is not asked for, since a dialog now lies over the form.
        QLineEdit* purchase = nullptr;
        for (QLineEdit* edit : screen->findChildren<QLineEdit*>()) {
            if (edit->accessibleName() == kPurchaseField || edit->placeholderText() == kPurchaseField)
                purchase = edit;
        }
        QVERIFY(purchase);
        // Writing through the accessibility interface bypasses mouse and keyboard, so covering the
        // form does not by itself prevent it. Whether the field takes the text is left open; what
        // matters is that the payment ignores it. Without an interface the step is skipped.
        if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(purchase))
            iface->setText(QAccessible::Value, QStringLiteral("30"));

        GUI_ANSWER(screen, QStringLiteral("Купить"));
        QVERIFY2(waitsForTheNetwork(window, screen), qPrintable(window.messageText()));
        chain().produceBlock();
        QTRY_VERIFY_WITH_TIMEOUT(window.messageText().startsWith(QStringLiteral("✅ Отправлено 12.0 USDT")),
                                 10000);
        // Counts transfers as well as balances: exactly one payment, and 40 − 12 = 28 USDT left.
        QCOMPARE(chain().transfers().size(), 1);
        QCOMPARE(chain().usdtUnits(m_deposit), 12 * kUnitsPerUsdt);
        QCOMPARE(chain().usdtUnits(record.address), 28 * kUnitsPerUsdt);
    }

    // TRX that was read and does not cover the estimate stops the purchase before the summary; TRX
    // that could not be read stops nothing.
    void tooLittleTrxForTheFeeStopsBeforeTheSummary_data() {
        // TRX is given in sun, a millionth of a TRX, so that rows can sit exactly on the boundary
        // of the 13,028,500 sun estimate.
        QTest::addColumn<qint64>("trxSun");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("refused");
        QTest::newRow("no TRX at all") << qint64(0) << "" << true;
        // One sun under the estimate is refused, although the balance would also print as 13.03
        // TRX.
        QTest::newRow("a sun short") << qint64(13'028'499) << "" << true;
        // A balance equal to the estimate is enough; the comparison includes the boundary.
        QTest::newRow("exactly the fee") << qint64(13'028'500) << "" << false;
        // The balance really is zero here, so a successful read would refuse. The summary opens
        // only because a failed read is treated as unknown and not as zero.
        QTest::newRow("TRX not read") << qint64(0) << "error:boom@/wallet/getaccount" << false;
    }

    void tooLittleTrxForTheFeeStopsBeforeTheSummary() {
        QFETCH(qint64, trxSun);
        QFETCH(QString, fault);
        QFETCH(bool, refused);
        const TronWalletRecord record = storeWallet(20, 0);
        // Sets the exact sun before the window opens, so no earlier balance can be seen by the
        // screen.
        chain().setTrxSun(record.address, trxSun);
        gui::TestWindow window([] { return new BuyScreen; });
        BuyScreen* screen = openLoaded(window);
        QVERIFY2(screen, "the wallet check never ended");
        // Set only after the wallet check has ended, so the fault meets the requests that the
        // purchase itself makes.
        if (!fault.isEmpty())
            simulator().setFault(devnet::Fault::parse(fault).value());
        GUI_TYPE(screen, kPurchaseField, QStringLiteral("10"));
        GUI_CLICK(screen, kBuy);
        if (refused) {
            QTRY_COMPARE(window.messageText(),
                         QStringLiteral("Недостаточно TRX для оплаты комиссии (нужно ≈ 13.03 TRX)"));
            QCOMPARE(window.messageColor(), ui::colors::errorBar);
            QVERIFY(!gui::openDialog(screen));
            // A refusal must end the busy state and keep the amount, so the user can add TRX and
            // press the button again.
            QVERIFY(gui::findButton(screen, kBuy)->isEnabled());
            QCOMPARE(gui::findField(screen, kPurchaseField)->text(), QStringLiteral("10"));
        } else {
            QTRY_VERIFY(gui::openDialog(screen));
            QVERIFY(window.messageText().isEmpty());
            GUI_ANSWER(screen, QStringLiteral("Отмена"));
        }
        // The pool is checked too, because a transfer waiting for a block would not yet show in
        // the deposit balance.
        QCOMPARE(chain().pendingCount(), 0);
        QCOMPARE(chain().usdtUnits(m_deposit), 0);
    }

    // After the network took the payment (or may have), the screen waits for the chain: success only
    // with a SUCCESS receipt; without one the outcome stays open, said once, and the field is emptied
    // so that nothing invites paying twice.
    void transferOutcomes_data() { gui::transfer::addOutcomeRows(kBought12, /*gatewayStatus=*/504); }

    // Each row sets how the network answers, whether a block follows and how long the receipt is
    // waited for. The screen's message and the balances on the chain are then checked separately,
    // since a payment may have landed without the screen being able to confirm it.
    void transferOutcomes() {
        QFETCH(QString, fault);
        QFETCH(bool, makeBlock);
        QFETCH(int, receiptWaitMs);
        QFETCH(QString, message);
        QFETCH(QColor, color);
        QFETCH(bool, landed);
        const TronWalletRecord record = storeWallet(20, 50);
        // Short polling keeps the rows fast. The row's wait has to end well inside the 10 seconds
        // allowed below, or an outcome without a receipt would look like a hang.
        TronTransferService::setReceiptTiming(/*pollMs=*/20, receiptWaitMs);
        gui::TestWindow window([] { return new BuyScreen; });
        BuyScreen* screen = openLoaded(window);
        QVERIFY2(screen, "the wallet check never ended");
        askToBuy(screen, QStringLiteral("12"));
        // Set while the summary is open, so the balance and fee requests before it were answered
        // normally and only the payment meets the fault.
        if (!fault.isEmpty())
            simulator().setFault(devnet::Fault::parse(fault).value());
        GUI_ANSWER(screen, QStringLiteral("Купить"));
        // Only rows that make a block can check the waiting state for certain; the others go
        // straight to their final message.
        if (makeBlock) {
            QVERIFY2(waitsForTheNetwork(window, screen), qPrintable(window.messageText()));
            chain().produceBlock();
        }

        // Waits for the end of the purchase and for its message together, so that neither is read
        // half-way.
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isBuying() && !window.messageText().isEmpty(), 10000);
        QTRY_VERIFY(gui::findButton(screen, kBuy)->isEnabled());
        gui::transfer::checkOutcome(window, message, color);
        // A failed check inside the helper returns only from the helper. Without this test the
        // case would go on and report follow-up errors.
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!gui::hasText(screen, kWaiting));
        QVERIFY2(gui::findField(screen, kPurchaseField)->text().isEmpty(),
                 "nothing invites a second payment");
        // A landed payment leaves 12 and 8 USDT, and one that did not land leaves 0 and 20; no row
        // may end with a partial sum.
        QCOMPARE(chain().usdtUnits(m_deposit), landed ? 12 * kUnitsPerUsdt : 0);
        QCOMPARE(chain().usdtUnits(record.address), landed ? 8 * kUnitsPerUsdt : 20 * kUnitsPerUsdt);
    }

    // A payment the chain executed and failed: the reason and the TRX burnt, on the error colour;
    // the amount stays for another try and the balance is read again.
    void failuresOnChain_data() {
        // The values are applied after the summary has opened, when the form's own checks have
        // already passed. Only then can the chain be the one that refuses.
        QTest::addColumn<qint64>("trxSunMeanwhile"); // -1: unchanged
        QTest::addColumn<qint64>("usdtUnitsMeanwhile");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("balance");
        // 1,000,000 sun is 1 TRX, far below the fee of about 13.03, so execution stops for lack of
        // energy and the 20 USDT stay.
        QTest::newRow("out of energy")
            << qint64(1'000'000) << qint64(-1) << "не хватило TRX на комиссию сети (энергию)"
            << "20.00 USDT";
        // With 5 USDT left the contract cannot move 12, and it refuses while the TRX balance is
        // untouched.
        QTest::newRow("reverted") << qint64(-1) << 5 * kUnitsPerUsdt
                                  << "контракт USDT отклонил перевод (например, недостаточно USDT)"
                                  << "5.00 USDT";
    }

    void failuresOnChain() {
        QFETCH(qint64, trxSunMeanwhile);
        QFETCH(qint64, usdtUnitsMeanwhile);
        QFETCH(QString, reason);
        QFETCH(QString, balance);
        const TronWalletRecord record = storeWallet(20, 50);
        gui::TestWindow window([] { return new BuyScreen; });
        BuyScreen* screen = openLoaded(window);
        QVERIFY2(screen, "the wallet check never ended");
        askToBuy(screen, QStringLiteral("12"));
        // Must stand between the summary and the answer. Earlier, the form would refuse by itself
        // and nothing would reach the chain.
        changeMeanwhile(record.address, trxSunMeanwhile, usdtUnitsMeanwhile);
        GUI_ANSWER(screen, QStringLiteral("Купить"));
        QVERIFY2(waitsForTheNetwork(window, screen), qPrintable(window.messageText()));
        chain().produceBlock();

        gui::transfer::checkFailedOnChain(window, reason);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!screen->isBuying());
        QVERIFY(gui::findButton(screen, kBuy)->isEnabled());
        QVERIFY(!gui::hasText(screen, kWaiting));
        // Unlike an open outcome, a failure receipt proves that no USDT moved, so keeping the
        // amount for another try cannot lead to paying twice.
        QCOMPARE(gui::findField(screen, kPurchaseField)->text(), QStringLiteral("12"));
        QVERIFY2(gui::hasText(screen, balance),
                 qPrintable(QStringLiteral("the balance is read again: ") + balance));
        QCOMPARE(chain().usdtUnits(m_deposit), 0);
    }

    // A balance that could not be read is no balance: "—" with the reason, never a 0 that refuses;
    // a purchase asks for it again, and stops with the reason while it stays unknown.
    void anUnreadBalanceIsAskedForAgain() {
        const TronWalletRecord record = storeWallet(20, 50);
        // Set before the window exists, so already the first balance read fails. The wallet itself
        // is still recognised, because it comes from local storage.
        simulator().setFault(devnet::Fault::rateLimited(429));
        gui::TestWindow window([] { return new BuyScreen; });
        BuyScreen* screen = openLoaded(window);
        QVERIFY2(screen, "the wallet check never ended");
        QVERIFY(screen->hasTronWallet());
        QVERIFY(gui::hasText(screen, QStringLiteral("— USDT")));
        const QString unread =
            QStringLiteral("Не удалось прочитать баланс: сервер TRON ограничил число запросов (код 429)");
        QCOMPARE(window.messageText(), unread);
        QCOMPARE(window.messageColor(), ui::colors::errorBar);
        GUI_VERIFY_ACCESSIBLE(screen);

        // The same text is expected a second time. Dismissing the first message makes sure that
        // the wait below sees the new one.
        window.root()->messageBar()->dismiss();
        // The balance is read through this call, so a higher count after the click proves that the
        // purchase asked again instead of repeating the old error.
        const int asked = simulator().requestCount(QStringLiteral("/wallet/triggerconstantcontract"));
        GUI_TYPE(screen, kPurchaseField, QStringLiteral("12"));
        GUI_CLICK(screen, kBuy);
        QTRY_COMPARE(window.messageText(), unread);
        QVERIFY(simulator().requestCount(QStringLiteral("/wallet/triggerconstantcontract")) > asked);
        QVERIFY(!gui::openDialog(screen));
        QVERIFY(gui::findButton(screen, kBuy)->isEnabled());
        QVERIFY(gui::hasText(screen, QStringLiteral("— USDT")));

        // Read at last, the balance decides: too little is refused as before.
        simulator().setFault(devnet::Fault::none());
        // The field still holds 12 from before, so the 5 USDT now read are too few.
        chain().setUsdtUnits(record.address, 5 * kUnitsPerUsdt);
        GUI_CLICK(screen, kBuy);
        QTRY_COMPARE(window.messageText(), QStringLiteral("Недостаточно USDT на TRON-кошельке"));
        QVERIFY(gui::hasText(screen, QStringLiteral("5.00 USDT")));
        QVERIFY(!gui::openDialog(screen));
        QVERIFY(chain().transfers().isEmpty());
    }

    void withoutAPrivateKeyThePurchaseStopsSilently() {
        storeWallet(20, 50);
        // Removes only the key. The wallet is still recognised and the summary still opens; the
        // lack shows first when the payment has to be signed.
        SettingsStore::remove(QStringLiteral("tron_wallet_private_key"));
        gui::TestWindow window([] { return new BuyScreen; });
        BuyScreen* screen = openLoaded(window);
        QVERIFY2(screen, "the wallet check never ended");
        askToBuy(screen, QStringLiteral("10"));
        GUI_ANSWER(screen, QStringLiteral("Купить"));
        QTRY_VERIFY(!screen->isBuying());
        // Gives a late message time to appear, since the point of the case is that none does.
        gui::settle();
        QVERIFY(window.messageText().isEmpty());
        QVERIFY(chain().transfers().isEmpty());
    }

    void withoutADepositAddressNothingIsSent() {
        // Replaces the address set by init and has to come before the window is opened.
        useDeposit(QString());
        storeWallet(20, 50);
        gui::TestWindow window([] { return new BuyScreen; });
        BuyScreen* screen = openLoaded(window);
        QVERIFY2(screen, "the wallet check never ended");
        QVERIFY(!qrShown(screen));
        QVERIFY(!widgetNamed(screen, QStringLiteral("Копировать адрес")));
        QLabel* notice = gui::findLabel(screen, QStringLiteral("Адрес для покупки не настроен"), true);
        QVERIFY(notice);
        GUI_TYPE(screen, kPurchaseField, QStringLiteral("10"));
        GUI_CLICK(screen, kBuy);
        QVERIFY(!gui::openDialog(screen));
        // The message is compared with the notice on the screen, so both must use the same
        // wording.
        QCOMPARE(window.messageText(), notice->text());
        QVERIFY(chain().transfers().isEmpty());
    }

    // Renders the screen and its dialog to PNG files for a look by eye; only with
    // VRNT_SCREENSHOT_DIR set.
    void screenshots() {
        // The folder has to exist already, because saving an image does not create it and a failed
        // save fails the case.
        const QString dir = qEnvironmentVariable("VRNT_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("VRNT_SCREENSHOT_DIR not set");
        ui::Theme::apply(*qApp); // the look the program has; the other cases do not depend on it
        {
            // The inner block closes this window before a wallet is stored, so the first picture
            // shows the screen without one.
            gui::TestWindow window([] { return new BuyScreen; });
            QVERIFY(openLoaded(window));
            QVERIFY(window.root()->grab().save(QDir(dir).filePath(QStringLiteral("buy_no_wallet.png"))));
        }
        storeWallet(20, 50);
        gui::TestWindow window([] { return new BuyScreen; });
        BuyScreen* screen = openLoaded(window);
        QVERIFY2(screen, "the wallet check never ended");
        GUI_TYPE(screen, kConverterField, QStringLiteral("1,55"));
        QVERIFY(window.root()->grab().save(QDir(dir).filePath(QStringLiteral("buy_wallet.png"))));
        auto* scroll = screen->findChild<QScrollArea*>();
        QVERIFY(scroll);
        // Grabs the content inside the scroll area, which includes the parts that lie outside the
        // visible window.
        QVERIFY(scroll->widget()->grab().save(QDir(dir).filePath(QStringLiteral("buy_wallet_full.png"))));
        askToBuy(screen, QStringLiteral("10,5"));
        gui::settle();
        QVERIFY(window.root()->grab().save(QDir(dir).filePath(QStringLiteral("buy_confirm.png"))));
        GUI_ANSWER(screen, QStringLiteral("Купить"));
        QVERIFY(waitsForTheNetwork(window, screen));
        QVERIFY(window.root()->grab().save(QDir(dir).filePath(QStringLiteral("buy_waiting.png"))));
        // Finishes the purchase before the next fault is set, so that the rate limit meets only
        // the second window's balance read.
        chain().produceBlock();
        QTRY_VERIFY(!screen->isBuying());
        gui::settle();

        simulator().setFault(devnet::Fault::rateLimited(429));
        gui::TestWindow unread([] { return new BuyScreen; });
        QVERIFY(openLoaded(unread));
        gui::settle();
        QVERIFY(unread.root()->grab().save(QDir(dir).filePath(QStringLiteral("buy_unread_balance.png"))));
    }
};

// Supplies main with an application object and runs every slot. The moc include below is needed
// because the class with Q_OBJECT is defined in a source file.
QTEST_MAIN(TestBuyScreen)
#include "tst_buy_screen.moc"
