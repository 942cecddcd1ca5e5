#pragma once

#include "app/services/node_records.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// The history as a semicolon-separated file for spreadsheets: UTF-8 with a byte-order mark, LF
// line ends, a header and one line per record, newest first.
namespace history {

// "vrnt_history_20250305.csv"
QString csvFileName(const QDate& localDate);

// One field as written. A field with ";", a double quote, CR or LF is put in double quotes with
// its quotes doubled, so it can never split a row or shift its columns. A text from the node
// that a spreadsheet would run as a formula (beginning with "=", "+", "-", "@", a tab or CR) gets
// a leading apostrophe, which spreadsheets read as "this is text".
QString csvField(const QString& value, bool fromNode);

// The whole file: byte-order mark, header, all records newest first.
QByteArray csvBytes(const QList<Transaction>& records, const QString& address);

// Writes the file whole or not at all: the bytes go to a temporary file beside it that replaces
// the old file only once complete. Absent on success, else why it failed.
std::optional<QString> writeFileAtomically(const QString& path, const QByteArray& bytes);

struct ExportResult {
    QString path;  // the full path that was (or would have been) written
    QString error; // empty on success
    bool ok() const { return error.isEmpty(); }
};

// Writes the records to the file for the given day in the directory (the user's documents
// directory; empty when the platform has none).
ExportResult exportCsv(const QList<Transaction>& records, const QString& address, const QString& directory,
                       const QDate& localDate);

} // namespace history
