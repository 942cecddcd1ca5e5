/*
 * Drives the screen that sells VRNT for USDT against a local test network, from typing the amount
 * to the balances after the sale. Each case opens the screen on a plain root in its own window,
 * fills the form, presses the sell button and answers the summary dialog. Results are read in
 * three places: the window's message bar, the error under the address field, and the test
 * network's ledger and request log. Canned node answers stand in for real ones where a refusal or
 * an odd reply is needed, and they have to be set before the sale is confirmed.
 */
#include "app/platform/sealed_storage.h"
#include "app/screens/sell_screen.h"
#include "app/services/tron_wallet_service.h"
#include "app/ui/text_field.h"
#include "app/ui/theme.h"
#include "tests/common/devnet_fixture.h"
#include "tests/common/screen_test.h"
#include "tests/common/test_env.h"
#include "tests/common/tron_screen_test.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

using gui::kUnitsPerUsdt;
// The form's fields are looked up by these texts, and summaryIsWhatIsSold also compares this one
// with the field's label.
const QString kAmountField = QStringLiteral("Сумма VRNT");
const QString kTronField = QStringLiteral("TRON-адрес получателя");
// The button on the form; the one that confirms in the dialog reads just "Продать", so the two
// must be looked up by their full text.
const QString kSell = QStringLiteral("Продать VRNT");
const QString kUseMine = QStringLiteral("Использовать мой");
const QString kEnterOther = QStringLiteral("Ввести другой");
// Shown in the message bar when the length or the first letter is wrong. kChecksum, by contrast,
// appears under the address field, once those two checks have passed.
const QString kBadAddress =
    QStringLiteral("Некорректный TRON-адрес (должен начинаться с T и содержать 34 символа)");
const QString kConnection = QStringLiteral("Ошибка подключения к серверу");
const QString kChecksum = QStringLiteral("Неверный TRON-адрес: ошибка в контрольной сумме");
// The too-short, too-long and wrong-letter addresses in the data rows are all cut from this one,
// so each differs from a payable address in one respect.
const QString kValidTron = QStringLiteral("TR7NHqjeKQxGTCi8q8ZY4pL8otSzgjLj6t");
// Still 34 Base58 characters beginning with T, so the shape check accepts it and only the checksum
// reveals the change.
const QString kChangedTron = QStringLiteral("TR7NHqjeKQLGTCi8q8ZY4pL8otSzgjLj6t");     // "x" became "L"
// Has the right length and first letter as well, although a TRON address must decode to a first
// byte of 0x41.
const QString kWrongPrefixTron = QStringLiteral("T1mmJjSMcEVPdma3oiEDah4MBPC3yQsKfi"); // 0x40 and 20 bytes

} // namespace

class TestSellScreen : public gui::TronScreenTest {
    Q_OBJECT

    QString storeTronWallet() {
        // Has to run before the sell screen is opened, because the cases expect the address field
        // to be filled with this address from the start.
        const TronWalletRecord record = TronWalletService::createWallet();
        TronWalletService::saveWalletSync(record.mnemonic, record.address, record.privateKey);
        return record.address;
    }

    // The sell screen opened on top of a plain root, as the home screen opens it.
    static QPointer<SellScreen> openSell(gui::TestWindow& window, const QString& address, double balance) {
        // The QPointer turns null if the screen is deleted, so a case can still ask about the
        // screen after a sale has closed it.
        QPointer<SellScreen> screen = new SellScreen(address, balance);
        window.navigator()->push(screen);
        gui::settle();
        return screen;
    }

    static QString tronFieldError(const QWidget* screen) {
        for (const ui::TextField* field : screen->findChildren<ui::TextField*>()) {
            if (field->edit()->accessibleName() == kTronField)
                return field->error();
        }
        // A marker instead of an empty string: callers compare with an empty string to mean no
        // error, and a missing field must not pass for that.
        return QStringLiteral("<no TRON address field>");
    }

    static QString fieldText(const QWidget* screen, const QString& label) {
        QLineEdit* edit = gui::findField(screen, label);
        // As in tronFieldError, a missing field gives a text that no case expects, so the
        // comparison fails and names the label.
        return edit ? edit->text() : QStringLiteral("<no field %1>").arg(label);
    }

private Q_SLOTS:
    // Runs anew for every data row, which the request counts compared below rely on.
    void init() { setUp(); }

    void cleanup() { tearDown(); }

    void previewFollowsTheAmount_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("preview");
        // At ten VRNT for one USDT, 150 gives 15.00. The next row shows a comma taken as the
        // decimal sign: 1,5 is 1.5 and gives 0.15.
        QTest::newRow("whole") << "150"
                               << "Получите: 15.00 USDT";
        QTest::newRow("comma") << "1,5"
                               << "Получите: 0.15 USDT";
        QTest::newRow("not a number") << "abc"
                                      << "Получите: 0.00 USDT";
    }

    void previewFollowsTheAmount() {
        QFETCH(QString, input);
        QFETCH(QString, preview);
        gui::TestWindow window([] { return new QWidget; });
        QPointer<SellScreen> screen = openSell(window, DevnetFixture::address(1), 1234.5);
        // Checked before anything is typed: an empty amount previews as zero, just like one that
        // is not a number.
        QVERIFY(gui::hasText(screen, QStringLiteral("Получите: 0.00 USDT")));
        // The balance of 1234.5 passed in above is shown with its thousands set apart and two
        // decimals.
        QVERIFY(gui::hasText(screen, QStringLiteral("1 234.50 VRNT")));
        QVERIFY(gui::hasText(screen, QStringLiteral("1 USDT = 10 VRNT")));
        GUI_VERIFY_ACCESSIBLE(screen);
        GUI_TYPE(screen, kAmountField, input);
        QVERIFY2(gui::hasText(screen, preview), qPrintable(preview));
    }

    // No row expects both a bar message and a field error: the first check that fails decides
    // which of the two appears, and the other must stay empty.
    void checksStopBeforeTheDialog_data() {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("tronAddress");
        QTest::addColumn<QString>("message");    // the error bar; empty: none
        QTest::addColumn<QString>("fieldError"); // under the TRON address field; empty: none
        // Both empty: the checks pass and the dialog opens.
        const QString valid = kValidTron;
        const QString invalid = QStringLiteral("Введите корректную сумму VRNT");
        QTest::newRow("not a number") << "abc" << valid << invalid << "";
        // Zero and negative amounts are called incorrect; they do not get the message about the
        // minimum.
        QTest::newRow("zero") << "0" << valid << invalid << "";
        QTest::newRow("negative") << "-100" << valid << invalid << "";
        // Together with the next row this fixes the limit as inclusive: 99.99 is refused and 100
        // goes through to the dialog.
        QTest::newRow("below minimum") << "99.99" << valid << "Минимальная сумма продажи — 100 VRNT (10 USDT)"
                                       << "";
        QTest::newRow("minimum passes") << "100" << valid << ""
                                        << "";
        // One hundredth above the balance of 1000 that the case opens the screen with. The comma
        // has to be read as a decimal sign for the amount to exceed it.
        QTest::newRow("above balance") << "1000,01" << valid << "Недостаточно VRNT. Доступно: 1 000"
                                       << "";
        // An address made only of spaces counts as missing and gets its own message, not the one
        // about the format.
        QTest::newRow("no address") << "150"
                                    << "   "
                                    << "Введите TRON-адрес для получения USDT"
                                    << "";
        // One character too few here and one too many in the next row, so the length must be
        // exactly 34.
        QTest::newRow("33 characters") << "150" << valid.left(33) << kBadAddress << "";
        QTest::newRow("35 characters") << "150" << valid + "1" << kBadAddress << "";
        QTest::newRow("lower-case t") << "150"
                                      << "t" + valid.mid(1) << kBadAddress << "";
        // Past the first two checks, only an address whose checksum holds can be paid.
        QTest::newRow("spaces around a valid address") << "150"
                                                       << " " + valid + " "
                                                       << ""
                                                       << "";
        QTest::newRow("one character changed") << "150" << kChangedTron << "" << kChecksum;
        QTest::newRow("wrong prefix byte") << "150" << kWrongPrefixTron << "" << kChecksum;
        // The digit 0 is not in the Base58 alphabet. Two characters are replaced by two, so the
        // length stays 34 and the shape check passes.
        QTest::newRow("outside Base58") << "150"
                                        << "T0" + valid.mid(2) << "" << kChecksum;
        // After trimming, T and 33 exclamation marks make 34 characters, which shows that the
        // shape check looks at nothing but length and first letter.
        QTest::newRow("any 34 characters from T") << "150"
                                                  << " T" + QString(33, QLatin1Char('!')) + " "
                                                  << "" << kChecksum;
    }

    void checksStopBeforeTheDialog() {
        QFETCH(QString, amount);
        QFETCH(QString, tronAddress);
        QFETCH(QString, message);
        QFETCH(QString, fieldError);
        gui::TestWindow window([] { return new QWidget; });
        QPointer<SellScreen> screen = openSell(window, DevnetFixture::address(1), 1000);
        GUI_TYPE(screen, kAmountField, amount);
        GUI_TYPE(screen, kTronField, tronAddress);
        GUI_CLICK(screen, kSell);
        // Both places are compared in every row, so a message that appears in the wrong one fails
        // the case.
        QCOMPARE(window.messageText(), message);
        QCOMPARE(tronFieldError(screen), fieldError);
        // The rows that expect no complaint prove it by the open dialog, which is then cancelled
        // so that nothing is sold.
        if (message.isEmpty() && fieldError.isEmpty()) {
            QVERIFY(gui::openDialog(screen));
            GUI_ANSWER(screen, QStringLiteral("Отмена"));
        } else {
            QVERIFY(!gui::openDialog(screen));
        }
        if (!message.isEmpty()) {
            QCOMPARE(window.messageColor(), QColor(0x3A, 0x1A, 0x1A));
            // Errors stay for 3000 ms; the success message in saleRedeemsAndPaysUsdt stays for
            // 5000.
            QCOMPARE(window.root()->messageBar()->duration(), 3000);
        }
        gui::settle();
        // The fields keep exactly what was typed, outer spaces included: trimming serves the
        // checks and is not written back to the form.
        QCOMPARE(fieldText(screen, kAmountField), amount);
        QCOMPARE(fieldText(screen, kTronField), tronAddress);
        // Every check is made locally, and opening and cancelling the dialog sends nothing either.
        QCOMPARE(m_devnet->totalRequests(), 0);
        if (!fieldError.isEmpty()) {
            // The error belongs to the old text, so typing a new address must remove it at once,
            // without another press of the sell button.
            GUI_TYPE(screen, kTronField, kValidTron);
            QCOMPARE(tronFieldError(screen), QString()); // typing clears it
        }
    }

    void savedAddressAndTheLink() {
        const QString mine = storeTronWallet();
        gui::TestWindow window([] { return new QWidget; });
        QPointer<SellScreen> screen = openSell(window, DevnetFixture::address(1), 500);
        QCOMPARE(fieldText(screen, kTronField), mine);
        // The link works both ways: this click empties the field, the next one brings the saved
        // address back, and the link then offers to enter another again.
        GUI_CLICK(screen, kEnterOther);
        QVERIFY(fieldText(screen, kTronField).isEmpty());
        GUI_CLICK(screen, kUseMine);
        QCOMPARE(fieldText(screen, kTronField), mine);
        QVERIFY(gui::findButton(screen, kEnterOther));
    }

    void withoutATronWalletTheFieldStartsEmpty() {
        gui::TestWindow window([] { return new QWidget; });
        QPointer<SellScreen> screen = openSell(window, DevnetFixture::address(1), 500);
        // With no saved address there is nothing to switch to, so the link must be missing under
        // both of its labels.
        QVERIFY(fieldText(screen, kTronField).isEmpty());
        QVERIFY(!gui::findButton(screen, kUseMine));
        QVERIFY(!gui::findButton(screen, kEnterOther));
    }

    void pasteTakesTheTrimmedClipboard() {
        gui::TestWindow window([] { return new QWidget; });
        QPointer<SellScreen> screen = openSell(window, DevnetFixture::address(1), 500);
        // Spaces and the line break are dropped on pasting. The seven characters left are far too
        // short for an address, yet they are accepted here, because the address is checked only on
        // selling.
        QApplication::clipboard()->setText(QStringLiteral("  TPasted \n"));
        GUI_CLICK(screen, QStringLiteral("Вставить"));
        QCOMPARE(fieldText(screen, kTronField), QStringLiteral("TPasted"));
    }

    void saleRedeemsAndPaysUsdt() {
        const QString vrnt = DevnetFixture::address(7);
        // The ledger needs the coins for the sale to go through. The screen does not read them
        // from there: it is given the same 500 as an argument when opened.
        m_devnet->ledger().mint(vrnt, 500);
        const QString tron = storeTronWallet();
        // Read before the sale because the final check compares the difference, so USDT already
        // held at the address does not matter.
        const qint64 before = chain().usdtUnits(tron);
        gui::TestWindow window([] { return new QWidget; });
        QPointer<SellScreen> screen = openSell(window, vrnt, 500);
        // The spy must exist before the sale starts, since a signal sent earlier would not be
        // recorded.
        QSignalSpy closed(window.navigator(), &ui::Navigator::screenClosed);
        GUI_TYPE(screen, kAmountField, QStringLiteral("150"));
        GUI_CLICK(screen, kSell);
        ui::Dialog* dialog = gui::openDialog(screen);
        QVERIFY(dialog);
        QVERIFY(gui::hasText(dialog, QStringLiteral("Подтвердите продажу")));
        QVERIFY(gui::hasText(dialog, QStringLiteral("150 VRNT")));
        // The dialog shows one decimal, "15.0 USDT", where the preview under the amount shows two.
        QLabel* usdt = gui::findLabel(dialog, QStringLiteral("15.0 USDT"));
        QVERIFY(usdt);
        QCOMPARE(usdt->font().weight(), QFont::Bold);
        // The summary shortens the address to its first six and last six characters.
        QVERIFY(gui::hasText(dialog, tron.left(6) + QStringLiteral("...") + tron.right(6)));

        QAbstractButton* confirm = gui::findButton(dialog, QStringLiteral("Продать"));
        QVERIFY(confirm);
        confirm->click();
        // Polled in small steps: a settled loop would see the sale over before its busy state.
        QVERIFY(QTest::qWaitFor([&screen] { return screen->isBusy(); }, 5000));
        // While the request is under way the button is disabled, so a second press cannot start
        // another sale.
        QVERIFY(!gui::findButton(screen, kSell)->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 10000);
        // The second argument of screenClosed carries the screen's result; true tells the screen
        // below that a sale took place.
        QCOMPARE(closed.first().at(1), QVariant(true));
        const QString text = window.messageText();
        const QString head = QStringLiteral("✅ Продано! 15.0 USDT отправлены на ваш TRON-адрес.\nTxID: ");
        QVERIFY2(text.startsWith(head) && text.endsWith(QStringLiteral("...")), qPrintable(text));
        // The transaction ID is cut to twelve characters, followed by three dots. The ID itself
        // differs from run to run, so only its length is checked.
        QCOMPARE(text.size(), head.size() + 12 + 3);
        QCOMPARE(window.messageColor(), QColor(0x1A, 0x3A, 0x1A));
        QCOMPARE(window.root()->messageBar()->duration(), 5000);
        // 150 VRNT at ten to one pays 15 USDT, counted in the token's smallest units, while the
        // seller's 500 drops to 350.
        QCOMPARE(chain().usdtUnits(tron) - before, 15 * kUnitsPerUsdt);
        QCOMPARE(m_devnet->ledger().balance(vrnt), 350.0);
    }

    void failedSaleKeepsTheScreen_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        // A status of 200 does not mean success: the answer's own flag decides, and the node's
        // error text is shown unchanged.
        QTest::newRow("node's error")
            << 200 << QByteArray(R"({"success":false,"error":"Резерв пуст"})") << "Резерв пуст";
        QTest::newRow("no error") << 200 << QByteArray(R"({"success":false})") << "Неизвестная ошибка";
        QTest::newRow("null error") << 200 << QByteArray(R"({"success":false,"error":null})")
                                    << "Неизвестная ошибка";
        // An error that is present but not a string is treated as a broken answer and gives the
        // connection message, unlike a missing or null one.
        QTest::newRow("error not a text")
            << 200 << QByteArray(R"({"success":false,"error":42})") << kConnection;
        // With a refusal status the body is shown as plain text, even though the answer is
        // labelled as JSON.
        QTest::newRow("refusal status") << 400 << QByteArray("Некорректный запрос") << "Некорректный запрос";
    }

    void failedSaleKeepsTheScreen() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        // Set on all nodes, so the outcome is the same whichever one the screen asks.
        m_devnet->setAllFaults(devnet::Fault::answer(status, body, "application/json"));
        const QString tron = storeTronWallet();
        gui::TestWindow window([] { return new QWidget; });
        QPointer<SellScreen> screen = openSell(window, DevnetFixture::address(2), 500);
        GUI_TYPE(screen, kAmountField, QStringLiteral("200"));
        GUI_CLICK(screen, kSell);
        GUI_ANSWER(screen, QStringLiteral("Продать"));
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isBusy(), 10000);
        QCOMPARE(window.messageText(), message);
        QCOMPARE(window.messageColor(), QColor(0x3A, 0x1A, 0x1A));
        // The form stays open with the amount and address intact and the button enabled, so the
        // user can try again without retyping.
        QCOMPARE(window.current(), screen.data());
        QCOMPARE(fieldText(screen, kAmountField), QStringLiteral("200"));
        QCOMPARE(fieldText(screen, kTronField), tron);
        QVERIFY(gui::findButton(screen, kSell)->isEnabled());
        // Once a node has answered, no other is asked, because repeating a sale request elsewhere
        // could sell twice.
        QCOMPARE(m_devnet->totalRequests(), 1); // an answer with a status is final
    }

    // "success" true means the sale happened: whatever the transaction ID looks like, the screen says
    // so and closes, and nothing invites a second sale.
    void soldWhateverTheTxIdLooksLike_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        // Six characters are shown whole and without dots, since nothing was cut off.
        QTest::newRow("short") << QByteArray(R"({"success":true,"tx_id":"abc123"})") << "abc123";
        // A number in place of a text is not converted; a dash is shown, just as for a missing ID.
        QTest::newRow("not a text") << QByteArray(R"({"success":true,"tx_id":123456789012345})") << "—";
        QTest::newRow("missing") << QByteArray(R"({"success":true})") << "—";
        // Twelve characters is where the dots begin: they are added even though nothing of the ID
        // is left out.
        QTest::newRow("exactly twelve")
            << QByteArray(R"({"success":true,"tx_id":"0123456789ab"})") << "0123456789ab...";
    }

    void soldWhateverTheTxIdLooksLike() {
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        m_devnet->setAllFaults(devnet::Fault::answer(200, body, "application/json"));
        gui::TestWindow window([] { return new QWidget; });
        QPointer<SellScreen> screen = openSell(window, DevnetFixture::address(2), 500);
        QSignalSpy closed(window.navigator(), &ui::Navigator::screenClosed);
        GUI_TYPE(screen, kAmountField, QStringLiteral("200"));
        GUI_TYPE(screen, kTronField, kValidTron);
        GUI_CLICK(screen, kSell);
        GUI_ANSWER(screen, QStringLiteral("Продать"));
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 10000);
        QCOMPARE(closed.first().at(1), QVariant(true));
        // 200 VRNT at ten to one gives 20.0 USDT. The start of the message is the same in every
        // row and only the ID part varies.
        QCOMPARE(window.messageText(),
                 QStringLiteral("✅ Продано! 20.0 USDT отправлены на ваш TRON-адрес.\nTxID: ") + shown);
        QCOMPARE(window.messageColor(), QColor(0x1A, 0x3A, 0x1A));
        QCOMPARE(m_devnet->totalRequests(), 1);
    }

    // With the summary open nothing reaches the form, and "Продать" redeems exactly what the summary
    // showed, once, whatever happened to the fields meanwhile.
    void summaryIsWhatIsSold() {
        const QString vrnt = DevnetFixture::address(8);
        m_devnet->ledger().mint(vrnt, 500);
        gui::TestWindow window([] { return new QWidget; });
        QPointer<SellScreen> screen = openSell(window, vrnt, 500);
        GUI_TYPE(screen, kAmountField, QStringLiteral("150"));
        GUI_TYPE(screen, kTronField, kValidTron);
        GUI_CLICK(screen, kSell);
        QVERIFY(gui::openDialog(screen));
        // Returns a description of any input that got through to the form under the dialog, which
        // is then used as the failure text; empty means none did.
        const QString leaked = gui::pokeUnderDialog(screen);
        QVERIFY2(leaked.isEmpty(), qPrintable(leaked));

        // Changed by means no key reaches: an assistive tool setting the value, or code.
        QLineEdit* tron = nullptr;
        QLineEdit* amount = nullptr;
        // The two fields are told apart in different ways: the address by its accessible name, the
        // amount by its label.
        for (ui::TextField* field : screen->findChildren<ui::TextField*>()) {
            if (field->edit()->accessibleName() == kTronField)
                tron = field->edit();
            else if (field->label() == kAmountField)
                amount = field->edit();
        }
        QVERIFY(tron && amount);
        // The new address fails the checksum, so a sale that read the field again would be refused
        // or would send this address, and either shows below.
        if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(tron))
            iface->setText(QAccessible::Value, kWrongPrefixTron);
        // This is the whole balance: if the amount were read again, the ledger would end at 0 and
        // not at 350.
        amount->setText(QStringLiteral("500"));

        GUI_ANSWER(screen, QStringLiteral("Продать"));
        // The null test comes first and covers a screen that is already deleted; the other half
        // covers one that has been left but still exists.
        QTRY_VERIFY_WITH_TIMEOUT(screen.isNull() || window.current() != screen.data(), 10000);
        // Requests are gathered from all three nodes because the case does not fix which one is
        // asked. The total must be one.
        QList<devnet::LoggedRequest> redeems;
        for (int i = 0; i < 3; ++i) {
            for (const devnet::LoggedRequest& request : m_devnet->node(i).requests())
                redeems.append(request);
        }
        QCOMPARE(redeems.size(), 1);
        QCOMPARE(redeems.first().path, QStringLiteral("/redeem"));
        QCOMPARE(redeems.first().value(QStringLiteral("tron_address")), kValidTron);
        // The amount travels as text with one decimal, so 150 typed in the form is sent as
        // "150.0".
        QCOMPARE(redeems.first().value(QStringLiteral("amount")), QStringLiteral("150.0"));
        QCOMPARE(m_devnet->ledger().balance(vrnt), 350.0);
    }

    void decliningSendsNothing() {
        storeTronWallet();
        gui::TestWindow window([] { return new QWidget; });
        QPointer<SellScreen> screen = openSell(window, DevnetFixture::address(3), 500);
        GUI_TYPE(screen, kAmountField, QStringLiteral("100"));
        GUI_CLICK(screen, kSell);
        // Closes the summary without confirming. The screen must stay current and idle, with no
        // request sent.
        QVERIFY(gui::dismissDialog(screen));
        gui::settle();
        QVERIFY(!screen->isBusy());
        QCOMPARE(m_devnet->totalRequests(), 0);
        QCOMPARE(window.current(), screen.data());
    }

    // Renders the screen and its dialog to PNG files for a look by eye; only with
    // VRNT_SCREENSHOT_DIR set.
    void screenshots() {
        // The folder must already exist, because saving an image does not create it and the
        // QVERIFY around the save would fail.
        const QString dir = qEnvironmentVariable("VRNT_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("VRNT_SCREENSHOT_DIR not set");
        // The theme stays on the application afterwards. Qt Test runs the slots in the order they
        // are declared, so as the last one this does not change the look for the others.
        ui::Theme::apply(*qApp); // the look the program has; the other cases do not depend on it
        storeTronWallet();
        gui::TestWindow window([] { return new QWidget; });
        QPointer<SellScreen> screen = openSell(window, DevnetFixture::address(1), 1234.5);
        GUI_TYPE(screen, kAmountField, QStringLiteral("150"));
        QVERIFY(window.root()->grab().save(QDir(dir).filePath(QStringLiteral("sell.png"))));
        GUI_CLICK(screen, kSell);
        gui::settle();
        QVERIFY(window.root()->grab().save(QDir(dir).filePath(QStringLiteral("sell_confirm.png"))));
        // Cancelled once the second picture is taken, so the case never starts a sale.
        GUI_ANSWER(screen, QStringLiteral("Отмена"));
    }
};

// Supplies main with a QApplication and no theme. The .moc include after it is needed because the
// Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestSellScreen)
#include "tst_sell_screen.moc"
