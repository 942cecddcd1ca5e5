// The history's time order: a strict weak order over any records, so sorting is stable under
// repetition and a permutation of its input.
#include "fuzz/history_input.h"

#include "app/history/history_records.h"

#include <algorithm>

namespace {

QStringList timestampsOf(const QList<Transaction>& records) {
    QStringList stamps;
    for (const Transaction& record : records)
        stamps.append(record.timestamp);
    return stamps;
}

void checkOrder(const QList<Transaction>& records, history::TimeOrder order) {
    const QList<Transaction> sorted = history::sortedByTime(records, order);
    FUZZ_CHECK(sorted.size() == records.size());
    // Sorting again changes nothing.
    FUZZ_CHECK(history::sortedByTime(sorted, order) == sorted);
    // The same records in reverse give the same instants in the same places.
    QList<Transaction> reversed = records;
    std::reverse(reversed.begin(), reversed.end());
    const QList<Transaction> fromReversed = history::sortedByTime(reversed, order);
    const bool newestFirst = order == history::TimeOrder::NewestFirst;
    qint64 previous = 0;
    bool seenDated = false;
    bool seenUndated = false;
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        const auto time = history::parseTimestamp(sorted.at(i).timestamp);
        const auto other = history::parseTimestamp(fromReversed.at(i).timestamp);
        FUZZ_CHECK(time.has_value() == other.has_value());
        if (!time) {
            // Undated records sit together on the old side.
            FUZZ_CHECK(newestFirst || !seenDated);
            seenUndated = true;
            continue;
        }
        FUZZ_CHECK(!newestFirst || !seenUndated);
        const qint64 instant = time->toMSecsSinceEpoch();
        FUZZ_CHECK(instant == other->toMSecsSinceEpoch());
        if (seenDated)
            FUZZ_CHECK(newestFirst ? previous >= instant : previous <= instant);
        previous = instant;
        seenDated = true;
    }
    // A permutation: the same timestamps, counted with repetition.
    QStringList before = timestampsOf(records);
    QStringList after = timestampsOf(sorted);
    before.sort();
    after.sort();
    FUZZ_CHECK(before == after);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QList<Transaction> records = fuzz::recordsOf(fuzz::textOf(data, size));
    checkOrder(records, history::TimeOrder::OldestFirst);
    checkOrder(records, history::TimeOrder::NewestFirst);
    return 0;
}
