/*
 * Fills one devnet::Record from the arguments and gives it to the ledger, so a test chooses type,
 * amount and time freely.
 */
#include "tests/common/ledger_records.h"

namespace history_fixture {

void addLedgerRecord(devnet::Ledger& ledger, const QString& type, const QString& from, const QString& to,
                     double amount, const QDateTime& time) {
    devnet::Record record;
    record.type = type;
    record.from = from;
    record.to = to;
    record.amount = amount;
    record.timestamp = time;
    ledger.addRecord(record);
}

} // namespace history_fixture
