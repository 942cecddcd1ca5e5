// The CSV export over any records: every row a spreadsheet reads back has exactly six fields, one
// row per record, and the node's texts come back as they were (formula-like ones behind an
// apostrophe).
#include "fuzz/history_input.h"

#include "app/history/csv_export.h"
#include "app/history/history_records.h"

namespace {

// A reader of the file as spreadsheets read it: ";" between fields, "\n" between rows, a field in
// double quotes may hold both and doubles its quotes. Absent when the text is not well-formed.
std::optional<QList<QStringList>> readCsv(const QString& text) {
    QList<QStringList> rows;
    QStringList row;
    QString field;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        if (text.at(i) == QLatin1Char('"')) {
            if (!field.isEmpty())
                return std::nullopt; // a quote inside an unquoted field
            ++i;
            for (;;) {
                if (i >= n)
                    return std::nullopt; // unterminated
                if (text.at(i) == QLatin1Char('"')) {
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                        field += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text.at(i++);
            }
            if (i < n && text.at(i) != QLatin1Char(';') && text.at(i) != QLatin1Char('\n'))
                return std::nullopt; // text after the closing quote
            continue;
        }
        const QChar c = text.at(i++);
        if (c == QLatin1Char(';')) {
            row.append(field);
            field.clear();
        } else if (c == QLatin1Char('\n')) {
            row.append(field);
            field.clear();
            rows.append(row);
            row.clear();
        } else {
            if (c == QLatin1Char('\r'))
                return std::nullopt; // a bare CR ends a row for some readers
            field += c;
        }
    }
    if (!row.isEmpty() || !field.isEmpty())
        return std::nullopt; // the file ends with a line end
    return rows;
}

QString asWritten(const QString& nodeText) {
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    if (!nodeText.isEmpty() && formulaStarts.contains(nodeText.front()))
        return QLatin1Char('\'') + nodeText;
    return nodeText;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QStringList lines = fuzz::textOf(data, size).split(QLatin1Char('\n'));
    const QString address = lines.value(0);
    const QList<Transaction> records = fuzz::recordsOf(lines.mid(1).join(QLatin1Char('\n')));

    const QByteArray bytes = history::csvBytes(records, address);
    FUZZ_CHECK(bytes.startsWith("\xEF\xBB\xBF"));
    const QString text = QString::fromUtf8(bytes.mid(3));
    const std::optional<QList<QStringList>> rows = readCsv(text);
    FUZZ_CHECK(rows.has_value());
    FUZZ_CHECK(rows->size() == records.size() + 1);
    for (const QStringList& row : *rows)
        FUZZ_CHECK(row.size() == 6);

    const QList<Transaction> newestFirst = history::sortedByTime(records, history::TimeOrder::NewestFirst);
    for (qsizetype i = 0; i < newestFirst.size(); ++i) {
        const Transaction& record = newestFirst.at(i);
        const QStringList& row = rows->at(i + 1);
        FUZZ_CHECK(row.at(0) == asWritten(history::formatDate(record.timestamp)));
        FUZZ_CHECK(row.at(1) == asWritten(history::typeLabel(record.type)));
        FUZZ_CHECK(row.at(2) == asWritten(record.from));
        FUZZ_CHECK(row.at(3) == asWritten(record.to));
        FUZZ_CHECK(row.at(4) == history::wholeAmount(record.amount));
    }
    return 0;
}
