#pragma once

// The records the history tests are made of: the wallet's address (and the same letters in upper
// case, which is another address for the history), another address, and a record as a node sends
// it, read as the service reads it.

#include "app/services/node_records.h"

#include <QJsonValue>
#include <QString>

namespace history_fixture {

inline const QString me = QStringLiteral("T0123456789abcdef0123456789abcdef0");
inline const QString meUpper = QStringLiteral("T0123456789ABCDEF0123456789ABCDEF0");
inline const QString other = QStringLiteral("Tfedcba9876543210fedcba9876543210f");

// An undefined `amount` or `timestamp` leaves the field out of the node's record.
Transaction record(const QString& type, const QString& from, const QString& to, const QJsonValue& amount,
                   const QJsonValue& timestamp);

} // namespace history_fixture
