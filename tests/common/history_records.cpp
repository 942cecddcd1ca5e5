/*
 * Assembles a node's JSON object and parses it with nodeAnswers::transactionOf().
 */
#include "tests/common/history_records.h"

#include "app/services/node_answers.h"

#include <QJsonObject>

namespace history_fixture {

Transaction record(const QString& type, const QString& from, const QString& to, const QJsonValue& amount,
                   const QJsonValue& timestamp) {
    QJsonObject r{{QStringLiteral("type"), type}, {QStringLiteral("from"), from}, {QStringLiteral("to"), to}};
    // A JSON null is not undefined: it is inserted, so tests can tell a null field from an absent
    // one.
    if (!amount.isUndefined())
        r.insert(QStringLiteral("amount"), amount);
    if (!timestamp.isUndefined())
        r.insert(QStringLiteral("timestamp"), timestamp);
    return nodeAnswers::transactionOf(r);
}

} // namespace history_fixture
