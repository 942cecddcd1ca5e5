#include "app/platform/sealed_storage.h"
#include "app/platform/settings_store.h"
#include "app/screens/tron_send_screen.h"
#include "app/screens/tron_wallet_screen.h"
#include "app/services/tron_wallet_service.h"
#include "tests/common/devnet_fixture.h"
#include "tests/common/screen_test.h"
#include "tests/common/test_env.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

namespace {

constexpr qint64 kUnitsPerUsdt = 1'000'000;

// Saves what the window shows when VRNT_SCREENSHOT_DIR names a directory (for looking, not asserting).
void snapshot(const gui::TestWindow& window, const QString& name) {
    const QString dir = qEnvironmentVariable("VRNT_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        window.root()->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}
// A valid address of the simulator's chain that no test owns.
const QString kRecipient = QStringLiteral("TR7NHqjeKQxGTCi8q8ZY4pL8otSzgjLj6t");

} // namespace

class TestTronScreens : public gui::ScreenTest {
    Q_OBJECT

    devnet::TronChain& chain() { return m_devnet->net().tron()->chain(); }

    // Stores a TRON wallet made from a fresh phrase, the way the wallet screen does.
    TronWalletRecord storeWallet(double usdt, double trx) {
        const TronWalletRecord record = TronWalletService::createWallet();
        TronWalletService::saveWalletSync(record.mnemonic, record.address, record.privateKey);
        chain().setUsdtUnits(record.address, static_cast<qint64>(usdt * kUnitsPerUsdt));
        chain().setTrxSun(record.address, static_cast<qint64>(trx * 1'000'000));
        return record;
    }

private Q_SLOTS:
    void init() { setUp(); }

    void cleanup() { tearDown(); }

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
        const QStringList words = QApplication::clipboard()->text().split(QLatin1Char(' '));
        QCOMPARE(words.size(), 12);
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
        const TronWalletRecord record = storeWallet(25.5, 12.345);
        gui::TestWindow window([] { return new TronWalletScreen; });
        auto* screen = gui::currentScreen<TronWalletScreen>(window);
        QTRY_VERIFY(screen->hasWallet() && !screen->isLoading());
        QVERIFY(gui::hasText(screen, QStringLiteral("25.50")));
        QVERIFY(gui::hasText(screen, QStringLiteral("TRX (газ): 12.35")));
        GUI_VERIFY_ACCESSIBLE(screen);
        snapshot(window, QStringLiteral("tron_wallet"));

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
        QTest::newRow("lower-case t") << "t" + QString(33, QLatin1Char('x')) << "1"
                                      << "TRON-адрес должен начинаться с T"
                                      << "";
        QTest::newRow("33 characters") << "T" + QString(32, QLatin1Char('x')) << "1"
                                       << "Неверная длина адреса"
                                       << "";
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
        QTest::newRow("one character changed, smallest amount") << "TR7NHqjeKQLGTCi8q8ZY4pL8otSzgjLj6t"
                                                                << "0.000001" << checksum << "";
        QTest::newRow("wrong prefix byte") << "T1mmJjSMcEVPdma3oiEDah4MBPC3yQsKfi"
                                           << "1" << checksum << "";
        QTest::newRow("outside Base58") << "T0" + ok.mid(2) << "1" << checksum << "";
        QTest::newRow("35 characters") << ok + "1"
                                       << "1"
                                       << "Неверная длина адреса"
                                       << "";
        QTest::newRow("rounds to 0 units") << ok << "0,0000001"
                                           << ""
                                           << "Сумма слишком мала";
    }

    void sendChecksBothFieldsTogether() {
        QFETCH(QString, recipient);
        QFETCH(QString, amount);
        QFETCH(QString, addressError);
        QFETCH(QString, amountError);
        gui::TestWindow window([] { return new TronSendScreen(QStringLiteral("Tsender"), 1.0); });
        QWidget* screen = window.current();
        GUI_TYPE(screen, QStringLiteral("TRON-адрес получателя"), recipient);
        GUI_TYPE(screen, QStringLiteral("Сумма USDT"), amount);
        GUI_CLICK(screen, QStringLiteral("Отправить"));
        QVERIFY(!gui::openDialog(screen));
        QCOMPARE(gui::hasText(screen, addressError), !addressError.isEmpty());
        QCOMPARE(gui::hasText(screen, amountError), !amountError.isEmpty());
        if (!addressError.isEmpty()) {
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
        GUI_TYPE(send, QStringLiteral("TRON-адрес получателя"), QStringLiteral("  ") + kRecipient);
        GUI_TYPE(send, QStringLiteral("Сумма USDT"), QStringLiteral("0,5"));

        GUI_CLICK(send, QStringLiteral("Отправить"));
        QVERIFY(gui::hasText(send, QStringLiteral("0.5 USDT")));
        QVERIFY(gui::hasText(send, QStringLiteral("TR7NHq...gjLj6t")));
        snapshot(window, QStringLiteral("tron_send_confirm"));
        GUI_ANSWER(send, QStringLiteral("Отмена"));
        QCOMPARE(window.current(), send);
        QCOMPARE(chain().usdtUnits(kRecipient), 0);

        GUI_CLICK(send, QStringLiteral("Отправить"));
        GUI_ANSWER(send, QStringLiteral("Отправить"));
        QTRY_COMPARE(window.current(), static_cast<QWidget*>(wallet));
        QVERIFY2(window.messageText().startsWith(QStringLiteral("✅ Отправлено! TxID: ")),
                 qPrintable(window.messageText()));
        QCOMPARE(window.messageText().size(), QStringLiteral("✅ Отправлено! TxID: ").size() + 12 + 3);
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
        QVERIFY(gui::openDialog(screen));
        const QString leaked = gui::pokeUnderDialog(screen);
        QVERIFY2(leaked.isEmpty(), qPrintable(leaked));

        // Changed by means no key reaches: an assistive tool setting the value, or code.
        const auto edits = screen->findChildren<QLineEdit*>();
        for (QLineEdit* edit : edits) {
            if (edit->accessibleName() == QStringLiteral("TRON-адрес получателя")) {
                if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(edit))
                    iface->setText(QAccessible::Value, other);
            } else {
                edit->setText(QStringLiteral("4"));
            }
        }
        GUI_ANSWER(screen, QStringLiteral("Отправить"));
        QTRY_VERIFY_WITH_TIMEOUT(window.messageText().startsWith(QStringLiteral("✅ Отправлено!")), 10000);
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
        if (!withKey)
            SettingsStore::remove(QStringLiteral("tron_wallet_private_key"));
        gui::TestWindow window([&record] { return new TronSendScreen(record.address, 5); });
        QWidget* screen = window.current();
        GUI_TYPE(screen, QStringLiteral("TRON-адрес получателя"), recipient);
        GUI_TYPE(screen, QStringLiteral("Сумма USDT"), QStringLiteral("1"));
        GUI_CLICK(screen, QStringLiteral("Отправить"));
        GUI_ANSWER(screen, QStringLiteral("Отправить"));
        QTRY_VERIFY2(window.messageText().startsWith(message),
                     qPrintable(window.messageText() + " | " + message));
        QCOMPARE(window.current(), screen);
        QCOMPARE(gui::findField(screen, QStringLiteral("TRON-адрес получателя"))->text(), recipient);
        QCOMPARE(gui::findField(screen, QStringLiteral("Сумма USDT"))->text(), QStringLiteral("1"));
        QVERIFY(gui::findButton(screen, QStringLiteral("Отправить"))->isEnabled());
    }
};

QTEST_MAIN(TestTronScreens)
#include "tst_tron_screens.moc"
