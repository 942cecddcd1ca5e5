// The history list's logic: reading records, display forms, the filter chips, the search and the
// time order that the chart and the export share. Runs with TZ=MSK-3 (see history.cmake).
#include "app/history/history_filter.h"
#include "app/history/history_model.h"
#include "app/history/history_records.h"
#include "app/services/node_answers.h"
#include "tests/common/history_dates.h"
#include "tests/common/history_records.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using history::Filter;
using history_fixture::me;
using history_fixture::meUpper;
using history_fixture::other;
using history_fixture::record;

// Test data columns and QFETCH store values by meta type, so filter_data and counterpart_data need
// Transaction to have one. The macro has to stand at global scope, outside the unnamed namespace
// below.
Q_DECLARE_METATYPE(Transaction)

namespace {

// The set the search cases run over. Dates are in November so that ".0" can only come from the
// amount text (a month below 10 would put ".0" into every formatted date).
QList<Transaction> searchSet() {
    // The tests name these records by position, 0 to 5, so inserting or moving one changes the
    // expected lists. Records 4 and 5 both end up with amount 0, one because the amount is missing
    // and one because it is text. Record 1 is on the 14th in UTC but on the 15th in local time,
    // which the search by day depends on.
    return {
        record(u"transfer"_s, other, me, 100, u"2025-11-15T06:07:00Z"_s),          // 15.11.2025 09:07
        record(u"transfer"_s, me, other, 1100.4, u"2025-11-14T22:30:00Z"_s),       // 15.11.2025 01:30
        record(u"mint"_s, QString(), me, 2.5, u"2025-11-14T20:59:00Z"_s),          // 14.11.2025 23:59
        record(u"admin_mint"_s, QString(), me, 7, u"2025-11-16T00:00:00+03:00"_s), // 16.11.2025 00:00
        record(u"Custom_Type"_s, u"Tabc"_s, me, QJsonValue::Undefined, u"not a date"_s),
        record(u"transfer"_s, other, me, u"12"_s, u"2025-11-20T12:00:00"_s), // amount is text: 0
    };
}

// Positions are looked up by equality and indexOf returns the first match, so the records in all
// must differ from one another. The order of shown is kept, which lets the callers check order as
// well as content. A record that is not in all gives -1.
QList<int> indexesOf(const QList<Transaction>& shown, const QList<Transaction>& all) {
    QList<int> indexes;
    for (const Transaction& r : shown)
        indexes.append(static_cast<int>(all.indexOf(r)));
    return indexes;
}

} // namespace

class TestHistoryFilter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY2(history_fixture::inTestZone(), "run with TZ=MSK-3 (ctest sets it)"); }

    void recordFields() {
        const Transaction full = record(u"mint"_s, u"a"_s, u"b"_s, 7, u"t"_s);
        QCOMPARE(full.type, u"mint"_s);
        QCOMPARE(full.from, u"a"_s);
        QCOMPARE(full.to, u"b"_s);
        QCOMPARE(full.timestamp, u"t"_s);
        QCOMPARE(full.amount, 7.0);

        // An empty object stands for an answer without any of the keys: texts come out empty and
        // the amount is 0, with no error reported.
        const Transaction empty = nodeAnswers::transactionOf(QJsonObject());
        QCOMPARE(empty.type, QString());
        QCOMPARE(empty.from, QString());
        QCOMPARE(empty.to, QString());
        QCOMPARE(empty.timestamp, QString());
        QCOMPARE(empty.amount, 0.0);

        // Values of the wrong type read like missing ones.
        const Transaction odd = nodeAnswers::transactionOf(
            QJsonObject{{u"type"_s, 5}, {u"to"_s, QJsonArray{}}, {u"amount"_s, u"100"_s}});
        QCOMPARE(odd.type, QString());
        QCOMPARE(odd.to, QString());
        QCOMPARE(odd.amount, 0.0);
        // Only a JSON number counts as an amount. Null and true both read as 0, so a boolean is
        // not turned into 1.
        const auto amountOf = [](const QJsonValue& amount) {
            return nodeAnswers::transactionOf(QJsonObject{{u"amount"_s, amount}}).amount;
        };
        QCOMPARE(amountOf(QJsonValue::Null), 0.0);
        QCOMPARE(amountOf(true), 0.0);
        QCOMPARE(amountOf(2.5), 2.5);
    }

    // The colour and icon beside each label are the record card's (tst_history_cards).
    void typeLabel_data() {
        // Three types have a label of their own, matched in exact letter case. Any other text is
        // shown as the node sent it, so Transfer stays Transfer and a missing type gives an empty
        // label.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("label");
        QTest::newRow("mint") << u"mint"_s << u"Пополнение (USDT)"_s;
        QTest::newRow("admin_mint") << u"admin_mint"_s << u"Начисление"_s;
        QTest::newRow("transfer") << u"transfer"_s << u"Перевод"_s;
        QTest::newRow("other") << u"redeem"_s << u"redeem"_s;
        QTest::newRow("letter case matters") << u"Transfer"_s << u"Transfer"_s;
        QTest::newRow("missing") << QString() << QString();
    }
    void typeLabel() {
        QFETCH(QString, type);
        QFETCH(QString, label);
        QCOMPARE(history::typeLabel(type), label);
    }

    // Halves are rounded away from zero, so 2.5 gives 3 and -2.5 gives -3; rounding to the even
    // neighbour would give 2 and -2. The result has no digit grouping and no exponent, even for
    // 1e15.
    void wholeAmount_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("half up") << 12.5 << u"13"_s;
        QTest::newRow("whole") << 7.0 << u"7"_s;
        QTest::newRow("down, no grouping") << 1234.4 << u"1234"_s;
        QTest::newRow("2.5") << 2.5 << u"3"_s;
        QTest::newRow("half away from zero") << -2.5 << u"-3"_s;
        QTest::newRow("below a half") << 0.49 << u"0"_s;
        // Rounding -0.4 yields a floating-point negative zero, which would print as -0 if it were
        // formatted directly.
        QTest::newRow("no negative zero") << -0.4 << u"0"_s;
        QTest::newRow("large") << 1e15 << u"1000000000000000"_s;
    }
    void wholeAmount() {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(history::wholeAmount(amount), text);
    }

    // A timestamp without an offset is taken as local time; one with Z or an offset is converted
    // to local time. Text that is not a valid date comes back unchanged, so the reader still sees
    // what the node sent.
    void formatDate_data() {
        QTest::addColumn<QString>("timestamp");
        QTest::addColumn<QString>("shown");
        QTest::newRow("local, no offset") << u"2025-03-05T09:07:00"_s << u"05.03.2025 09:07"_s;
        QTest::newRow("UTC to local") << u"2025-03-05T06:07:00Z"_s << u"05.03.2025 09:07"_s;
        // 23:30 at -05:00 is 04:30 UTC on the next day, and three hours more give 07:30 on the
        // 5th.
        QTest::newRow("offset to local") << u"2025-03-04T23:30:00-05:00"_s << u"05.03.2025 07:30"_s;
        QTest::newRow("same offset") << u"2025-03-05T09:07:00+03:00"_s << u"05.03.2025 09:07"_s;
        // Seconds and fractions are cut off, not rounded: 59.123456 seconds do not move 09:07 on
        // to 09:08.
        QTest::newRow("microseconds") << u"2025-03-05T06:07:59.123456Z"_s << u"05.03.2025 09:07"_s;
        QTest::newRow("space separator") << u"2025-11-20 18:05:00"_s << u"20.11.2025 18:05"_s;
        QTest::newRow("day changes locally") << u"2025-12-31T22:00:00Z"_s << u"01.01.2026 01:00"_s;
        QTest::newRow("year without leading zeros") << u"0999-01-02T03:04:00"_s << u"02.01.999 03:04"_s;
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("unparsable") << u"yesterday"_s << u"yesterday"_s;
        QTest::newRow("month 13") << u"2025-13-01T00:00:00Z"_s << u"2025-13-01T00:00:00Z"_s;
        // Qt's own reader would take these; they are not ISO 8601 and stay as sent.
        QTest::newRow("slashes") << u"2025/03/05T09:07:00"_s << u"2025/03/05T09:07:00"_s;
        QTest::newRow("dots") << u"2025.03.05T09:07:00"_s << u"2025.03.05T09:07:00"_s;
        QTest::newRow("trailing text")
            << u"2025-03-05T09:07:00Z<b>x</b>"_s << u"2025-03-05T09:07:00Z<b>x</b>"_s;
    }
    void formatDate() {
        QFETCH(QString, timestamp);
        QFETCH(QString, shown);
        QCOMPARE(history::formatDate(timestamp), shown);
    }

    // In each row exactly one of Incoming and Outgoing passes. A transfer is outgoing when its
    // recipient is not the given address; the other types count as incoming, whoever sends or
    // receives them. Mint passes both mint and admin_mint, so those records appear under two chips
    // besides All.
    void filter_data() {
        QTest::addColumn<Transaction>("rec");
        QTest::addColumn<QString>("address");
        // all, incoming, outgoing, mint
        QTest::addColumn<QList<bool>>("passes");
        const auto row = [](const char* name, const Transaction& r, const QString& address,
                            QList<bool> passes) { QTest::newRow(name) << r << address << passes; };
        row("mint to someone else", record(u"mint"_s, QString(), other, 5, {}), me,
            {true, true, false, true});
        row("admin_mint", record(u"admin_mint"_s, QString(), me, 5, {}), me, {true, true, false, true});
        row("incoming transfer", record(u"transfer"_s, other, me, 5, {}), me, {true, true, false, false});
        row("outgoing transfer", record(u"transfer"_s, me, other, 5, {}), me, {true, false, true, false});
        // The chip compares addresses without regard to letter case. The balance does not: the
        // counterpart test treats the same kind of record as outgoing.
        row("to the address in other letter case", record(u"transfer"_s, other, meUpper, 5, {}), me,
            {true, true, false, false});
        row("unknown type", record(u"redeem"_s, me, other, 5, {}), me, {true, true, false, false});
        row("transfer without to",
            nodeAnswers::transactionOf(QJsonObject{{u"type"_s, u"transfer"_s}, {u"from"_s, me}}), me,
            {true, false, true, false});
        // The missing recipient and the missing address are both empty and therefore equal, which
        // makes the transfer incoming.
        row("no address, no to", nodeAnswers::transactionOf(QJsonObject{{u"type"_s, u"transfer"_s}}),
            QString(), {true, true, false, false});
    }
    void filter() {
        QFETCH(Transaction, rec);
        QFETCH(QString, address);
        QFETCH(QList<bool>, passes);
        // This order must match the four flags of each row in filter_data, because the loop pairs
        // them by index.
        const Filter filters[] = {Filter::All, Filter::Incoming, Filter::Outgoing, Filter::Mint};
        for (int i = 0; i < 4; ++i)
            QVERIFY2(history::passesFilter(rec, filters[i], address) == passes.at(i),
                     qPrintable(u"filter "_s + history::filterValue(filters[i])));
    }

    // The lists hold positions in searchSet. The text is trimmed and compared in lower case,
    // Cyrillic included, and it may match any part of the type, its label, the addresses, the
    // amount or the date.
    void search_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("found");
        QTest::newRow("empty") << QString() << QList<int>{0, 1, 2, 3, 4, 5};
        QTest::newRow("spaces only") << u"   "_s << QList<int>{0, 1, 2, 3, 4, 5};
        QTest::newRow("whole amounts 100 and 1100") << u"100"_s << QList<int>{0, 1};
        QTest::newRow("trimmed") << u"  100 \t"_s << QList<int>{0, 1};
        // Amounts are searched with at least one decimal: 100.0, 7.0 and twice 0.0 contain .0,
        // while 1100.4 and 2.5 do not.
        QTest::newRow(".0 of whole amounts") << u".0"_s << QList<int>{0, 3, 4, 5};
        // The search uses the exact amount, although the card shows the rounded 1100.
        QTest::newRow("amount text") << u"1100.4"_s << QList<int>{1};
        QTest::newRow("label") << u"перевод"_s << QList<int>{0, 1, 5};
        QTest::newRow("label, upper case") << u"ПЕРЕВОД"_s << QList<int>{0, 1, 5};
        QTest::newRow("label, mixed case") << u"пЕрЕвОд"_s << QList<int>{0, 1, 5};
        QTest::newRow("label with brackets") << u"(usdt)"_s << QList<int>{2};
        QTest::newRow("type") << u"admin"_s << QList<int>{3};
        QTest::newRow("unknown type, lower-cased") << u"custom_t"_s << QList<int>{4};
        QTest::newRow("local day") << u"15.11.2025"_s << QList<int>{0, 1};
        QTest::newRow("local day before") << u"14.11.2025"_s << QList<int>{2};
        // Record 5 was sent with 12:00:00, which contains 00:00, yet only record 3 is found. A
        // timestamp that can be read is searched in its displayed form, here 20.11.2025 12:00, and
        // not as sent.
        QTest::newRow("local time") << u"00:00"_s << QList<int>{3};
        QTest::newRow("raw timestamp") << u"not a"_s << QList<int>{4};
        QTest::newRow("address, any case") << u"FEDCBA98"_s << QList<int>{0, 1, 5};
        QTest::newRow("short from") << u"tabc"_s << QList<int>{4};
        QTest::newRow("nothing") << u"zzz"_s << QList<int>{};
    }
    void search() {
        QFETCH(QString, text);
        QFETCH(QList<int>, found);
        const QList<Transaction> all = searchSet();
        QCOMPARE(indexesOf(history::applyFilter(all, Filter::All, text, me), all), found);
    }

    // A record must pass both the chip and the search. The search for the transfer label alone
    // finds 0, 1 and 5, and the Outgoing chip leaves 1 of them. With an empty search, Incoming
    // leaves out just that record 1.
    void filterAndSearchTogether() {
        const QList<Transaction> all = searchSet();
        QCOMPARE(indexesOf(history::applyFilter(all, Filter::Outgoing, u"перевод"_s, me), all),
                 QList<int>{1});
        QCOMPARE(indexesOf(history::applyFilter(all, Filter::Mint, u"2.5"_s, me), all), QList<int>{2});
        QCOMPARE(indexesOf(history::applyFilter(all, Filter::Incoming, QString(), me), all),
                 (QList<int>{0, 2, 3, 4, 5}));
    }

    // Each row states the line and the sign together, since the two must agree: a sender line goes
    // with an amount that is added, a recipient line with one that is taken off. For a mint the
    // sender is shown in full, and it adds to the balance even when the recipient is another
    // address.
    void counterpart_data() {
        QTest::addColumn<Transaction>("rec");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("adds");
        QTest::newRow("mint: from in full")
            << record(u"mint"_s, other, me, 1, {}) << (u"От: "_s + other) << true;
        QTest::newRow("mint without from") << record(u"mint"_s, QString(), other, 1, {}) << u"От: "_s << true;
        QTest::newRow("incoming transfer")
            << record(u"transfer"_s, other, me, 1, {}) << u"От: Tfedcb...43210f"_s << true;
        QTest::newRow("outgoing transfer")
            << record(u"transfer"_s, me, other, 1, {}) << u"Кому: Tfedcb...43210f"_s << false;
        // Here the address must match in exact letter case, so this transfer is subtracted
        // although the Incoming chip would show it.
        QTest::newRow("letter case differs: outgoing")
            << record(u"transfer"_s, other, meUpper, 1, {}) << u"Кому: T01234...BCDEF0"_s << false;
        QTest::newRow("11 characters in full")
            << record(u"transfer"_s, u"T1234567890"_s, me, 1, {}) << u"От: T1234567890"_s << true;
        // From 12 characters on, an address becomes its first six, three dots and its last six. At
        // 12 nothing is hidden and the text even grows to 15 characters; the rule goes by length
        // alone.
        QTest::newRow("12 characters shortened")
            << record(u"transfer"_s, me, u"T12345678901"_s, 1, {}) << u"Кому: T12345...678901"_s << false;
    }
    void counterpart() {
        QFETCH(Transaction, rec);
        QFETCH(QString, line);
        QFETCH(bool, adds);
        QCOMPARE(history::counterpartLine(rec, me), line);
        QCOMPARE(history::addsToBalance(rec, me), adds);
    }

    // The model the list and the chart read: its rows are the records that pass the chip and the
    // search, each with the texts of its card; a change that leaves the same rows resets nothing.
    void modelRowsFollowFilterAndSearch() {
        history::HistoryModel model(me);
        // The spy is connected before the first change, so the counts below are totals since the
        // model was made: each expected step up by one is a reset, and an unchanged number means
        // the views were left alone.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QCOMPARE(model.rowCount(), 0);

        const QList<Transaction> all = searchSet();
        model.setRecords(all);
        QCOMPARE(resets.size(), 1);
        QCOMPARE(model.rowCount(), 6);
        QCOMPARE(model.allRecords(), all);
        // The chart takes its points from the full record list, not from the rows that pass the
        // chip and the search.
        QCOMPARE(model.chartPoints(), history::buildChartPoints(all, me));

        model.setFilter(Filter::Outgoing);
        QCOMPARE(resets.size(), 2);
        QCOMPARE(indexesOf(model.shownRecords(), all), QList<int>{1});
        const QModelIndex first = model.index(0);
        QCOMPARE(model.data(first).toString(), u"Перевод"_s);
        QCOMPARE(model.data(first, history::HistoryModel::CounterpartRole).toString(),
                 u"Кому: Tfedcb...43210f"_s);
        QCOMPARE(model.data(first, history::HistoryModel::DateRole).toString(), u"15.11.2025 01:30"_s);
        // The sign comes from the direction and the digits from the rounded amount: 1100.4 sent
        // away gives -1100.
        QCOMPARE(model.data(first, history::HistoryModel::AmountRole).toString(), u"-1100 VRNT"_s);
        QCOMPARE(model.data(first, history::HistoryModel::AddsToBalanceRole).toBool(), false);
        // One row is shown, so row 1 lies past the end; data() must answer with an invalid value
        // there.
        QVERIFY(!model.data(model.index(1)).isValid());

        model.setSearchText(u"  ПЕРЕВОД "_s); // the same single row
        QCOMPARE(resets.size(), 2);
        QCOMPARE(model.rowCount(), 1);
        // The search text is still in force, so removing the chip shows the three transfers and
        // not all six records.
        model.setFilter(Filter::All);
        QCOMPARE(resets.size(), 3);
        QCOMPARE(indexesOf(model.shownRecords(), all), (QList<int>{0, 1, 5}));

        // New records keep the chip and the search; the chart follows all of them.
        const QList<Transaction> fewer = all.mid(0, 2);
        // Both remaining records are transfers and match the kept search. The rows go from 0, 1, 5
        // to 0, 1, which is a real change and resets the model once; setting the same list again
        // below does not.
        model.setRecords(fewer);
        QCOMPARE(resets.size(), 4);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.searchText(), u"  ПЕРЕВОД "_s);
        QCOMPARE(model.chartPoints(), history::buildChartPoints(fewer, me));
        model.setRecords(fewer);
        QCOMPARE(resets.size(), 4);
    }

    // Undated records cannot be compared with dated ones; they must still land in a defined place.
    void sortWithUnparsableTimestamps() {
        const auto tagged = [](int id, const QJsonValue& timestamp) {
            // "from" carries the record's tag.
            QJsonObject r{{u"from"_s, QString::number(id)}, {u"amount"_s, 1}};
            // Undefined stands for a record without the timestamp key, which differs from a key
            // holding a value of the wrong type, as in record 6.
            if (!timestamp.isUndefined())
                r.insert(u"timestamp"_s, timestamp);
            return nodeAnswers::transactionOf(r);
        };
        // Records 1, 3 and 6 have no usable time. Records 2 and 5 are the same instant written
        // with different offsets, so their order shows whether ties keep the input order.
        const QList<Transaction> records{
            tagged(0, u"2025-03-07T10:00:00Z"_s),
            tagged(1, u"garbage"_s),
            tagged(2, u"2025-03-05T10:00:00Z"_s),
            tagged(3, QJsonValue::Undefined),
            tagged(4, u"2025-03-06T13:00:00+03:00"_s), // 10:00Z, between 2 and 0
            tagged(5, u"2025-03-05T13:00:00+03:00"_s), // the same instant as 2
            tagged(6, 42),                             // not a text
        };
        const auto ids = [](const QList<Transaction>& list) {
            QList<int> out;
            for (const Transaction& r : list)
                out.append(r.from.toInt());
            return out;
        };
        // Undated records come before the dated ones here. The chart relies on this: their amounts
        // are already in the balance when the first point is made.
        QCOMPARE(ids(history::sortedByTime(records, history::TimeOrder::OldestFirst)),
                 (QList<int>{1, 3, 6, 2, 5, 4, 0}));
        // Newest first is not the other list reversed: 2 still precedes 5, and the undated 1, 3, 6
        // keep their input order, now at the end. Reversing the first result would give 5, 2 and
        // 6, 3, 1.
        QCOMPARE(ids(history::sortedByTime(records, history::TimeOrder::NewestFirst)),
                 (QList<int>{0, 4, 2, 5, 1, 3, 6}));
        QCOMPARE(history::sortedByTime({}, history::TimeOrder::NewestFirst), QList<Transaction>{});
    }
};

QTEST_GUILESS_MAIN(TestHistoryFilter)
#include "tst_history_filter.moc"
