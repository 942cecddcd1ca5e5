#pragma once

#include "fuzz/fuzz_support.h"

#include "app/services/node_answers.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdlib>
#include <ctime>

// History records made from fuzz input: one record per line, its fields separated by tabs in the
// order timestamp, type, from, to, amount. A missing field is a missing member; an amount that is
// not a finite number is kept as text, as a node might send it. Each is read as the service reads a
// node's record.
namespace fuzz {

inline Transaction recordOf(const QString& line) {
    static const char* const keys[] = {"timestamp", "type", "from", "to", "amount"};
    const QStringList fields = line.split(QLatin1Char('\t'));
    QJsonObject record;
    for (qsizetype i = 0; i < fields.size() && i < 5; ++i) {
        const QString key = QString::fromLatin1(keys[i]);
        bool number = false;
        const double amount = fields.at(i).toDouble(&number);
        // A JSON number is always finite; "inf" and "nan" stay texts.
        if (i == 4 && number && std::isfinite(amount))
            record.insert(key, amount);
        else
            record.insert(key, fields.at(i));
    }
    return nodeAnswers::transactionOf(record);
}

inline QList<Transaction> recordsOf(const QString& text) {
    QList<Transaction> records;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines)
        records.append(recordOf(line));
    return records;
}

// The history compares local dates: the tests' fixed zone, UTC+3 without daylight saving.
inline void useTestTimeZone() {
    setenv("TZ", "MSK-3", 1);
    tzset();
}

} // namespace fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::useTestTimeZone();
    return 0;
}
