#pragma once

// Records put straight into a devnet's ledger, as its nodes then serve them on "/transactions".

#include "tests/common/devnet_fixture.h"

#include <QDateTime>
#include <QString>

namespace history_fixture {

void addLedgerRecord(devnet::Ledger& ledger, const QString& type, const QString& from, const QString& to,
                     double amount, const QDateTime& time);

} // namespace history_fixture
