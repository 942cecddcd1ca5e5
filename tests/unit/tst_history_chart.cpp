// The balance chart's rules: points from the records and the plot geometry the painter draws from
// (tests/gui/tst_balance_chart_view draws it). Runs with TZ=MSK-3 (see history.cmake).
#include "app/history/chart_geometry.h"
#include "app/services/node_answers.h"
#include "tests/common/history_dates.h"
#include "tests/common/history_records.h"

#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using history::BalancePoint;
using history::ChartGeometry;
using history_fixture::local;
using history_fixture::me;
using history_fixture::meUpper;
using history_fixture::other;
using history_fixture::record;

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name without that ending.
class TestHistoryChart : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test skips the remaining tests when initTestCase fails, which turns a wrong zone into one
    // clear message. The POSIX value MSK-3 means three hours ahead of UTC, the offset that the
    // expected local times below are written with.
    void initTestCase() { QVERIFY2(history_fixture::inTestZone(), "run with TZ=MSK-3 (ctest sets it)"); }

    // The running balance is followed through records that are not in time order. The undated 30,
    // 5 and 7 make 42; then 42 + 100 = 142, + 20 = 162, - 250 = -88, - 1000 = -1088, and the mint
    // without an amount repeats -1088. The 1000 is subtracted because meUpper differs from the
    // given address in letter case.
    void chartPointsFromMixedRecords() {
        const QList<Transaction> records{
            record(u"mint"_s, QString(), me, 100, u"2025-03-01T10:00:00Z"_s),
            record(u"transfer"_s, me, other, 250, u"2025-03-03T10:00:00Z"_s), // below zero
            record(u"transfer"_s, other, me, 30, u"soon"_s),                  // no point, still counted
            record(u"admin_mint"_s, QString(), me, 20, u"2025-03-02T13:00:00+03:00"_s),
            // Only exact letter case is incoming for the balance.
            record(u"transfer"_s, other, meUpper, 1000, u"2025-03-04T10:00:00Z"_s),
            record(u"mint"_s, QString(), me, QJsonValue::Undefined, u"2025-03-05T10:00:00"_s), // amount 0
            record(u"transfer"_s, other, me, 5, QJsonValue::Undefined),                        // no point
            record(u"transfer"_s, other, me, 7, 1741168800),                                   // not a text
        };
        // Undated records come first, so every point includes their 42.
        const QList<BalancePoint> expected{
            {local(1, 13), 142.0},   {local(2, 13), 162.0},   {local(3, 13), -88.0},
            {local(4, 13), -1088.0}, {local(5, 10), -1088.0},
        };
        QCOMPARE(history::buildChartPoints(records, me), expected);
        QCOMPARE(history::buildChartPoints({}, me), QList<BalancePoint>{});
        // The undated 5 could only be carried into a later dated record, and there is none, so no
        // point results.
        QCOMPARE(history::buildChartPoints({record(u"mint"_s, QString(), me, 5, u"x"_s)}, me),
                 QList<BalancePoint>{});
    }

    void texts() {
        QCOMPARE(history::tooltipTime(local(5, 9, 7)), u"05.03 09:07"_s);
        // Points keep the instant as the record gave it; the texts are local time.
        QCOMPARE(history::tooltipTime(QDateTime(QDate(2025, 3, 5), QTime(22, 7), Qt::UTC)), u"06.03 01:07"_s);
        // 21:30 UTC on 31 December is 00:30 local time on 1 January, so the label must convert
        // before it takes the day and month.
        QCOMPARE(history::dateLabel(QDateTime(QDate(2025, 12, 31), QTime(21, 30), Qt::UTC)), u"01.01"_s);
        QCOMPARE(history::dateLabel(QDateTime(QDate(2025, 11, 20), QTime(23, 59))), u"20.11"_s);
    }

    // The plot is the size less margins of 56 left, 16 right, 16 top and 40 bottom. A balance maps
    // to y = 260 - (balance + 200) / 400 * 244, so 50 gives 260 - 152.5 = 107.5; the lowest
    // balance lies on the bottom line and the highest at y 16.
    void plotGeometry() {
        // 400 x 300: plot width 328, height 244, bottom 260; five points 82 apart.
        const ChartGeometry g(QSizeF(400, 300), {0, 100, 50, 200, -200});
        QCOMPARE(g.plotWidth(), 328.0);
        QCOMPARE(g.plotHeight(), 244.0);
        QCOMPARE(g.plotBottom(), 260.0);
        QCOMPARE(g.minimum(), -200.0);
        QCOMPARE(g.range(), 400.0);
        const QList<QPointF> expected{{56, 138}, {138, 77}, {220, 107.5}, {302, 16}, {384, 260}};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(g.point(i), expected.at(i));
        const QList<double> ys{260, 199, 138, 77, 16};
        const QList<double> values{-200, -100, 0, 100, 200};
        for (int k = 0; k < 5; ++k) {
            QCOMPARE(g.gridY(k), ys.at(k));
            QCOMPARE(g.gridValue(k), values.at(k));
        }
    }

    void onePointAndEqualBalances() {
        const ChartGeometry one(QSizeF(400, 300), {42});
        QCOMPARE(one.point(0), QPointF(220, 260)); // the middle, on the bottom line
        // The highest less the lowest balance is 0 here; a range of 1 takes its place so that
        // scaling does not divide by zero, and the grid climbs from 42 to 43 in quarters.
        QCOMPARE(one.range(), 1.0);
        QCOMPARE(one.gridValue(0), 42.0);
        QCOMPARE(one.gridValue(1), 42.25);
        QCOMPARE(one.gridValue(4), 43.0);

        const ChartGeometry flat(QSizeF(400, 300), {-5, -5});
        QCOMPARE(flat.point(0), QPointF(56, 260));
        QCOMPARE(flat.point(1), QPointF(384, 260));
    }

    // Labels go to the first point, the one at count / 2 and the last, with repeats dropped. For
    // 50 that is 0, 25 and 49; for 2 the middle index 1 is also the last, leaving 0 and 1.
    void dateLabelIndices_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("indices");
        QTest::newRow("none") << 0 << QList<int>{};
        QTest::newRow("1") << 1 << QList<int>{0};
        QTest::newRow("2") << 2 << QList<int>{0, 1};
        QTest::newRow("3") << 3 << QList<int>{0, 1, 2};
        QTest::newRow("5") << 5 << QList<int>{0, 2, 4};
        QTest::newRow("7") << 7 << QList<int>{0, 3, 6};
        QTest::newRow("50") << 50 << QList<int>{0, 25, 49};
    }
    void dateLabelIndices() {
        QFETCH(int, count);
        QFETCH(QList<int>, indices);
        QCOMPARE(ChartGeometry::dateLabelIndices(count), indices);
    }

    // With five points on 400 pixels the step is 82, and the index is (x - 56) / 82, rounded and
    // kept within the list: 97 gives 41 / 82 = 0.5 and so 1, while 0 gives about -0.7 and is held
    // at 0. Fewer than two points, or no width left after the 72 pixels of margin, select nothing.
    void tapIndex_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("count");
        QTest::addColumn<std::optional<int>>("index");
        QTest::newRow("far left") << 0.0 << 400.0 << 5 << std::optional(0);
        QTest::newRow("far right") << 400.0 << 400.0 << 5 << std::optional(4);
        QTest::newRow("just before half a step") << 96.9 << 400.0 << 5 << std::optional(0);
        QTest::newRow("half a step rounds up") << 97.0 << 400.0 << 5 << std::optional(1);
        QTest::newRow("on a point") << 302.0 << 400.0 << 5 << std::optional(3);
        QTest::newRow("two: left of the middle") << 219.0 << 400.0 << 2 << std::optional(0);
        QTest::newRow("two: right of the middle") << 221.0 << 400.0 << 2 << std::optional(1);
        QTest::newRow("one point selects nothing") << 220.0 << 400.0 << 1 << std::optional<int>();
        QTest::newRow("no points") << 220.0 << 400.0 << 0 << std::optional<int>();
        QTest::newRow("width 72: no plot") << 60.0 << 72.0 << 5 << std::optional<int>();
        QTest::newRow("width 10") << 5.0 << 10.0 << 5 << std::optional<int>();
        QTest::newRow("width 73: one pixel of plot") << 57.0 << 73.0 << 2 << std::optional(1);
    }
    void tapIndex() {
        QFETCH(double, x);
        QFETCH(double, width);
        QFETCH(int, count);
        QFETCH(std::optional<int>, index);
        QCOMPARE(ChartGeometry::tapIndex(x, width, count), index);
    }

    void tooltipBox_data() {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QList<double>>("balances");
        QTest::addColumn<int>("index");
        QTest::addColumn<std::optional<QRectF>>("box");
        // These are the balances of plotGeometry, so index 2 is at (220, 107.5). The box is
        // centred on x and ends 10 above the point: left 220 - 50 = 170, top 107.5 - 10 - 36 =
        // 61.5.
        const QList<double> five{0, 100, 50, 200, -200};
        // Texts 84 wide: the box is 100 x 36.
        QTest::newRow("middle: above the point")
            << QSizeF(400, 300) << five << 2 << std::optional(QRectF(170, 61.5, 100, 36));
        // The point is at y 16, so a box above it would start at -30; it starts 10 below the point
        // instead, at 26.
        QTest::newRow("near the top: below the point")
            << QSizeF(400, 300) << five << 3 << std::optional(QRectF(252, 26, 100, 36));
        QTest::newRow("left edge: kept in the plot")
            << QSizeF(400, 300) << five << 0 << std::optional(QRectF(56, 92, 100, 36));
        QTest::newRow("right edge: kept in the plot")
            << QSizeF(400, 300) << five << 4 << std::optional(QRectF(284, 214, 100, 36));
        // 150 wide: the plot (56..134) is narrower than the box, so it stays inside the widget.
        QTest::newRow("no room in the plot")
            << QSizeF(150, 300) << QList<double>{1, 2} << 1 << std::optional(QRectF(50, 26, 100, 36));
        QTest::newRow("no room, centred point")
            << QSizeF(150, 300) << QList<double>{1} << 0 << std::optional(QRectF(45, 214, 100, 36));
        QTest::newRow("widget narrower than the box")
            << QSizeF(90, 300) << QList<double>{1, 2} << 0 << std::optional<QRectF>();
        // 80 high: flipped below the point it would end at 86; it is lifted to end at 80.
        QTest::newRow("low chart") << QSizeF(400, 80) << QList<double>{1} << 0
                                   << std::optional(QRectF(170, 44, 100, 36));
    }
    void tooltipBox() {
        QFETCH(QSizeF, size);
        QFETCH(QList<double>, balances);
        QFETCH(int, index);
        QFETCH(std::optional<QRectF>, box);
        QCOMPARE(ChartGeometry(size, balances).tooltipBox(index, 84), box);
    }

    // The margins take 72 pixels across and 56 down, and something must be left in both
    // directions, so 73 and 57 are the smallest sizes that pass.
    void hasPlot() {
        QVERIFY(!ChartGeometry(QSizeF(72, 300), {1}).hasPlot());
        QVERIFY(ChartGeometry(QSizeF(73, 300), {1}).hasPlot());
        QVERIFY(!ChartGeometry(QSizeF(400, 56), {1}).hasPlot());
        QVERIFY(ChartGeometry(QSizeF(400, 57), {1}).hasPlot());
    }
};

QTEST_GUILESS_MAIN(TestHistoryChart)
#include "tst_history_chart.moc"
