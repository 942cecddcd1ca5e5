// The history list's filter chips and search field over any records. The first line is the search
// text, the second the wallet's address, the rest the records.
#include "fuzz/history_input.h"

#include "app/history/history_filter.h"
#include "app/history/history_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QStringList lines = fuzz::textOf(data, size).split(QLatin1Char('\n'));
    const QString search = lines.value(0);
    const QString address = lines.value(1);
    const QList<Transaction> records = fuzz::recordsOf(lines.mid(2).join(QLatin1Char('\n')));
    const QString query = history::searchQuery(search);

    qsizetype incoming = 0;
    qsizetype outgoing = 0;
    for (const history::Filter filter : {history::Filter::All, history::Filter::Incoming,
                                         history::Filter::Outgoing, history::Filter::Mint}) {
        const QList<Transaction> shown = history::applyFilter(records, filter, search, address);
        // The shown records are the input's, in its order, each passing both tests.
        qsizetype at = 0;
        for (const Transaction& record : shown) {
            while (at < records.size() && records.at(at) != record)
                ++at;
            FUZZ_CHECK(at < records.size());
            ++at;
            FUZZ_CHECK(history::passesFilter(record, filter, address));
            FUZZ_CHECK(history::passesSearch(record, query));
        }
        if (filter == history::Filter::Incoming)
            incoming = shown.size();
        if (filter == history::Filter::Outgoing)
            outgoing = shown.size();
        if (query.isEmpty() && filter == history::Filter::All)
            FUZZ_CHECK(shown == records);
    }
    // Every record is either incoming or outgoing, never both.
    FUZZ_CHECK(incoming + outgoing ==
               history::applyFilter(records, history::Filter::All, search, address).size());

    // A record is found by any part of its sender (plain ASCII here: case mapping of a piece of a
    // text is not always a piece of the text's case mapping).
    for (const Transaction& record : records) {
        const QString from = record.from;
        bool ascii = true;
        for (const QChar c : from)
            ascii = ascii && c.unicode() < 0x80;
        const QString piece = history::searchQuery(from.mid(1, 2));
        if (ascii && !piece.isEmpty())
            FUZZ_CHECK(history::passesSearch(record, piece));
    }
    return 0;
}
