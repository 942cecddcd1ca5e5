// The CSV export: the exact bytes for a fixed record set (TZ=MSK-3, see history.cmake), the file
// name, replacing the same day's file, quoting and formula neutralising of node texts, and the
// atomic write.
#include "app/history/csv_export.h"
#include "app/services/node_answers.h"
#include "tests/common/history_dates.h"
#include "tests/common/history_records.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

using namespace Qt::Literals::StringLiterals;
using history_fixture::me;
using history_fixture::meUpper;
using history_fixture::other;
using history_fixture::record;

namespace {

// The records are out of time order, while fixedBytes lists them newest first with the unparsable
// bad-ts last. Amounts are rounded to whole numbers (2.5 to 3, 50.5 to 51) and the missing one
// becomes 0. The redeem record counts as incoming although me is its sender, because its type is
// not a transfer.
QList<Transaction> fixedRecords() {
    return {
        record(u"transfer"_s, other, me, 100, u"2025-03-05T06:07:00Z"_s),
        record(u"mint"_s, QString(), me, 2.5, u"2025-03-04T21:00:00Z"_s),
        record(u"transfer"_s, me, other, 1234.4, u"2025-03-06T10:00:00+03:00"_s),
        record(u"admin_mint"_s, QString(), me, 7, u"bad-ts"_s),
        record(u"transfer"_s, other, meUpper, 50.5, u"2025-03-01T00:00:00"_s),
        record(u"redeem"_s, me, QString(), QJsonValue::Undefined, u"2025-03-02T12:00:00Z"_s),
    };
}

// The file starts with the UTF-8 byte order mark, and each row ends in a bare line feed. Times are
// local, so 21:00Z on 4 March is written as midnight on 5 March.
const QByteArray fixedBytes =
    "\xEF\xBB\xBF"
    "Дата;Тип;От;Кому;Сумма VRNT;Направление\n"
    "06.03.2025 10:00;Перевод;T0123456789abcdef0123456789abcdef0;"
    "Tfedcba9876543210fedcba9876543210f;1234;Исходящая\n"
    "05.03.2025 09:07;Перевод;Tfedcba9876543210fedcba9876543210f;"
    "T0123456789abcdef0123456789abcdef0;100;Входящая\n"
    "05.03.2025 00:00;Пополнение (USDT);;T0123456789abcdef0123456789abcdef0;3;Входящая\n"
    "02.03.2025 15:00;redeem;T0123456789abcdef0123456789abcdef0;;0;Входящая\n"
    "01.03.2025 00:00;Перевод;Tfedcba9876543210fedcba9876543210f;"
    "T0123456789ABCDEF0123456789ABCDEF0;51;Исходящая\n"
    "bad-ts;Начисление;;T0123456789abcdef0123456789abcdef0;7;Входящая\n";

// Reads semicolon-separated text the way spreadsheets do: quoted fields may hold ";", quotes
// (doubled) and line breaks.
QList<QStringList> parseCsv(const QString& text) {
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // A doubled quote has to be tested before a single one, which would otherwise end the
            // field. In "say ""hi""" each pair adds one quote and the last quote closes the field.
            // The check of i + 1 keeps at() inside the text.
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"' && field.isEmpty()) {
            // A quote opens a quoted field only while the field is still empty; a later one is
            // kept as text.
            quoted = true;
        } else if (c == u';') {
            row.append(field);
            field.clear();
        } else if (c == u'\n') {
            row.append(field);
            // A row is stored only at its line feed, so text after the last one is not returned.
            // The row count in the test therefore also shows that the last row was ended.
            rows.append(row);
            row.clear();
            field.clear();
        } else {
            field += c;
        }
    }
    return rows;
}

// Hidden files are listed too, so a leftover temporary file with a leading dot would show up in
// the comparisons.
QStringList filesIn(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// A file that cannot be opened gives the same result as an empty one, so the tests compare with
// content that is not empty.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestHistoryCsv : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY2(history_fixture::inTestZone(), "run with TZ=MSK-3 (ctest sets it)"); }

    void fileName() {
        QCOMPARE(history::csvFileName(QDate(2025, 3, 5)), u"vrnt_history_20250305.csv"_s);
        QCOMPARE(history::csvFileName(QDate(2031, 12, 24)), u"vrnt_history_20311224.csv"_s);
    }

    void bytesOfFixedRecords() {
        const QByteArray bytes = history::csvBytes(fixedRecords(), me);
        QCOMPARE(bytes, fixedBytes);
        QVERIFY(!bytes.contains('\r'));
    }

    void onlyHeaderWithoutRecords() {
        QCOMPARE(history::csvBytes({}, me), QByteArray("\xEF\xBB\xBF"
                                                       "Дата;Тип;От;Кому;Сумма VRNT;Направление\n"));
    }

    // A node text that begins with =, +, -, @, a tab or a carriage return first gets an
    // apostrophe; the result is then quoted if it holds a separator, a quote or a line break. The
    // order shows in =1;2, where the apostrophe ends up inside the quotes. A tab alone does not
    // cause quoting.
    void field_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("fromNode");
        QTest::addColumn<QString>("written");
        QTest::newRow("address") << me << true << me;
        QTest::newRow("label") << u"Пополнение (USDT)"_s << true << u"Пополнение (USDT)"_s;
        QTest::newRow("empty") << QString() << true << QString();
        QTest::newRow("separator") << u"a;b"_s << true << u"\"a;b\""_s;
        QTest::newRow("quotes doubled") << u"say \"hi\""_s << true << u"\"say \"\"hi\"\"\""_s;
        QTest::newRow("line feed") << u"a\nb"_s << true << u"\"a\nb\""_s;
        QTest::newRow("carriage return inside") << u"a\rb"_s << true << u"\"a\rb\""_s;
        QTest::newRow("formula =") << u"=SUM(A1:A9)"_s << true << u"'=SUM(A1:A9)"_s;
        QTest::newRow("formula +") << u"+1"_s << true << u"'+1"_s;
        QTest::newRow("formula -") << u"-1+2"_s << true << u"'-1+2"_s;
        QTest::newRow("formula @") << u"@cmd"_s << true << u"'@cmd"_s;
        QTest::newRow("leading tab") << u"\t=1"_s << true << u"'\t=1"_s;
        QTest::newRow("leading carriage return") << u"\r=1"_s << true << u"\"'\r=1\""_s;
        QTest::newRow("formula with separator") << u"=1;2"_s << true << u"\"'=1;2\""_s;
        // Text the program made itself skips the apostrophe, which would turn the number into text
        // for a spreadsheet.
        QTest::newRow("own number keeps its sign") << u"-5"_s << false << u"-5"_s;
        QTest::newRow("equals sign later") << u"a=b"_s << true << u"a=b"_s;
    }
    void field() {
        QFETCH(QString, value);
        QFETCH(bool, fromNode);
        QFETCH(QString, written);
        QCOMPARE(history::csvField(value, fromNode), written);
    }

    // Hostile node texts in every text column: each row still reads back as its six fields.
    void hostileRecordsKeepTheirColumns() {
        // The first record has an unparsable time and so sorts behind the dated one: it is read
        // back as rows.at(2).
        const QList<Transaction> records{
            record(u"=HYPERLINK(\"http://x\";\"y\")"_s, u"a;b"_s, u"c\nd"_s, 5, u"=cmd|' /C calc'!A0"_s),
            record(u"transfer"_s, u"@x\r\ny"_s, me, 1, u"2025-03-05T06:07:00Z"_s),
        };
        const QByteArray bytes = history::csvBytes(records, me);
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        const QList<QStringList> rows = parseCsv(QString::fromUtf8(bytes.mid(3)));
        QCOMPARE(rows.size(), 3);
        // The preprocessor splits macro arguments at commas inside braces, hence the extra
        // parentheses. The apostrophe is part of the content and is still there after reading,
        // while the quoting is gone.
        QCOMPARE(rows.at(1), (QStringList{u"05.03.2025 09:07"_s, u"Перевод"_s, u"'@x\r\ny"_s, me, u"1"_s,
                                          u"Входящая"_s}));
        QCOMPARE(rows.at(2), (QStringList{u"'=cmd|' /C calc'!A0"_s, u"'=HYPERLINK(\"http://x\";\"y\")"_s,
                                          u"a;b"_s, u"c\nd"_s, u"5"_s, u"Входящая"_s}));
    }

    void exportWritesAndSameDayReplaces() {
        QTemporaryDir dir;
        const QDate day(2025, 3, 5);
        const history::ExportResult first = history::exportCsv(fixedRecords(), me, dir.path(), day);
        QVERIFY2(first.ok(), qPrintable(first.error));
        QCOMPARE(first.path, dir.path() + u"/vrnt_history_20250305.csv"_s);
        QCOMPARE(readAll(first.path), fixedBytes);

        // This content is shorter than the first export, so bytes left over from that one would be
        // noticed.
        const QList<Transaction> fewer{record(u"mint"_s, QString(), me, 1, u"2025-03-05T06:07:00Z"_s)};
        const history::ExportResult second = history::exportCsv(fewer, me, dir.path(), day);
        QVERIFY(second.ok());
        QCOMPARE(second.path, first.path);
        QCOMPARE(readAll(second.path), history::csvBytes(fewer, me));
        QCOMPARE(filesIn(dir.path()), QStringList{u"vrnt_history_20250305.csv"_s});
    }

    void exportFailures_data() {
        QTest::addColumn<QString>("directory"); // relative to a temporary directory; "-" for none
        QTest::newRow("no documents directory") << u"-"_s;
        QTest::newRow("missing directory") << u"missing"_s;
        QTest::newRow("a file in place of the directory") << u"file"_s;
    }
    void exportFailures() {
        QFETCH(QString, directory);
        QTemporaryDir base;
        // This file exists for each row, so the listing at the end must show it and nothing else.
        // In the third row it is also the path given as the directory.
        QFile blocker(base.filePath(u"file"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString path = directory == u"-"_s ? QString() : base.filePath(directory);
        const history::ExportResult result = history::exportCsv(fixedRecords(), me, path, QDate(2025, 3, 5));
        QVERIFY(!result.ok());
        QVERIFY(!result.error.isEmpty());
        QCOMPARE(filesIn(base.path()), QStringList{u"file"_s});
    }

    // A write that breaks off (here: the file size limit) leaves the previous file as it was and
    // no partial file behind.
    void failedWriteKeepsTheOldFile() {
#ifdef Q_OS_UNIX
        QTemporaryDir dir;
        const QString path = dir.filePath(history::csvFileName(QDate(2025, 3, 5)));
        // The function returns an error text or nothing, so the negation means success.
        QVERIFY(!history::writeFileAtomically(path, "old\n"));

        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Passing the size limit raises SIGXFSZ, which ends the process by default. Once the
        // signal is ignored, the write fails with an error instead, so this must come before the
        // limit is lowered.
        const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // Only the soft limit changes, so the process may raise it again. The 4 bytes of the old
        // file fit into 16, the export does not.
        small.rlim_cur = 16;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        // The result is kept and checked later: a failing QVERIFY returns at once, which would
        // leave the limit and the signal setting in place for the tests that follow.
        const std::optional<QString> error =
            history::writeFileAtomically(path, history::csvBytes(fixedRecords(), me));
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, savedHandler);

        QVERIFY(error);
        QCOMPARE(readAll(path), QByteArray("old\n"));
        QCOMPARE(filesIn(dir.path()), QStringList{history::csvFileName(QDate(2025, 3, 5))});
#else
        QSKIP("needs a file size limit");
#endif
    }
};

QTEST_GUILESS_MAIN(TestHistoryCsv)
#include "tst_history_csv.moc"
