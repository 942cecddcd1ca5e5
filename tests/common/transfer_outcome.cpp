/*
 * Defines one table of transfer outcomes and the checks that go with it, so that several screens
 * are held to the same behaviour. A test registers the rows through addOutcomeRows, and the
 * message and color of the current row are what checkOutcome expects on the bar. A transfer the
 * chain failed is not a row and has its own check. The QVERIFY and QCOMPARE macros return only
 * from the helper they stand in, so a caller goes on after a failure.
 */
#include "tests/common/transfer_outcome.h"

#include "app/ui/theme.h"

namespace gui::transfer {

void addOutcomeRows(const QString& sent, int gatewayStatus) {
    // Each row below streams its values in exactly this order and with these types.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("makeBlock");
    QTest::addColumn<int>("receiptWaitMs");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<bool>("landed");
    const QColor success = ui::colors::successBar;
    const QColor neutral = ui::colors::neutralBar;
    QTest::newRow("confirmed") << "" << true << 60000 << sent << success << true;
    QTest::newRow("answer lost, carried out")
        << "lost@" + kBroadcast << true << 60000 << sent << success << true;
    // The status goes into the part before the path: 502 gives
    // "lost:502@/wallet/broadcasttransaction".
    QTest::newRow("gateway answered in its place")
        << QStringLiteral("lost:%1@").arg(gatewayStatus) + kBroadcast << true << 60000 << sent << success
        << true;
    // With no block there is nothing to wait for, so 300 ms replaces the minute.
    QTest::newRow("answer lost, never carried out")
        << "drop@" + kBroadcast << false << 300 << kNotFound << neutral << false;
    QTest::newRow("no receipt in time") << "" << false << 300 << kUnconfirmed << neutral << false;
}

bool waitsForTheNetwork(const TestWindow& window, const QWidget* screen) {
    // The bar is looked at only after the waiting text has appeared; a timeout gives false at
    // once.
    return QTest::qWaitFor([screen] { return hasText(screen, kWaiting); }, 10000) &&
           !window.messageText().startsWith(QStringLiteral("✅"));
}

void checkOutcome(const TestWindow& window, const QString& message, const QColor& color) {
    QVERIFY2(window.messageText().startsWith(message), qPrintable(window.messageText()));
    QCOMPARE(window.messageColor(), color);
    if (color == ui::colors::neutralBar) {
        // kUnconfirmed carries this label in its prefix already; for kNotFound this is the check
        // that demands it.
        QVERIFY2(window.messageText().contains(QStringLiteral("TxID: ")), "the open outcome names its txid");
        QCOMPARE(window.root()->messageBar()->duration(), 10000);
    }
}

void checkFailedOnChain(const TestWindow& window, const QString& reason) {
    const QString expected =
        QStringLiteral("❌ Ошибка: ") + reason + QStringLiteral(". Перевод не выполнен, сожжено ");
    // Only the text up to the burnt amount is compared, as the amount varies; the ending is
    // checked below.
    QTRY_VERIFY2_WITH_TIMEOUT(window.messageText().startsWith(expected), qPrintable(window.messageText()),
                              10000);
    QVERIFY2(window.messageText().endsWith(QStringLiteral(" TRX")), qPrintable(window.messageText()));
    QCOMPARE(window.messageColor(), ui::colors::errorBar);
}

} // namespace gui::transfer
