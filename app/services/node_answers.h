#pragma once

#include "app/services/api_service.h"
#include "app/services/http_client.h"
#include "app/services/node_records.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// How ApiService reads the answers of a Varnet node: pure functions of one answer, no network.
// Each takes an answer that arrived; the read ones (balance ... version) an answer with status 200.
namespace nodeAnswers {

// /balance: the numeric "balance" member; absent when this node's answer is unusable.
std::optional<double> balance(const HttpResult& answer);
// /transactions: the records; null is none at all; absent when unusable (not an array of objects).
std::optional<QList<Transaction>> transactions(const HttpResult& answer);
// One record of /transactions.
Transaction transactionOf(const QJsonObject& record);

// /reserve: an unreadable answer sends the walk on to the next node; a readable one settles it,
// with no reserve when the node reports an error.
struct ReserveAnswer {
    bool readable = false;
    std::optional<Reserve> reserve;
};
ReserveAnswer reserve(const HttpResult& answer);

// /stats: absent when the body is not a JSON object.
std::optional<NetworkStats> stats(const HttpResult& answer);

// /version: "—" for a missing or null member; absent when a member is there but not a text. The
// node member is left empty for the caller.
std::optional<VersionMap> version(const HttpResult& answer);

// /transfer: success on 200, else the body's text is the error shown to the user.
TransferResult transfer(const HttpResult& answer, const QString& node);

// /redeem: the node's own answer on 200; otherwise a failure with the body's text.
RedeemAnswer redeem(const HttpResult& answer);
// The answer of a 200 body that is a JSON object.
RedeemAnswer redeemOf(const QJsonObject& object);

// A failed sale with this error.
RedeemAnswer failure(const QString& error);

} // namespace nodeAnswers
