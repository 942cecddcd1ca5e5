// The send screen against the in-process devnet: checks, summary, transfer outcomes, picking from
// the address book, and the scanner's picture sources (clipboard, file) through the real decoder.
#include "app/platform/sealed_storage.h"
#include "app/platform/settings_store.h"
#include "app/screens/contacts_screen.h"
#include "app/screens/home_screen.h"
#include "app/screens/send_screen.h"
#include "app/screens/send_screen/scanner_view.h"
#include "app/services/http_client.h"
#include "app/services/wallet_service.h"
#include "app/ui/buttons.h"
#include "app/ui/qr_view.h"
#include "app/ui/text_field.h"
#include "app/ui/theme.h"
#include "tests/common/devnet_fixture.h"
#include "tests/common/screen_test.h"
#include "tests/common/test_env.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QClipboard>
#include <QCoro/QCoroTask>
#include <QFileDialog>
#if __has_include(<QMediaDevices>)
#include <QCameraDevice>
#include <QMediaDevices>
#endif
#include <QMimeData>
#include <QPointer>
#include <QTemporaryDir>

#include <optional>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace {

// Drives the send form as a user would and compares what the window shows with what the devnet
// nodes logged and what the ledger holds. Most tests go through open(), which funds an address and
// pushes the screen over a base page, then type, click and answer the summary dialog. Input checks
// must stop before any request, and confirmed transfers are awaited with QTRY macros because they
// finish asynchronously. m_closed, reset before each test, records that the pushed screen has
// finished. Helper functions above the class find widgets by label and build the pictures for the
// scanner.
const QString kPhrase = u"legal winner thank year wave sausage worth useful legal winner thank yellow"_s;
const QString kRecipientLabel = u"Адрес получателя"_s;
const QString kAmountLabel = u"Сумма VRNT"_s;
const QString kSend = u"Отправить"_s;

// Matches on the label text and returns the ui::TextField itself, which gives tests its error()
// and edit(). The result is null when no label matches, and callers use it unchecked, so the
// constants above must equal the screen's labels exactly.
ui::TextField* field(const QWidget* screen, const QString& label) {
    for (ui::TextField* f : screen->findChildren<ui::TextField*>()) {
        if (f->label() == label)
            return f;
    }
    return nullptr;
}

// Rows are told apart by accessible description, since the value labels share one object name. A
// missing row yields a marker text with its label, so the failing QCOMPARE prints which row was
// absent.
QString confirmValue(const QWidget* dialog, const QString& label) {
    for (const QLabel* value : dialog->findChildren<QLabel*>(u"confirmValue"_s)) {
        if (value->accessibleDescription() == label)
            return value->text();
    }
    return u"<no row %1>"_s.arg(label);
}

// A generated code, scaled up so it reads like a screenshot of one.
QImage codePicture(const QString& text) {
    const QImage modules = ui::QrView::render(text);
    // Each source pixel becomes an 8 by 8 block. The default fast transformation does no
    // smoothing, so the edges between dark and light stay sharp for the decoder.
    return modules.scaled(modules.size() * 8);
}

// The file dialog is a window of its own, so it is sought among the application's top-level
// widgets. Hidden dialogs are skipped, which leaves only one that is open now.
QFileDialog* imageDialog() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(top); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

#ifdef Q_OS_WIN
// Whether this system has Media Foundation, asked of the system itself: Windows editions without
// the Media Feature Pack do not, nor does wine with its DLLs turned off (tests/wine/camera.cmake).
bool mediaFoundationLoads() {
    // The search is limited to the system directory, so a copy beside the test program or on the
    // path cannot count. One DLL that fails to load is enough for a no.
    for (const wchar_t* dll : {L"mf.dll", L"mfplat.dll", L"mfreadwrite.dll", L"evr.dll"}) {
        if (!::LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32))
            return false;
    }
    return true;
}
#endif

const QString kCameraUnavailable = u"Камера недоступна — выберите изображение из буфера обмена или файла"_s;

// What the scanner says when there is no camera; nothing when this machine has one. Without the
// camera stack it points to the picture sources.
std::optional<QString> noCameraText() {
#ifdef Q_OS_WIN
    // Asked before Qt Multimedia, which calls into Media Foundation as it starts.
    if (!mediaFoundationLoads())
        return kCameraUnavailable;
#endif
#if __has_include(<QMediaDevices>)
    // An empty camera list means the scanner must say that none was found. With a camera present
    // there is no fixed text to expect, and the caller skips that check.
    if (!QMediaDevices::videoInputs().isEmpty())
        return std::nullopt;
    return u"Камера не найдена"_s;
#else
    return kCameraUnavailable;
#endif
}

} // namespace

// Each test gets its window and devnet from the base class through setUp() and tearDown(). Qt Test
// calls init() and cleanup() around every data row as well, so rows share no screen or request
// count.
class TestSendScreen : public gui::ScreenTest {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // scansFromAnImageFile writes its picture here, so a directory that could not be created
        // stops the run at the start.
        QVERIFY(m_files.isValid());
#ifdef Q_OS_WIN
        // The run with Media Foundation turned off must have it off, or it tests the usual case.
        if (qEnvironmentVariableIsSet("VRNT_TEST_MEDIA_FOUNDATION_OFF"))
            QVERIFY2(!mediaFoundationLoads(), "Media Foundation loads although this run turned it off");
#endif
        // The setter is static, so one call covers each HomeScreen created later. The delay is
        // 3,600,000 ms, one hour, far longer than a test lasts.
        HomeScreen::setUpdateCheckDelayMs(3600 * 1000); // the update check has tests of its own
    }
    void init() {
        setUp();
        // One object runs all the tests. A true left by an earlier test would let
        // QTRY_VERIFY(m_closed) pass before the new screen has closed.
        m_closed = false;
    }
    void cleanup() {
        tearDown();
    }

    // The balance 1234.5 must appear with its thousands grouped and two decimals, and the fee is
    // stated before anything is typed.
    void showsTheFormWithTheBalance() {
        SendScreen* screen = open(1234.5);
        QVERIFY(gui::hasText(screen, u"Отправить VRNT"_s));
        QVERIFY(gui::hasText(screen, u"1 234.50 VRNT"_s));
        QVERIFY(gui::hasText(screen, u"+ 1 VRNT газ за перевод"_s));
        QVERIFY(gui::findField(screen, kRecipientLabel));
        QVERIFY(gui::findField(screen, kAmountLabel));
        for (const QString& button : {u"Выбрать из контактов"_s, u"Сканировать QR-код"_s, kSend})
            QVERIFY2(gui::findButton(screen, button), qPrintable(button));
        GUI_VERIFY_ACCESSIBLE(screen);
    }

    // Both fields are checked and shown at once; no dialog, no request.
    void checksBothFields_data() {
        // An empty expected error means that the field must be accepted. Rows with a valid
        // recipient therefore also prove that a bad amount does not mark the address.
        QTest::addColumn<QString>("recipient");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("addressError");
        QTest::addColumn<QString>("amountError");
        const QString valid = DevnetFixture::address(2);
        QTest::newRow("both empty") << QString() << QString() << u"Введите адрес"_s << u"Введите сумму"_s;
        QTest::newRow("only spaces") << u"   "_s << u"   "_s << u"Введите адрес"_s << u"Введите сумму"_s;
        QTest::newRow("lower-case t, letters") << u"t0123456789012345678901"_s << u"abc"_s
                                               << u"Адрес должен начинаться с T"_s << u"Некорректная сумма"_s;
        // "T123" passes the prefix check and fails on length, while "0" is a readable number that
        // fails for not being positive. Each field thus reaches a later check than in the row
        // above.
        QTest::newRow("short, zero") << u"T123"_s << u"0"_s << u"Адрес слишком короткий"_s
                                     << u"Сумма должна быть больше 0"_s;
        // The amount alone fits the balance of 10, but 9.5 plus the fee of 1 is 10.5.
        QTest::newRow("fee not covered")
            << valid << u"9.5"_s << QString() << u"Недостаточно VRNT (учтите газ 1 VRNT)"_s;
        // A comma is accepted as the decimal sign elsewhere ("1,5"), but a comma together with a
        // point must be refused and not guessed at.
        QTest::newRow("grouped number") << valid << u"1,000.5"_s << QString() << u"Некорректная сумма"_s;
    }
    void checksBothFields() {
        QFETCH(QString, recipient);
        QFETCH(QString, amount);
        QFETCH(QString, addressError);
        QFETCH(QString, amountError);
        SendScreen* screen = open(10);
        if (!recipient.isEmpty())
            GUI_TYPE(screen, kRecipientLabel, recipient);
        if (!amount.isEmpty())
            GUI_TYPE(screen, kAmountLabel, amount);
        GUI_CLICK(screen, kSend);
        QCOMPARE(field(screen, kRecipientLabel)->error(), addressError);
        QCOMPARE(field(screen, kAmountLabel)->error(), amountError);
        QVERIFY(!gui::openDialog(screen));
        // The count covers requests of every kind, so opening the screen with a given balance must
        // not contact a node either.
        QCOMPARE(m_devnet->totalRequests(), 0);
    }

    // A single "T" is still no valid address, yet the error goes away: editing clears it, and the
    // text is judged again only on the next press of the send button.
    void typingClearsOnlyItsOwnError() {
        SendScreen* screen = open(10);
        GUI_CLICK(screen, kSend);
        GUI_TYPE(screen, kRecipientLabel, u"T"_s);
        QCOMPARE(field(screen, kRecipientLabel)->error(), QString());
        QCOMPARE(field(screen, kAmountLabel)->error(), u"Введите сумму"_s);
        GUI_TYPE(screen, kAmountLabel, u"1"_s);
        QCOMPARE(field(screen, kAmountLabel)->error(), QString());
    }

    void summaryThenCancelKeepsTheForm_data() {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<double>("balance");
        QTest::addColumn<QString>("sum");
        QTest::addColumn<QString>("total");
        QTest::addColumn<bool>("dismiss");
        // The comma is read as a decimal point: 1,5 becomes 1.5, and with the fee of 1 the total
        // is 2.5.
        QTest::newRow("comma") << u"1,5"_s << 10.0 << u"1.5 VRNT"_s << u"2.5 VRNT"_s << false;
        QTest::newRow("whole") << u"10"_s << 20.0 << u"10.0 VRNT"_s << u"11.0 VRNT"_s << false;
        // The spaces are ignored, and 9 plus 1 equals the balance of 10 exactly, so spending
        // everything is allowed. This row closes the dialog without using its cancel button.
        QTest::newRow("balance less fee, dismissed")
            << u" 9 "_s << 10.0 << u"9.0 VRNT"_s << u"10.0 VRNT"_s << true;
    }
    void summaryThenCancelKeepsTheForm() {
        QFETCH(QString, amount);
        QFETCH(double, balance);
        QFETCH(QString, sum);
        QFETCH(QString, total);
        QFETCH(bool, dismiss);
        const QString recipient = DevnetFixture::address(2);
        SendScreen* screen = open(balance);
        GUI_TYPE(screen, kRecipientLabel, recipient);
        GUI_TYPE(screen, kAmountLabel, amount);
        GUI_CLICK(screen, kSend);

        ui::Dialog* dialog = gui::openDialog(screen);
        QVERIFY(dialog);
        QCOMPARE(dialog->panel()->accessibleName(), u"Подтвердите перевод"_s);
        QCOMPARE(confirmValue(dialog, u"Кому"_s), WalletService::shortAddress(recipient));
        QCOMPARE(confirmValue(dialog, u"Сумма"_s), sum);
        QCOMPARE(confirmValue(dialog, u"Газ"_s), u"1 VRNT"_s);
        QCOMPARE(confirmValue(dialog, u"Итого"_s), total);
        if (dismiss)
            QVERIFY(gui::dismissDialog(screen));
        else
            GUI_ANSWER(screen, u"Отмена"_s);

        QVERIFY(!gui::openDialog(screen));
        QCOMPARE(gui::findField(screen, kRecipientLabel)->text(), recipient);
        // The field must keep the text as typed, such as "1,5" or " 9 ", and not the normalised
        // number shown in the summary.
        QCOMPARE(gui::findField(screen, kAmountLabel)->text(), amount);
        QCOMPARE(m_window->current(), screen);
        // Pending events run first, so a request started by closing the dialog would be counted
        // below.
        gui::settle();
        QCOMPARE(m_devnet->totalRequests(), 0);
    }

    void successClosesAndHomeShowsTheDrop() {
        // The wallet is stored before the window opens, because the home screen takes its address
        // from there. The same address is then read back and funded, so that the ledger and the
        // screen speak of one account.
        WalletService::saveWalletSync(kPhrase);
        const QString sender = *WalletService::getAddressSync();
        const QString recipient = DevnetFixture::address(2);
        m_devnet->ledger().mint(sender, 100);
        openWindow([] { return new HomeScreen; });
        auto* home = gui::currentScreen<HomeScreen>(*m_window);
        QTRY_VERIFY(!home->isLoading());
        GUI_CLICK(home, kSend);
        // The screen is deleted after it closes. The QPointer turns null at that moment, which
        // lets the test wait for the deletion without touching a dead object.
        QPointer<SendScreen> screen = gui::currentScreen<SendScreen>(*m_window);
        QVERIFY(screen);

        // The recipient typed with spaces around it is checked and sent trimmed.
        GUI_TYPE(screen, kRecipientLabel, u"  "_s + recipient + u" "_s);
        GUI_TYPE(screen, kAmountLabel, u"1,5"_s);
        GUI_CLICK(screen, kSend);
        GUI_ANSWER(screen, kSend);

        QTRY_COMPARE(m_window->current(), home);
        QTRY_VERIFY(screen.isNull());
        QCOMPARE(m_window->messageText(), u"✅ Перевод выполнен!"_s);
        QCOMPARE(m_window->messageColor(), ui::colors::successBar);
        QCOMPARE(m_window->root()->messageBar()->duration(), 3000);

        const QList<devnet::LoggedRequest> transfers = transferRequests();
        QCOMPARE(transfers.size(), 1);
        QCOMPARE(transfers.first().value(u"from"_s), sender);
        QCOMPARE(transfers.first().value(u"to"_s), recipient);
        QCOMPARE(transfers.first().value(u"amount"_s), u"1.5"_s);
        QCOMPARE(m_devnet->ledger().balance(recipient), 1.5);

        // Home reloads on return and shows the balance less amount and fee.
        const double left = m_devnet->ledger().balance(sender);
        // This bound only shows that the amount has left the account: 100 - 1.5 is 98.5, with 1e-9
        // allowed for rounding. The ledger's own figure then serves as the exact value that home
        // must show.
        QVERIFY(left < 100 - 1.5 + 1e-9);
        // The reload is asynchronous, so the balance is awaited. The label is compared only
        // afterwards, when it can hold the new figure.
        QTRY_COMPARE(home->balance(), left);
        QCOMPARE(home->findChild<QLabel*>(u"balanceValue"_s)->text(), WalletService::formatBalance(left));
    }

    // With the summary open nothing reaches the form; "Отправить" then sends exactly what the summary
    // showed, once, whatever happened to the fields meanwhile, and while it runs nothing starts a
    // second transfer.
    void summaryIsWhatIsSent() {
        // The delay applies to /transfer alone and keeps the transfer running long enough for the
        // attempts below to happen while it is in progress.
        devnet::Fault slow = devnet::Fault::slow(300);
        slow.path = u"/transfer"_s;
        m_devnet->node(0).setFault(slow);
        const QString recipient = DevnetFixture::address(2);
        SendScreen* screen = open(50);
        GUI_TYPE(screen, kRecipientLabel, recipient);
        GUI_TYPE(screen, kAmountLabel, u"5"_s);
        GUI_CLICK(screen, kSend);
        QVERIFY(gui::openDialog(screen));
        // The helper returns a description of whatever got through to the form, and an empty
        // string when nothing did. The message is passed on so that a failure names the culprit.
        const QString leaked = gui::pokeUnderDialog(screen);
        QVERIFY2(leaked.isEmpty(), qPrintable(leaked));
        QCOMPARE(m_devnet->totalRequests(), 0);

        // Changed by means no key reaches: an assistive tool setting the value, or code.
        QLineEdit* to = field(screen, kRecipientLabel)->edit();
        if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(to))
            iface->setText(QAccessible::Value, DevnetFixture::address(3));
        // 40 plus the fee is 41, which the balance of 50 would cover, and address 3 is well formed
        // too. Re-reading the fields would therefore send a valid but different transfer, which
        // the checks at the end would reveal.
        field(screen, kAmountLabel)->edit()->setText(u"40"_s);

        GUI_ANSWER(screen, kSend);
        QVERIFY(screen->isSending());
        QAbstractButton* button = screen->findChild<ui::PrimaryButton*>();
        // Keyboard, mouse and accessibility each reach a button by their own route, so each is
        // tried. None may open a second summary or add a request.
        QTest::keyClick(button, Qt::Key_Space);
        QTest::mouseDClick(button, Qt::LeftButton);
        if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button))
            iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(!gui::openDialog(screen));

        QTRY_VERIFY(m_closed);
        const QList<devnet::LoggedRequest> transfers = transferRequests();
        QCOMPARE(transfers.size(), 1);
        QCOMPARE(transfers.first().value(u"to"_s), recipient);
        // The typed "5" travels as the text "5.0", the normalised form, and not as the raw field
        // content.
        QCOMPARE(transfers.first().value(u"amount"_s), u"5.0"_s);
        QCOMPARE(m_devnet->ledger().balance(recipient), 5.0);
        QCOMPARE(m_devnet->ledger().balance(DevnetFixture::address(3)), 0.0);
    }

    void refusalShowsTheNodeBodyAndStays() {
        // The node answers 400 with this plain text, and the message bar must show the body word
        // for word after its own prefix.
        devnet::Fault refusal = devnet::Fault::answer(400, "Отправитель заблокирован");
        refusal.path = u"/transfer"_s;
        m_devnet->node(0).setFault(refusal);
        SendScreen* screen = open(50);
        fillAndConfirm(screen, u"5"_s);

        QTRY_COMPARE(m_window->messageText(), u"❌ Ошибка: Отправитель заблокирован"_s);
        QCOMPARE(m_window->messageColor(), ui::colors::errorBar);
        QCOMPARE(m_window->root()->messageBar()->duration(), 3000);
        QCOMPARE(m_window->current(), screen);
        QVERIFY(!m_closed);
        QCOMPARE(gui::findField(screen, kRecipientLabel)->text(), DevnetFixture::address(2));
        QCOMPARE(gui::findField(screen, kAmountLabel)->text(), u"5"_s);
        // The button is disabled during a transfer, so it has to come back after a refusal or the
        // user could not try again.
        QVERIFY(gui::findButton(screen, kSend)->isEnabled());
    }

    void sendingDisablesOnlyTheButton() {
        devnet::Fault slow = devnet::Fault::slow(300);
        slow.path = u"/transfer"_s;
        m_devnet->node(0).setFault(slow);
        SendScreen* screen = open(50);
        fillAndConfirm(screen, u"5"_s);

        auto* button = qobject_cast<ui::PrimaryButton*>(gui::findButton(screen, kSend));
        // No waiting is needed here: the sending state must be set by the time the dialog has been
        // answered, leaving no gap for a second press.
        QVERIFY(screen->isSending());
        QVERIFY(button->isBusy());
        QVERIFY(!button->isEnabled());
        QVERIFY(gui::findField(screen, kAmountLabel)->isEnabled());
        QTRY_VERIFY(m_closed);
        QCOMPARE(m_window->messageText(), u"✅ Перевод выполнен!"_s);
    }

    void leavingWhileSendingDropsTheOutcome() {
        devnet::Fault slow = devnet::Fault::slow(200);
        slow.path = u"/transfer"_s;
        m_devnet->node(0).setFault(slow);
        SendScreen* screen = open(50);
        fillAndConfirm(screen, u"5"_s);
        // Going back takes the screen away while its request is under way. The transfer itself
        // still completes, as the ledger shows next.
        QVERIFY(m_window->navigator()->back());
        QTRY_COMPARE(m_devnet->ledger().balance(DevnetFixture::address(2)), 5.0);
        // The ledger changes before the client has handled the reply. This short wait gives a late
        // outcome the chance to show a message or pop a page, so the checks below mean something.
        gui::settle(20);
        QCOMPARE(m_window->messageText(), QString());
        // One page is the base alone. A late success that closed something again would disturb
        // this depth.
        QCOMPARE(m_window->navigator()->depth(), 1);
    }

    void picksARecipientFromTheAddressBook() {
        // Returned exactly as stored, spaces and all.
        const QString stored = u" Tstored address "_s;
        // The list is written straight to the settings before the picker opens, bypassing any
        // checks of the contact form, so the address keeps its outer spaces.
        SettingsStore::writeText(u"contacts_list"_s,
                                 u"[{\"id\":\"1\",\"name\":\"Боб\",\"address\":\"%1\"}]"_s.arg(stored));
        SendScreen* screen = open(10);
        GUI_CLICK(screen, kSend); // both errors shown

        GUI_CLICK(screen, u"Выбрать из контактов"_s);
        auto* contacts = gui::currentScreen<ContactsScreen>(*m_window);
        QVERIFY(contacts && contacts->pickMode());
        // Leaving the picker without a choice must change nothing: the field stays empty and its
        // error stays visible.
        QVERIFY(m_window->navigator()->back());
        gui::settle();
        QCOMPARE(gui::findField(screen, kRecipientLabel)->text(), QString());
        QCOMPARE(field(screen, kRecipientLabel)->error(), u"Введите адрес"_s);

        GUI_CLICK(screen, u"Выбрать из контактов"_s);
        GUI_CLICK(m_window->current(), u"Боб"_s);
        QTRY_COMPARE(m_window->current(), screen);
        QCOMPARE(gui::findField(screen, kRecipientLabel)->text(), stored);
        // Picking acts like typing: it clears the recipient's error and leaves the amount's error
        // in place.
        QCOMPARE(field(screen, kRecipientLabel)->error(), QString());
        QCOMPARE(field(screen, kAmountLabel)->error(), u"Введите сумму"_s);
    }

    void scannerOpensAndCloses() {
        SendScreen* screen = open(10);
        GUI_TYPE(screen, kAmountLabel, u"3"_s);
        GUI_CLICK(screen, u"Сканировать QR-код"_s);
        QVERIFY(screen->isScanning());
        // While scanning, the form's fields can no longer be found on the screen. The "3" typed
        // earlier must nevertheless be there once the scanner closes.
        QVERIFY(!gui::findField(screen, kAmountLabel));
        if (const std::optional<QString> text = noCameraText())
            QVERIFY2(gui::hasText(screen, *text), qPrintable(*text));
        GUI_CLICK(screen, u"Закрыть сканер"_s);
        QVERIFY(!screen->isScanning());
        QVERIFY(!screen->scanner());
        QCOMPARE(gui::findField(screen, kAmountLabel)->text(), u"3"_s);
    }

    void scansFromTheClipboard() {
        // Not an address and with spaces around it: filled in as read, checked only on "Отправить".
        const QString text = u" hello, not an address "_s;
        SendScreen* screen = open(10);
        // Pressing send on the empty form raises the recipient's error, so that the scan can later
        // be seen to clear it.
        GUI_CLICK(screen, kSend);
        GUI_CLICK(screen, u"Сканировать QR-код"_s);

        QGuiApplication::clipboard()->setText(u"Tsome text"_s);
        GUI_CLICK(screen, u"Из буфера обмена"_s);
        QCOMPARE(m_window->messageText(), u"В буфере обмена нет изображения"_s);
        // At 8 pixels per source pixel, a 40 by 40 crop holds only 5 by 5 source pixels. It is a
        // real image with too little of the code to decode, which separates "no code found" from
        // "no image".
        QGuiApplication::clipboard()->setImage(codePicture(text).copy(0, 0, 40, 40));
        GUI_CLICK(screen, u"Из буфера обмена"_s);
        QCOMPARE(m_window->messageText(), u"QR-код не найден"_s);
        // Both failures leave the scanner open, so the next picture can be tried without starting
        // over.
        QVERIFY(screen->isScanning());

        QGuiApplication::clipboard()->setImage(codePicture(text));
        GUI_CLICK(screen, u"Из буфера обмена"_s);
        QVERIFY(!screen->isScanning());
        QCOMPARE(gui::findField(screen, kRecipientLabel)->text(), text);
        QCOMPARE(field(screen, kRecipientLabel)->error(), QString());

        GUI_CLICK(screen, kSend);
        // Once the outer spaces are ignored, the text begins with "h", so the prefix check is the
        // one that fails.
        QCOMPARE(field(screen, kRecipientLabel)->error(), u"Адрес должен начинаться с T"_s);
    }

    void scansFromAnImageFile() {
        const QString address = DevnetFixture::address(9);
        const QString path = m_files.filePath(u"code.png"_s);
        // PNG is lossless, so the decoder gets the same pixels as through the clipboard.
        QVERIFY(codePicture(address).save(path));
        SendScreen* screen = open(10);
        GUI_CLICK(screen, u"Сканировать QR-код"_s);
        GUI_CLICK(screen, u"Из файла"_s);
        QFileDialog* dialog = imageDialog();
        QVERIFY(dialog);
        // Typed into the dialog's file name field, the way a user answers it.
        auto* name = dialog->findChild<QLineEdit*>(u"fileNameEdit"_s);
        QVERIFY(name);
        QTest::keyClicks(name, path);
        QTest::keyClick(name, Qt::Key_Return);
        gui::settle();
        QVERIFY(!screen->isScanning());
        QCOMPARE(gui::findField(screen, kRecipientLabel)->text(), address);
    }

private:
    // The send screen opened on top of a stand-in home screen; m_closed tells when it closed.
    SendScreen* open(double balance) {
        // The address funded here is the sender passed to the screen below, so a transfer that the
        // form allows is also covered on the ledger.
        m_devnet->ledger().mint(DevnetFixture::address(1), balance); // the ledger agrees with the screen
        openWindow([] { return new QWidget; });
        auto* screen = new SendScreen(DevnetFixture::address(1), balance);
        // The pushed page's task finishes when the page closes, and its result is ignored. The
        // window must exist first, because the navigator belongs to it.
        QCoro::connect(m_window->navigator()->push(screen), this,
                       [this](const QVariant&) { m_closed = true; });
        gui::settle();
        return screen;
    }

    // The sender is address 1, so address 2 is always another account. A failed QVERIFY returns
    // from this helper only and marks the running test as failed.
    void fillAndConfirm(SendScreen* screen, const QString& amount) {
        QVERIFY(gui::typeInto(screen, kRecipientLabel, DevnetFixture::address(2)));
        QVERIFY(gui::typeInto(screen, kAmountLabel, amount));
        QVERIFY(gui::clickButton(screen, kSend));
        QVERIFY(gui::answerDialog(screen, kSend));
    }

    QList<devnet::LoggedRequest> transferRequests() {
        QList<devnet::LoggedRequest> found;
        // All three nodes are searched, so a transfer repeated on another node would raise the
        // count. The result is grouped by node and is not in overall time order.
        for (int i = 0; i < 3; ++i) {
            for (const devnet::LoggedRequest& request : m_devnet->node(i).requests()) {
                if (request.path == u"/transfer"_s)
                    found.append(request);
            }
        }
        return found;
    }

    // The directory and the picture in it are removed when the test object is destroyed at the end
    // of the run.
    QTemporaryDir m_files;
    bool m_closed = false;
};

int main(int argc, char** argv) {
    // Widgets need the application object first, and the theme is applied before any test creates
    // a screen. qExec returns the number of failed tests, so the exit code is zero only when all
    // of them pass.
    QApplication app(argc, argv);
    ui::Theme::apply(app);
    TestSendScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_send_screen.moc"
