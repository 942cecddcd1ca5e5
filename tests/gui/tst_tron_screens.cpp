/*
 * Runs the TRON wallet and send screens against a simulated chain and checks what they show and
 * what the chain records. The usual path is storeWallet(), a window on a screen, fields typed,
 * "Отправить" pressed, the summary answered, a transfer left pending until produceBlock(), then
 * the outcome on the message bar and in the balances. Chain state and simulator faults can be
 * changed between these steps, so order matters: a change before the summary affects the fee
 * estimate, one made after it affects the broadcast and what follows. setUpTron() and
 * tearDownTron() bracket each test.
 */
#include "app/platform/sealed_storage.h"
#include "app/platform/settings_store.h"
#include "app/screens/tron_send_screen.h"
#include "app/screens/tron_wallet_screen.h"
#include "app/services/tron_transfer_service.h"
#include "app/services/tron_wallet_service.h"
#include "app/ui/buttons.h"
#include "app/ui/secret_clipboard.h"
#include "app/ui/theme.h"
#include "tests/common/devnet_fixture.h"
#include "tests/common/screen_test.h"
#include "tests/common/test_env.h"
#include "tests/common/transfer_outcome.h"
#include "tests/common/tron_screen_test.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

namespace {

using gui::kUnitsPerUsdt;
using gui::transfer::kBroadcast;
using gui::transfer::kWaiting;

// Saves what the window shows when VRNT_SCREENSHOT_DIR names a directory (for looking, not asserting).
void snapshot(const gui::TestWindow& window, const QString& name) {
    const QString dir = qEnvironmentVariable("VRNT_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        window.root()->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}
// A valid address of the simulator's chain that no test owns.
const QString kRecipient = QStringLiteral("TR7NHqjeKQxGTCi8q8ZY4pL8otSzgjLj6t");
// Another one, which the tests give USDT before paying it: a transfer to a holder costs less energy.
const QString kHolder = QStringLiteral("TC7TqQdtxUHRQP6g8KAJszUkff8Sba6Ldq");
const QString kSentPrefix = QStringLiteral("✅ Отправлено! TxID: ");

} // namespace

class TestTronScreens : public gui::TronScreenTest {
    Q_OBJECT

    // The screen says it waits for the network (the transfer is in the pool), and nothing has
    // claimed success yet: the screen is still there and the message bar holds no success.
    static bool waitsForTheNetwork(const gui::TestWindow& window, QWidget* screen) {
        // The shared check looks for the waiting state; comparing the current screen as well
        // catches a send screen that closed before the chain decided.
        return gui::transfer::waitsForTheNetwork(window, screen) && window.current() == screen;
    }

    // Types a transfer and asks for it, leaving the summary open.
    static void askForTransfer(QWidget* screen, const QString& recipient, const QString& amount) {
        QVERIFY(gui::typeInto(screen, QStringLiteral("TRON-адрес получателя"), recipient));
        QVERIFY(gui::typeInto(screen, QStringLiteral("Сумма USDT"), amount));
        QVERIFY(gui::clickButton(screen, QStringLiteral("Отправить")));
        // The summary opens after the fee has been asked of the simulator, so it is waited for, up
        // to 10 seconds. A failed check here leaves this helper and not the calling test.
        QVERIFY2(QTest::qWaitFor([screen] { return gui::openDialog(screen) != nullptr; }, 10000),
                 "no summary opened");
    }

private Q_SLOTS:
    void initTestCase() {
        // Pictures for looking are taken with the program's look; the checks do not depend on it.
        if (!qEnvironmentVariableIsEmpty("VRNT_SCREENSHOT_DIR"))
            ui::Theme::apply(*qApp);
    }

    void init() { setUpTron(); }

    void cleanup() { tearDownTron(); }

    void creatingAWalletShowsThePhraseOnceAndThenTheWalletView() {
        gui::TestWindow window([] { return new TronWalletScreen; });
        auto* screen = gui::currentScreen<TronWalletScreen>(window);
        QTRY_VERIFY(gui::hasText(screen, QStringLiteral("У вас нет TRON-кошелька")));
        snapshot(window, QStringLiteral("tron_create"));
        QVERIFY(!gui::findButton(screen, QStringLiteral("Обновить"))); // no refresh without a wallet

        GUI_CLICK(screen, QStringLiteral("Создать TRON-кошелёк"));
        QVERIFY(gui::openDialog(screen));
        GUI_ANSWER(screen, QStringLiteral("Отмена"));
        QVERIFY(!TronWalletService::hasWalletSync());

        GUI_CLICK(screen, QStringLiteral("Создать TRON-кошелёк"));
        GUI_ANSWER(screen, QStringLiteral("Создать"));
        ui::Dialog* phrase = gui::openDialog(screen);
        QVERIFY(phrase);
        QVERIFY2(TronWalletService::hasWalletSync(), "the wallet is stored before the phrase is shown");
        QVERIFY(gui::hasText(phrase, QStringLiteral("1. "), true));
        QVERIFY(gui::hasText(phrase, QStringLiteral("12. "), true));

        snapshot(window, QStringLiteral("tron_phrase_dialog"));
        QTest::keyClick(phrase, Qt::Key_Escape); // not dismissible
        gui::settle();
        QCOMPARE(gui::openDialog(screen), phrase);

        GUI_ANSWER(screen, QStringLiteral("Копировать"));
        QCOMPARE(gui::openDialog(screen), phrase); // copying leaves it open
        // Splitting at single spaces into exactly 12 parts also shows that the copied text has no
        // separate numbering and no doubled spaces, either of which would add parts.
        const QStringList words = QApplication::clipboard()->text().split(QLatin1Char(' '));
        QCOMPARE(words.size(), 12);
        // The phrase is a secret: marked for clipboard history and managers to leave out.
        QCOMPARE(QApplication::clipboard()->mimeData()->data(ui::kPasswordManagerHintMime),
                 QByteArray("secret"));
        QCOMPARE(window.messageText(), QStringLiteral("Сид-фраза скопирована"));

        GUI_ANSWER(screen, QStringLiteral("Я сохранил"));
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(screen->address(), TronWalletService::getAddressSync().value());
        QVERIFY(gui::hasText(screen, QStringLiteral("0.00")));
        QVERIFY(gui::hasText(screen, screen->address()));
        QVERIFY2(!gui::hasText(screen, words.first() + QLatin1Char(' '), true),
                 "the phrase is never shown again");
    }

    // An unwritable store: no phrase is shown (it would belong to no stored wallet), the failure
    // is, and the screen still offers to create the wallet.
    void creatingOnAnUnwritableStoreShowsTheFailure() {
        if (!kStorageFaultsAvailable)
            QSKIP("no stand-in for a full disk or an unwritable folder on this system");
        gui::TestWindow window([] { return new TronWalletScreen; });
        auto* screen = gui::currentScreen<TronWalletScreen>(window);
        QTRY_VERIFY(gui::hasText(screen, QStringLiteral("У вас нет TRON-кошелька")));
        // The store turns unwritable after the screen has loaded, so the failure falls on creating
        // the wallet and not on reading. The guard lives to the end of the test, so the checks
        // below run while writes still fail.
        ScopedUnwritableSettings unwritable;
        GUI_CLICK(screen, QStringLiteral("Создать TRON-кошелёк"));
        GUI_ANSWER(screen, QStringLiteral("Создать"));
        gui::settle();
        QVERIFY(!gui::openDialog(screen));
        QVERIFY2(window.messageText().startsWith(QStringLiteral("Ошибка: ")),
                 qPrintable(window.messageText()));
        QVERIFY(!TronWalletService::hasWalletSync());
        QVERIFY(gui::hasText(screen, QStringLiteral("У вас нет TRON-кошелька")));
        QVERIFY(gui::findButton(screen, QStringLiteral("Создать TRON-кошелёк")));
    }

    void walletViewShowsBalancesAndRefreshes() {
        // USDT comes first and TRX second. 12.345 TRX is shown with two decimals as 12.35, and
        // 25.5 USDT as 25.50.
        const TronWalletRecord record = storeWallet(25.5, 12.345);
        gui::TestWindow window([] { return new TronWalletScreen; });
        auto* screen = gui::currentScreen<TronWalletScreen>(window);
        QTRY_VERIFY(screen->hasWallet() && !screen->isLoading());
        QVERIFY(gui::hasText(screen, QStringLiteral("25.50")));
        QVERIFY(gui::hasText(screen, QStringLiteral("TRX (газ): 12.35")));
        GUI_VERIFY_ACCESSIBLE(screen);
        snapshot(window, QStringLiteral("tron_wallet"));

        // The chain changes behind the screen's back, so 7.00 can appear only if "Обновить" asks
        // for the balance again.
        chain().setUsdtUnits(record.address, 7 * kUnitsPerUsdt);
        GUI_CLICK(screen, QStringLiteral("Обновить"));
        QTRY_VERIFY(gui::hasText(screen, QStringLiteral("7.00")));

        QWidget* box = nullptr;
        for (QWidget* w : screen->findChildren<QWidget*>()) {
            if (w->accessibleName() == QStringLiteral("Копировать адрес"))
                box = w;
        }
        QVERIFY(box);
        QTest::mouseClick(box, Qt::LeftButton);
        gui::settle();
        QCOMPARE(QApplication::clipboard()->text(), record.address);
        QCOMPARE(window.messageText(), QStringLiteral("Адрес скопирован"));
    }

    // An empty error column means no complaint is expected for that field. Apart from the first
    // row, each row pairs a bad value in one field with a good one in the other, so an error is
    // seen to belong to its field.
    void sendChecksBothFieldsTogether_data() {
        QTest::addColumn<QString>("recipient");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("addressError");
        QTest::addColumn<QString>("amountError");
        const QString ok = kRecipient;
        QTest::newRow("both empty") << ""
                                    << ""
                                    << "Введите адрес"
                                    << "Введите сумму";
        // 1 + 33 = 34 characters is the right length, so it is the first letter that is refused.
        // The next row has the right letter but 1 + 32 = 33 characters, so it is the length.
        QTest::newRow("lower-case t") << "t" + QString(33, QLatin1Char('x')) << "1"
                                      << "TRON-адрес должен начинаться с T"
                                      << "";
        QTest::newRow("33 characters") << "T" + QString(32, QLatin1Char('x')) << "1"
                                       << "Неверная длина адреса"
                                       << "";
        // The form is opened with a balance of 1.0, and the comma counts as a decimal point: 1.5
        // is above 1.0.
        QTest::newRow("above balance") << ok << "1,5"
                                       << ""
                                       << "Недостаточно USDT";
        QTest::newRow("negative") << ok << "-1"
                                  << ""
                                  << "Сумма должна быть больше 0";
        QTest::newRow("two points") << ok << "1.2.3"
                                    << ""
                                    << "Некорректная сумма";
        // Past the length check, the address must be one that can hold funds; an amount must
        // carry at least one unit of USDT.
        const QString checksum = QStringLiteral("Неверный TRON-адрес: ошибка в контрольной сумме");
        // Differs from kRecipient in its 11th character, x to L, with the length still 34, so the
        // length and the first letter pass and the checksum fails. 0.000001 USDT is exactly one
        // unit and must draw no error.
        QTest::newRow("one character changed, smallest amount") << "TR7NHqjeKQLGTCi8q8ZY4pL8otSzgjLj6t"
                                                                << "0.000001" << checksum << "";
        QTest::newRow("wrong prefix byte") << "T1mmJjSMcEVPdma3oiEDah4MBPC3yQsKfi"
                                           << "1" << checksum << "";
        // mid(2) drops two characters and "T0" puts two back, so the length stays 34. Zero is not
        // a Base58 digit, and this is reported with the same checksum message.
        QTest::newRow("outside Base58") << "T0" + ok.mid(2) << "1" << checksum << "";
        QTest::newRow("35 characters") << ok + "1"
                                       << "1"
                                       << "Неверная длина адреса"
                                       << "";
        // With six decimals, 0.0000001 USDT is a tenth of a unit. It is above 0, so it passes the
        // "больше 0" check and is refused for coming to no whole unit.
        QTest::newRow("rounds to 0 units") << ok << "0,0000001"
                                           << ""
                                           << "Сумма слишком мала";
    }

    void sendChecksBothFieldsTogether() {
        QFETCH(QString, recipient);
        QFETCH(QString, amount);
        QFETCH(QString, addressError);
        QFETCH(QString, amountError);
        // The sender is no real address, which is enough here because these checks end before a
        // summary opens. The balance of 1.0 is what the amounts are measured against.
        gui::TestWindow window([] { return new TronSendScreen(QStringLiteral("Tsender"), 1.0); });
        QWidget* screen = window.current();
        GUI_TYPE(screen, QStringLiteral("TRON-адрес получателя"), recipient);
        GUI_TYPE(screen, QStringLiteral("Сумма USDT"), amount);
        GUI_CLICK(screen, QStringLiteral("Отправить"));
        QVERIFY(!gui::openDialog(screen));
        QCOMPARE(gui::hasText(screen, addressError), !addressError.isEmpty());
        QCOMPARE(gui::hasText(screen, amountError), !amountError.isEmpty());
        if (!addressError.isEmpty()) {
            // Typing clears the error of the field typed into. In the "both empty" row the
            // amount's error must still be there afterwards.
            GUI_TYPE(screen, QStringLiteral("TRON-адрес получателя"), QStringLiteral("T"));
            QVERIFY2(!gui::hasText(screen, addressError), "typing removes that field's error");
            QCOMPARE(gui::hasText(screen, amountError), !amountError.isEmpty());
        }
    }

    void sendingFromTheWalletMovesUsdtAndReloads() {
        const TronWalletRecord record = storeWallet(1.0, 50);
        gui::TestWindow window([] { return new TronWalletScreen; });
        auto* wallet = gui::currentScreen<TronWalletScreen>(window);
        QTRY_VERIFY(wallet->hasWallet() && !wallet->isLoading());
        GUI_CLICK(wallet, QStringLiteral("Отправить"));
        auto* send = qobject_cast<TronSendScreen*>(window.current());
        QVERIFY(send);
        QVERIFY(gui::hasText(send, QStringLiteral("1.00 USDT")));
        // The leading spaces must be dropped: the shortened address in the summary and the balance
        // of kRecipient at the end both depend on the bare address.
        GUI_TYPE(send, QStringLiteral("TRON-адрес получателя"), QStringLiteral("  ") + kRecipient);
        GUI_TYPE(send, QStringLiteral("Сумма USDT"), QStringLiteral("0,5"));

        GUI_CLICK(send, QStringLiteral("Отправить"));
        QTRY_VERIFY(gui::openDialog(send));
        // The comma entry 0,5 is shown as 0.5, and the address as its first 6 and last 6
        // characters.
        QVERIFY(gui::hasText(send, QStringLiteral("0.5 USDT")));
        QVERIFY(gui::hasText(send, QStringLiteral("TR7NHq...gjLj6t")));
        snapshot(window, QStringLiteral("tron_send_confirm"));
        GUI_ANSWER(send, QStringLiteral("Отмена"));
        QCOMPARE(window.current(), send);
        QCOMPARE(chain().usdtUnits(kRecipient), 0);

        GUI_CLICK(send, QStringLiteral("Отправить"));
        QTRY_VERIFY(gui::openDialog(send));
        GUI_ANSWER(send, QStringLiteral("Отправить"));
        QVERIFY2(waitsForTheNetwork(window, send), qPrintable(window.messageText()));
        snapshot(window, QStringLiteral("tron_send_waiting"));
        QVERIFY2(!gui::findButton(send, QStringLiteral("Отправить"))->isEnabled(),
                 "no second send while the chain decides");
        // One transfer is in the pool and no balance has moved. Until produceBlock() below there
        // is no receipt, so the screen must stay in its waiting state.
        QCOMPARE(chain().pendingCount(), 1);
        QCOMPARE(chain().usdtUnits(kRecipient), 0);

        chain().produceBlock();
        QTRY_COMPARE(window.current(), static_cast<QWidget*>(wallet));
        QVERIFY2(window.messageText().startsWith(kSentPrefix), qPrintable(window.messageText()));
        // Just 12 characters of the id and a three-character ending follow the prefix, so a full
        // 64-digit id would fail here.
        QCOMPARE(window.messageText().size(), kSentPrefix.size() + 12 + 3);
        // 1.0 was stored and 0.5 sent, so both sides end with half a USDT. The wallet screen then
        // has to read this from the chain, since it still held 1.00 when the send screen opened.
        QCOMPARE(chain().usdtUnits(kRecipient), kUnitsPerUsdt / 2);
        QCOMPARE(chain().usdtUnits(record.address), kUnitsPerUsdt / 2);
        QTRY_VERIFY(!wallet->isLoading() && gui::hasText(wallet, QStringLiteral("0.50")));
    }

    // With the summary open nothing reaches the form, and "Отправить" sends exactly what the summary
    // showed, once, whatever happened to the fields meanwhile.
    void summaryIsWhatIsSent() {
        const TronWalletRecord record = storeWallet(5, 50);
        const QString other = QStringLiteral("TC7TqQdtxUHRQP6g8KAJszUkff8Sba6Ldq");
        gui::TestWindow window([&record] { return new TronSendScreen(record.address, 5); });
        QWidget* screen = window.current();
        GUI_TYPE(screen, QStringLiteral("TRON-адрес получателя"), kRecipient);
        GUI_TYPE(screen, QStringLiteral("Сумма USDT"), QStringLiteral("1,5"));
        GUI_CLICK(screen, QStringLiteral("Отправить"));
        QTRY_VERIFY(gui::openDialog(screen));
        const QString leaked = gui::pokeUnderDialog(screen);
        QVERIFY2(leaked.isEmpty(), qPrintable(leaked));

        // Changed by means no key reaches: an assistive tool setting the value, or code.
        const auto edits = screen->findChildren<QLineEdit*>();
        // The recipient is changed through the accessibility interface and the other field through
        // setText(), so neither change passes through the keys and clicks a dialog holds back. If
        // sending read the form again, 4 USDT would go to the other address instead of 1.5 to
        // kRecipient.
        for (QLineEdit* edit : edits) {
            if (edit->accessibleName() == QStringLiteral("TRON-адрес получателя")) {
                if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(edit))
                    iface->setText(QAccessible::Value, other);
            } else {
                edit->setText(QStringLiteral("4"));
            }
        }
        GUI_ANSWER(screen, QStringLiteral("Отправить"));
        QVERIFY2(waitsForTheNetwork(window, screen), qPrintable(window.messageText()));
        chain().produceBlock();
        QTRY_VERIFY_WITH_TIMEOUT(window.messageText().startsWith(QStringLiteral("✅ Отправлено!")), 10000);
        // 5 USDT less 1.5 leaves 3.5, written as 3/2 and 7/2 of a USDT to stay in whole units. The
        // single transfer shows the confirmation was not sent twice.
        QCOMPARE(chain().usdtUnits(kRecipient), 3 * kUnitsPerUsdt / 2);
        QCOMPARE(chain().usdtUnits(other), 0);
        QCOMPARE(chain().usdtUnits(record.address), 7 * kUnitsPerUsdt / 2);
        QCOMPARE(chain().transfers().size(), 1);
    }

    void failuresKeepTheFields_data() {
        QTest::addColumn<bool>("withKey");
        QTest::addColumn<QString>("recipient");
        QTest::addColumn<QString>("message");
        QTest::newRow("no private key") << false << kRecipient << "Приватный ключ не найден";
    }

    void failuresKeepTheFields() {
        QFETCH(bool, withKey);
        QFETCH(QString, recipient);
        QFETCH(QString, message);
        const TronWalletRecord record = storeWallet(5, 50);
        // The key alone is removed. The wallet address stays, so the form and the summary work as
        // usual and the missing key is reported after the confirmation.
        if (!withKey)
            SettingsStore::remove(QStringLiteral("tron_wallet_private_key"));
        gui::TestWindow window([&record] { return new TronSendScreen(record.address, 5); });
        QWidget* screen = window.current();
        GUI_TYPE(screen, QStringLiteral("TRON-адрес получателя"), recipient);
        GUI_TYPE(screen, QStringLiteral("Сумма USDT"), QStringLiteral("1"));
        GUI_CLICK(screen, QStringLiteral("Отправить"));
        QTRY_VERIFY(gui::openDialog(screen));
        GUI_ANSWER(screen, QStringLiteral("Отправить"));
        QTRY_VERIFY2(window.messageText().startsWith(message),
                     qPrintable(window.messageText() + " | " + message));
        QCOMPARE(window.current(), screen);
        QCOMPARE(gui::findField(screen, QStringLiteral("TRON-адрес получателя"))->text(), recipient);
        QCOMPARE(gui::findField(screen, QStringLiteral("Сумма USDT"))->text(), QStringLiteral("1"));
        QVERIFY(gui::findButton(screen, QStringLiteral("Отправить"))->isEnabled());
    }
    // The summary tells the network fee before anything is signed: energy priced at the chain's
    // getEnergyFee, rounded up; without an estimate the row says so and why, and the user decides.
    void summaryShowsTheNetworkFee_data() {
        QTest::addColumn<QString>("recipient");
        QTest::addColumn<qint64>("recipientUnits");
        QTest::addColumn<qint64>("energyFeeSun");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("reason");
        // A transfer to a holder costs 6,428,500 sun at 100 sun per unit of energy, so it takes
        // 64,285 energy, and 6.4285 TRX is shown as 6.43. At 420 sun the same energy costs
        // 26,999,700 sun, or 26.9997 TRX, shown as 27.00. One unit of USDT is enough to make the
        // recipient a holder.
        QTest::newRow("to a holder") << kHolder << qint64(1) << qint64(100) << ""
                                     << "≈ 6.43 TRX"
                                     << "";
        QTest::newRow("to a new holder") << kRecipient << qint64(0) << qint64(100) << ""
                                         << "≈ 13.03 TRX"
                                         << "";
        QTest::newRow("26.9997 TRX rounds up") << kHolder << qint64(1) << qint64(420) << ""
                                               << "≈ 27.00 TRX"
                                               << "";
        // A fault is written as a kind, a value and, after the @, the endpoint it hits. Here the
        // price is missing while the energy estimate works; the next row is the reverse. Either
        // way no fee can be worked out, and the two rows differ in the reason shown.
        QTest::newRow("no energy price")
            << kHolder << qint64(1) << qint64(100) << "status:500@/wallet/getchainparameters"
            << "не удалось оценить"
            << "сервер TRON не сообщил цену энергии";
        QTest::newRow("estimate refused")
            << kHolder << qint64(1) << qint64(100) << "error:boom@/wallet/triggerconstantcontract"
            << "не удалось оценить"
            << "сервер TRON не оценил расход энергии";
    }

    void summaryShowsTheNetworkFee() {
        QFETCH(QString, recipient);
        QFETCH(qint64, recipientUnits);
        QFETCH(qint64, energyFeeSun);
        QFETCH(QString, fault);
        QFETCH(QString, row);
        QFETCH(QString, reason);
        const TronWalletRecord record = storeWallet(5, 50);
        // Balance, price and fault must be in place before the form is submitted, because the
        // estimate is made on the way to the summary.
        chain().setUsdtUnits(recipient, recipientUnits);
        chain().setEnergyFeeSun(energyFeeSun);
        if (!fault.isEmpty())
            simulator().setFault(devnet::Fault::parse(fault).value());
        gui::TestWindow window([&record] { return new TronSendScreen(record.address, 5); });
        QWidget* screen = window.current();
        askForTransfer(screen, recipient, QStringLiteral("1"));
        ui::Dialog* dialog = gui::openDialog(screen);
        QVERIFY(dialog);
        QVERIFY(gui::hasText(dialog, QStringLiteral("Комиссия сети")));
        QVERIFY2(gui::hasText(dialog, row), qPrintable(QStringLiteral("no fee row ") + row));
        if (!reason.isEmpty())
            QVERIFY2(gui::hasText(dialog, reason), qPrintable(QStringLiteral("no reason ") + reason));
        QCOMPARE(gui::findLabel(dialog, row)->accessibleDescription(), QStringLiteral("Комиссия сети"));
        GUI_VERIFY_ACCESSIBLE(dialog->panel());
        snapshot(window, QStringLiteral("tron_send_fee_") + QString::fromLatin1(QTest::currentDataTag()));
        GUI_ANSWER(screen, QStringLiteral("Отмена"));
        QVERIFY(chain().transfers().isEmpty());
        QCOMPARE(chain().pendingCount(), 0);
    }

    // TRX that was read and does not cover the estimate stops the transfer before the summary; TRX
    // that could not be read stops nothing.
    void tooLittleTrxForTheFeeStopsBeforeTheSummary_data() {
        QTest::addColumn<qint64>("trxSun");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("refused");
        // The fee is 64,285 energy at 100 sun, or 6,428,500 sun. The limit includes equality: one
        // sun less is refused, the exact amount passes. In the third row the balance is 0 but
        // can't be read, and unknown must not be taken for too little.
        QTest::newRow("a sun short") << qint64(6'428'499) << "" << true;
        QTest::newRow("exactly the fee") << qint64(6'428'500) << "" << false;
        QTest::newRow("TRX not read") << qint64(0) << "rate-limit:429@/wallet/getaccount" << false;
    }

    void tooLittleTrxForTheFeeStopsBeforeTheSummary() {
        QFETCH(qint64, trxSun);
        QFETCH(QString, fault);
        QFETCH(bool, refused);
        const TronWalletRecord record = storeWallet(5, 0);
        // storeWallet() takes TRX, so the balance is set again in sun to hit the limit exactly.
        // The one unit given to kHolder keeps the cheaper fee of a transfer to a holder.
        chain().setTrxSun(record.address, trxSun);
        chain().setUsdtUnits(kHolder, 1);
        if (!fault.isEmpty())
            simulator().setFault(devnet::Fault::parse(fault).value());
        gui::TestWindow window([&record] { return new TronSendScreen(record.address, 5); });
        QWidget* screen = window.current();
        GUI_TYPE(screen, QStringLiteral("TRON-адрес получателя"), kHolder);
        GUI_TYPE(screen, QStringLiteral("Сумма USDT"), QStringLiteral("1"));
        GUI_CLICK(screen, QStringLiteral("Отправить"));
        // A refusal shows on the message bar with the amount kept, and no summary opens. Otherwise
        // the summary opens and the bar stays empty, even when the TRX balance could not be read.
        if (refused) {
            QTRY_COMPARE(window.messageText(),
                         QStringLiteral("Недостаточно TRX для оплаты комиссии (нужно ≈ 6.43 TRX)"));
            QCOMPARE(window.messageColor(), ui::colors::errorBar);
            QVERIFY(!gui::openDialog(screen));
            QVERIFY(gui::findButton(screen, QStringLiteral("Отправить"))->isEnabled());
            QCOMPARE(gui::findField(screen, QStringLiteral("Сумма USDT"))->text(), QStringLiteral("1"));
        } else {
            QTRY_VERIFY(gui::openDialog(screen));
            QVERIFY(window.messageText().isEmpty());
            GUI_ANSWER(screen, QStringLiteral("Отмена"));
        }
        QCOMPARE(chain().pendingCount(), 0);
    }

    // After the network took the transfer (or may have), the screen waits for the chain: success
    // only with a SUCCESS receipt; without one the outcome stays open, said once, with nothing to
    // retry. Either way the send screen closes and the wallet reads its balances again.
    void transferOutcomes_data() { gui::transfer::addOutcomeRows(kSentPrefix, /*gatewayStatus=*/502); }

    // Each row gives a fault, whether a block is made, and how long the screen waits for a
    // receipt. The test starts from the wallet and not from the send screen, since the closing of
    // the send screen and the reload that follows are part of what is checked.
    void transferOutcomes() {
        QFETCH(QString, fault);
        QFETCH(bool, makeBlock);
        QFETCH(int, receiptWaitMs);
        QFETCH(QString, message);
        QFETCH(QColor, color);
        QFETCH(bool, landed);
        const TronWalletRecord record = storeWallet(5, 50);
        chain().setUsdtUnits(kHolder, 1);
        // Polling every 20 ms and a wait taken from the row keep the test short: a transfer with
        // no receipt is given up on when receiptWaitMs runs out.
        TronTransferService::setReceiptTiming(/*pollMs=*/20, receiptWaitMs);
        gui::TestWindow window([] { return new TronWalletScreen; });
        auto* wallet = gui::currentScreen<TronWalletScreen>(window);
        QTRY_VERIFY(wallet->hasWallet() && !wallet->isLoading());
        GUI_CLICK(wallet, QStringLiteral("Отправить"));
        QWidget* send = window.current();
        askForTransfer(send, kHolder, QStringLiteral("2"));
        // The fault is set once the summary is open. Set earlier, it could hit the balances or the
        // fee estimate, and the transfer might not get as far as being sent.
        if (!fault.isEmpty())
            simulator().setFault(devnet::Fault::parse(fault).value());
        GUI_ANSWER(send, QStringLiteral("Отправить"));
        if (makeBlock) {
            // Until the block the receipt cannot exist: the screen waits and claims nothing.
            QVERIFY2(waitsForTheNetwork(window, send), qPrintable(window.messageText()));
            chain().produceBlock();
        }

        QTRY_COMPARE_WITH_TIMEOUT(window.current(), static_cast<QWidget*>(wallet), 10000);
        gui::transfer::checkOutcome(window, message, color);
        // A failed check inside checkOutcome() returns from that function alone, so the test has
        // to stop itself here.
        if (QTest::currentTestFailed())
            return;
        // kHolder began with 1 unit, so a transfer that landed leaves 2 USDT plus that unit. The
        // sender goes from 5 to 3, or keeps 5.
        QCOMPARE(chain().usdtUnits(kHolder), landed ? 2 * kUnitsPerUsdt + 1 : 1);
        // The wallet reloads once it is back; until its load starts it still shows the old figure.
        QTRY_COMPARE(wallet->usdtBalance().value_or(-1), landed ? 3.0 : 5.0);
        QTRY_VERIFY(!wallet->isLoading());
    }

    // A transfer the chain executed and failed: the reason and the TRX burnt, on the error colour;
    // the screen and its fields stay, and the wallet reads its balances again once it is back.
    void failuresOnChain_data() {
        QTest::addColumn<qint64>("trxSunMeanwhile"); // -1: unchanged
        QTest::addColumn<qint64>("usdtUnitsMeanwhile");
        QTest::addColumn<QString>("reason");
        // Leaves 1 TRX where the transfer needs about 6.43, so the energy can't be paid for when
        // the block is made.
        QTest::newRow("out of energy")
            << qint64(1'000'000) << qint64(-1) << "не хватило TRX на комиссию сети (энергию)";
        // The sender is left with 1 USDT while 2 are being sent, so the contract refuses the
        // transfer when the block is made.
        QTest::newRow("reverted") << qint64(-1) << kUnitsPerUsdt
                                  << "контракт USDT отклонил перевод (например, недостаточно USDT)";
    }

    void failuresOnChain() {
        QFETCH(qint64, trxSunMeanwhile);
        QFETCH(qint64, usdtUnitsMeanwhile);
        QFETCH(QString, reason);
        const TronWalletRecord record = storeWallet(5, 50);
        chain().setUsdtUnits(kHolder, 1);
        gui::TestWindow window([] { return new TronWalletScreen; });
        auto* wallet = gui::currentScreen<TronWalletScreen>(window);
        QTRY_VERIFY(wallet->hasWallet() && !wallet->isLoading());
        GUI_CLICK(wallet, QStringLiteral("Отправить"));
        QWidget* send = window.current();
        askForTransfer(send, kHolder, QStringLiteral("2"));
        // The balance drops between summary and confirmation. Lowered before the wallet loaded,
        // TRX would be stopped by the check before the summary and USDT by the form's balance
        // check, and neither transfer would reach the chain.
        changeMeanwhile(record.address, trxSunMeanwhile, usdtUnitsMeanwhile);
        GUI_ANSWER(send, QStringLiteral("Отправить"));
        QVERIFY2(waitsForTheNetwork(window, send), qPrintable(window.messageText()));
        chain().produceBlock();

        gui::transfer::checkFailedOnChain(window, reason);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(window.current(), send);
        // The waiting text must be gone and the button usable, as the outcome is known and trying
        // again makes sense. The 1 unit at the holder shows that nothing arrived.
        QVERIFY(!gui::hasText(send, kWaiting));
        QVERIFY(gui::findButton(send, QStringLiteral("Отправить"))->isEnabled());
        QCOMPARE(gui::findField(send, QStringLiteral("Сумма USDT"))->text(), QStringLiteral("2"));
        QCOMPARE(chain().usdtUnits(kHolder), 1);
        snapshot(window, QStringLiteral("tron_send_failed_on_chain"));

        // What is left is read before going back, so the figure the wallet shows can be compared
        // with it. The limit is what the wallet had before sending: the row's TRX, or the
        // 50,000,000 sun (50 TRX) from storeWallet() when the row says -1.
        const qint64 trxLeft = chain().trxSun(record.address);
        QVERIFY2(trxLeft < (trxSunMeanwhile >= 0 ? trxSunMeanwhile : 50'000'000), "the fee was burnt");
        GUI_CLICK(send, QStringLiteral("Назад"));
        QTRY_COMPARE(window.current(), static_cast<QWidget*>(wallet));
        const QString trxShown =
            QStringLiteral("TRX (газ): ") + QString::number(double(trxLeft) / 1e6, 'f', 2);
        QTRY_VERIFY2(!wallet->isLoading() && gui::hasText(wallet, trxShown), qPrintable(trxShown));
    }

    // A balance that could not be read is no balance: "—" in its place and the reason on the bar,
    // once for the load.
    void unreadBalancesShowADash_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("usdt");
        QTest::addColumn<QString>("trx");
        QTest::addColumn<QString>("message");
        // With no endpoint named, the fault hits both reads, yet the bar carries one message. The
        // two rows after it name an endpoint, so one balance fails and the other is still shown.
        QTest::newRow("rate limited")
            << "rate-limit:429"
            << "—"
            << "TRX (газ): —"
            << "Не удалось прочитать баланс: сервер TRON ограничил число запросов (код 429)";
        QTest::newRow("USDT refused by the node")
            << "error:<b>boom</b>@/wallet/triggerconstantcontract"
            << "—"
            << "TRX (газ): 50.00"
            << "Не удалось прочитать баланс: сервер TRON ответил ошибкой: class "
               "java.lang.IllegalArgumentException : <b>boom</b>";
        QTest::newRow("TRX unreadable")
            << "garbage@/wallet/getaccount"
            << "25.00"
            << "TRX (газ): —"
            << "Не удалось прочитать баланс: сервер TRON прислал непонятный ответ";
    }

    void unreadBalancesShowADash() {
        QFETCH(QString, fault);
        QFETCH(QString, usdt);
        QFETCH(QString, trx);
        QFETCH(QString, message);
        storeWallet(25, 50);
        // The fault is set before the window opens, so it strikes the first load and there is no
        // earlier balance to fall back on.
        simulator().setFault(devnet::Fault::parse(fault).value());
        gui::TestWindow window([] { return new TronWalletScreen; });
        auto* wallet = gui::currentScreen<TronWalletScreen>(window);
        QTRY_VERIFY(wallet->hasWallet() && !wallet->isLoading());
        QVERIFY2(gui::hasText(wallet, usdt), qPrintable(usdt));
        QVERIFY2(gui::hasText(wallet, trx), qPrintable(trx));
        QCOMPARE(window.messageText(), message);
        QCOMPARE(window.messageColor(), ui::colors::errorBar);
        const auto barLabels = window.root()->messageBar()->findChildren<QLabel*>();
        QVERIFY(!barLabels.isEmpty());
        // A label left to guess the format would take the b tags as rich text and show bold type
        // instead of the answer itself.
        QCOMPARE(barLabels.first()->textFormat(), Qt::PlainText);
        GUI_VERIFY_ACCESSIBLE(wallet);
        snapshot(window,
                 QStringLiteral("tron_wallet_unread_") + QString::fromLatin1(QTest::currentDataTag()));

        // The unknown balance is handed on: the send screen shows a dash too, and not 0.00, which
        // would claim an empty wallet.
        if (usdt == QStringLiteral("—")) {
            GUI_CLICK(wallet, QStringLiteral("Отправить"));
            QWidget* send = window.current();
            QVERIFY(gui::hasText(send, QStringLiteral("— USDT")));
            snapshot(window, QStringLiteral("tron_send_unknown_balance"));
            GUI_CLICK(send, QStringLiteral("Назад"));
            QTRY_COMPARE(window.current(), static_cast<QWidget*>(wallet));
        }

        // With the fault lifted, a refresh alone brings both figures back, so a failed load leaves
        // nothing behind that blocks the next.
        simulator().setFault(devnet::Fault::none());
        GUI_CLICK(wallet, QStringLiteral("Обновить"));
        QTRY_VERIFY(!wallet->isLoading() && gui::hasText(wallet, QStringLiteral("25.00")));
        QVERIFY(gui::hasText(wallet, QStringLiteral("TRX (газ): 50.00")));
    }

    // Without a known balance nothing is refused as "Недостаточно USDT": the chain refuses what the
    // wallet does not hold.
    void anUnknownBalanceRefusesNoAmount() {
        const TronWalletRecord record = storeWallet(5, 50);
        gui::TestWindow window([&record] { return new TronSendScreen(record.address, std::nullopt); });
        QWidget* screen = window.current();
        QVERIFY(gui::hasText(screen, QStringLiteral("— USDT")));
        GUI_TYPE(screen, QStringLiteral("TRON-адрес получателя"), kRecipient);
        // 1000 is far above the 5 USDT stored, yet the form was given no balance to compare it
        // with. The summary opens and writes the whole amount with one decimal, 1000.0.
        GUI_TYPE(screen, QStringLiteral("Сумма USDT"), QStringLiteral("1000"));
        GUI_CLICK(screen, QStringLiteral("Отправить"));
        QVERIFY(!gui::hasText(screen, QStringLiteral("Недостаточно USDT")));
        QTRY_VERIFY(gui::openDialog(screen));
        QVERIFY(gui::hasText(gui::openDialog(screen), QStringLiteral("1000.0 USDT")));
        GUI_ANSWER(screen, QStringLiteral("Отмена"));
    }
};

// QTEST_MAIN creates the QApplication that the screens need, then runs initTestCase() once and the
// test slots in the order declared, with init() and cleanup() around each data row.
QTEST_MAIN(TestTronScreens)
#include "tst_tron_screens.moc"
