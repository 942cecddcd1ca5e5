// The history model with a long history, whose rows and balance points are worked out on the thread
// pool: whatever order the changes come in and whenever their work comes back, the model settles
// once, on the latest records, chip and search, never on an earlier change's answer; a model gone
// before its work is back takes no harm. Runs with TZ=MSK-3 (see history.cmake).
#include "app/history/history_filter.h"
#include "app/history/history_model.h"
#include "app/platform/work_pool.h"
#include "app/services/node_answers.h"
#include "tests/common/history_dates.h"
#include "tests/common/history_records.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using history::Filter;
using history::HistoryModel;
using history_fixture::me;
using history_fixture::other;

namespace {

// Long enough to be worked out aside: transfers both ways and purchases, minutes apart, with a
// `salt` in every amount so that two histories differ in every row.
QList<Transaction> longHistory(int salt) {
    QList<Transaction> records;
    const qsizetype count = HistoryModel::kInlineRecords * 3;
    const QDateTime start(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC);
    for (qsizetype i = 0; i < count; ++i) {
        const int kind = int(i % 3);
        QJsonObject r{{u"type"_s, kind == 2 ? u"mint"_s : u"transfer"_s},
                      {u"from"_s, kind == 0 ? other : me},
                      {u"to"_s, kind == 1 ? other : me},
                      {u"amount"_s, double(salt * 10000 + i)},
                      {u"timestamp"_s, start.addSecs(-60 * i).toString(Qt::ISODate)}};
        records.append(nodeAnswers::transactionOf(r));
    }
    return records;
}

// Lets every task on the pool finish and every answer it posted be delivered.
void drain() {
    WorkPool::waitIdle();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace

class TestHistoryModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY2(history_fixture::inTestZone(), "run with TZ=MSK-3 (ctest sets it)"); }

    // Each step: "records A", "records B", "filter outgoing", "filter mint", "filter all",
    // "search TEXT". All steps are taken in a row, before any work can come back.
    void settlesOnTheLatestChange_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("records");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("search");
        const int all = int(Filter::All);
        const int outgoing = int(Filter::Outgoing);
        QTest::newRow("records") << QStringList{u"records A"_s} << u"A"_s << all << QString();
        QTest::newRow("newer records")
            << QStringList{u"records A"_s, u"records B"_s} << u"B"_s << all << QString();
        QTest::newRow("chip while records are worked")
            << QStringList{u"records A"_s, u"filter outgoing"_s} << u"A"_s << outgoing << QString();
        QTest::newRow("chip, then newer records")
            << QStringList{u"records A"_s, u"filter outgoing"_s, u"records B"_s} << u"B"_s << outgoing
            << QString();
        QTest::newRow("chips back and forth")
            << QStringList{u"records A"_s, u"filter outgoing"_s, u"filter mint"_s, u"filter all"_s} << u"A"_s
            << all << QString();
        QTest::newRow("search while records are worked")
            << QStringList{u"records A"_s, u"search 10012"_s} << u"A"_s << all << u"10012"_s;
        QTest::newRow("search typed on, then chip")
            << QStringList{u"records B"_s, u"search 2000"_s, u"search 20001"_s, u"filter outgoing"_s}
            << u"B"_s << outgoing << u"20001"_s;
    }

    void settlesOnTheLatestChange() {
        QFETCH(QStringList, steps);
        QFETCH(QString, records);
        QFETCH(int, filter);
        QFETCH(QString, search);
        const QList<Transaction> a = longHistory(1);
        const QList<Transaction> b = longHistory(2);

        HistoryModel model(me);
        QSignalSpy settled(&model, &HistoryModel::settled);
        for (const QString& step : steps) {
            if (step == u"records A"_s)
                model.setRecords(a);
            else if (step == u"records B"_s)
                model.setRecords(b);
            else if (step == u"filter outgoing"_s)
                model.setFilter(Filter::Outgoing);
            else if (step == u"filter mint"_s)
                model.setFilter(Filter::Mint);
            else if (step == u"filter all"_s)
                model.setFilter(Filter::All);
            else if (step.startsWith(u"search "_s))
                model.setSearchText(step.mid(7));
            else
                QFAIL(qPrintable(step));
            QVERIFY(model.isBusy());
        }
        QCOMPARE(model.rowCount(), 0); // nothing shown before the work is back
        QCOMPARE(settled.size(), 0);

        QVERIFY(settled.wait(10000));
        drain(); // the answers of the earlier changes, too
        QCOMPARE(settled.size(), 1);
        QVERIFY(!model.isBusy());
        const QList<Transaction>& expected = records == u"A"_s ? a : b;
        QCOMPARE(model.allRecords(), expected);
        QCOMPARE(model.shownRecords(), history::applyFilter(expected, Filter(filter), search, me));
        QVERIFY(model.rowCount() > 0);
        QCOMPARE(model.chartPoints(), history::buildChartPoints(expected, me));
    }

    // Rows and points of the records before stay on view until the new ones are worked out.
    void keepsEarlierRowsUntilSettled() {
        const QList<Transaction> a = longHistory(1);
        HistoryModel model(me);
        QSignalSpy settled(&model, &HistoryModel::settled);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        model.setRecords(a);
        QVERIFY(settled.wait(10000));
        QCOMPARE(resets.size(), 1);
        const QList<history::BalancePoint> points = model.chartPoints();

        model.setFilter(Filter::Mint);
        QVERIFY(model.isBusy());
        QCOMPARE(model.shownRecords(), a);
        QCOMPARE(model.chartPoints(), points);
        QVERIFY(settled.wait(10000));
        QCOMPARE(resets.size(), 2);
        QCOMPARE(model.shownRecords(), history::applyFilter(a, Filter::Mint, QString(), me));
        QCOMPARE(model.chartPoints(), points); // a chip changes no point

        // The same rows again: settled, but no reset (no cards rebuilt).
        model.setSearchText(u" "_s);
        QVERIFY(settled.wait(10000));
        QCOMPARE(resets.size(), 2);
    }

    void destroyedWhileWorking() {
        auto* model = new HistoryModel(me);
        model->setRecords(longHistory(1));
        model->setFilter(Filter::Outgoing);
        QVERIFY(model->isBusy());
        delete model;
        drain();
    }
};

QTEST_GUILESS_MAIN(TestHistoryModel)
#include "tst_history_model.moc"
