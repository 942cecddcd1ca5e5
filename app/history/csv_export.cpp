/*
 * Turns transaction records into the bytes of a spreadsheet file and puts them on disk. exportCsv
 * drives the rest: it derives the file name from the day, has csvBytes sort the records and pass
 * every value through csvField, then hands the bytes to writeFileAtomically. A failure travels
 * back as text in the result. The name depends on the day alone, so a second export to the same
 * directory on that day replaces the first.
 */
#include "app/history/csv_export.h"

#include "app/history/history_records.h"

#include <QSaveFile>

namespace history {

namespace {

const QByteArray kByteOrderMark("\xEF\xBB\xBF");

// Looks at the first character only: "=1+2" counts, "1=2" does not.
bool looksLikeFormula(const QString& value) {
    if (value.isEmpty())
        return false;
    switch (value.front().unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r':
        return true;
    default:
        return false;
    }
}

} // namespace

QString csvFileName(const QDate& localDate) {
    return QStringLiteral("vrnt_history_") + localDate.toString(QStringLiteral("yyyyMMdd")) +
           QStringLiteral(".csv");
}

// The apostrophe goes in before the quoting, so it ends up inside the quotes: =1;2 from the node
// becomes "'=1;2".
QString csvField(const QString& value, bool fromNode) {
    QString field = value;
    if (fromNode && looksLikeFormula(field))
        field.prepend(QLatin1Char('\''));
    if (field.contains(QLatin1Char(';')) || field.contains(QLatin1Char('"')) ||
        field.contains(QLatin1Char('\r')) || field.contains(QLatin1Char('\n'))) {
        // Inner quotes are doubled before the outer pair is added; the other way round the outer
        // pair would be doubled too.
        field.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        field = QLatin1Char('"') + field + QLatin1Char('"');
    }
    return field;
}

QByteArray csvBytes(const QList<Transaction>& records, const QString& address) {
    QString text = QStringLiteral("Дата;Тип;От;Кому;Сумма VRNT;Направление\n");
    for (const Transaction& record : sortedByTime(records, TimeOrder::NewestFirst)) {
        // Date and type are marked as node text because both fall back to the node's own words
        // when they are not recognised. The amount is not: an apostrophe before a negative number
        // would turn it into text.
        const QStringList fields{
            csvField(formatDate(record.timestamp), true),
            csvField(typeLabel(record.type), true),
            csvField(record.from, true),
            csvField(record.to, true),
            csvField(wholeAmount(record.amount), false),
            csvField(addsToBalance(record, address) ? QStringLiteral("Входящая")
                                                    : QStringLiteral("Исходящая"),
                     false),
        };
        text += fields.join(QLatin1Char(';')) + QLatin1Char('\n');
    }
    return kByteOrderMark + text.toUtf8();
}

std::optional<QString> writeFileAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // commit() in Qt 6.4 misses an error of the final flush (a full disk, a size limit) and puts
    // the cut-off file in place; flushing first makes such an error cancel the write.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        // Taken before cancelWriting(), which sets an error text of its own.
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

ExportResult exportCsv(const QList<Transaction>& records, const QString& address, const QString& directory,
                       const QDate& localDate) {
    ExportResult result;
    if (directory.isEmpty()) {
        result.error = QStringLiteral("папка документов не найдена");
        return result;
    }
    result.path = directory + QLatin1Char('/') + csvFileName(localDate);
    if (const auto error = writeFileAtomically(result.path, csvBytes(records, address)))
        result.error = *error;
    return result;
}

} // namespace history
