#pragma once

#include "app/services/node_records.h"
#include "app/ui/card.h"
#include "app/ui/icons.h"

namespace history {

// An add-in-circle for mints, an arrow down for a transfer to exactly this address, an arrow up
// for any other transfer.
ui::Icon typeIcon(const QString& type, const QString& to, const QString& address);

// One record of the list: type circle, label, counterpart and date, signed whole amount.
class RecordCard : public ui::Card {
    Q_OBJECT
public:
    RecordCard(const Transaction& record, const QString& address, QWidget* parent = nullptr);
};

} // namespace history
