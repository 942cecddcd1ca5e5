// Record timestamps: parsing and the date shown in the list, the chart and the CSV file.
#include "fuzz/history_input.h"

#include "app/history/history_records.h"

#include <QRegularExpression>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString timestamp = fuzz::textOf(data, size);
    const std::optional<QDateTime> time = history::parseTimestamp(timestamp);
    const QString shown = history::formatDate(timestamp);
    if (!time) {
        FUZZ_CHECK(shown == timestamp);
        return 0;
    }
    FUZZ_CHECK(time->isValid());
    FUZZ_CHECK(time->timeSpec() == Qt::LocalTime);
    // Years of at most four digits in the texts that parse; the zone may move the date just past them.
    const int year = time->date().year();
    if (year < 1 || year > 9999)
        return 0;
    static const QRegularExpression form(QStringLiteral(R"(^\d{2}\.\d{2}\.[1-9]\d{0,3} \d{2}:\d{2}$)"));
    // Day, month, hour and minute in two digits, the year as it is, without leading zeros.
    FUZZ_CHECK(form.match(shown).hasMatch());
    // The local time written back in ISO form parses to the same instant.
    const std::optional<QDateTime> again = history::parseTimestamp(time->toString(Qt::ISODateWithMs));
    FUZZ_CHECK(again && again->toMSecsSinceEpoch() == time->toMSecsSinceEpoch());
    return 0;
}
