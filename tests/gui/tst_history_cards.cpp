// What a history card shows beside the record's texts: the colour of its type and the icon of its
// direction.
#include "app/screens/history_screen/record_card.h"
#include "app/ui/theme.h"
#include "tests/common/history_records.h"

#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using history_fixture::me;
using history_fixture::meUpper;
using history_fixture::other;

// Checks two pure lookups, transaction type to colour and type plus recipient to icon, without
// building a card. Qt Test pairs each check with the function of the same name ending in _data and
// runs it once per row. A column's name and type must match the QFETCH that reads it, or the run
// aborts.
class TestHistoryCards : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void typeColour_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QColor>("colour");
        // QColor built from a QRgb ignores the alpha byte, so every expected colour is opaque.
        QTest::newRow("mint") << u"mint"_s << QColor(0xFF44FF44);
        QTest::newRow("admin_mint") << u"admin_mint"_s << QColor(0xFFD4AF37);
        QTest::newRow("transfer") << u"transfer"_s << QColor(0xFF4488FF);
        QTest::newRow("other") << u"redeem"_s << QColor(0xFF888888);
        QTest::newRow("letter case matters") << u"Transfer"_s << QColor(0xFF888888);
        QTest::newRow("missing") << QString() << QColor(0xFF888888);
    }
    void typeColour() {
        QFETCH(QString, type);
        QFETCH(QColor, colour);
        QCOMPARE(ui::colors::forTransactionType(type), colour);
    }

    void directionIcon_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("to");
        QTest::addColumn<ui::Icon>("icon");
        QTest::newRow("mint to me") << u"mint"_s << me << ui::Icon::AddCircleOutline;
        // With the row above, this pins that the recipient does not affect a mint's icon.
        QTest::newRow("mint to another") << u"mint"_s << other << ui::Icon::AddCircleOutline;
        QTest::newRow("incoming transfer") << u"transfer"_s << me << ui::Icon::ArrowDownward;
        QTest::newRow("outgoing transfer") << u"transfer"_s << other << ui::Icon::ArrowUpward;
        // Addresses are compared exactly, so one's own address in upper case counts as another's.
        QTest::newRow("letter case differs: outgoing") << u"transfer"_s << meUpper << ui::Icon::ArrowUpward;
    }
    void directionIcon() {
        QFETCH(QString, type);
        QFETCH(QString, to);
        QFETCH(ui::Icon, icon);
        QCOMPARE(history::typeIcon(type, to, me), icon);
    }
};

QTEST_GUILESS_MAIN(TestHistoryCards)
#include "tst_history_cards.moc"
