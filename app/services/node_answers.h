#pragma once

#include "app/services/api_service.h"
#include "app/services/http_client.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// How ApiService reads the answers of a Varnet node: pure functions of one answer, no network.
// Each takes an answer that arrived; the read ones (balance ... version) an answer with status 200.
namespace nodeAnswers {

// Any JSON value, scalars and null included, of a body that decoded as text.
std::optional<QJsonValue> jsonValue(const HttpResult& answer);
// The body when it is one JSON object.
std::optional<QJsonObject> jsonObject(const HttpResult& answer);

// /balance: the numeric "balance" member; absent when this node's answer is unusable.
std::optional<double> balance(const HttpResult& answer);
// /transactions: the records; null is none at all; absent when unusable (not an array of objects).
std::optional<QList<QJsonObject>> transactions(const HttpResult& answer);

// /reserve: an unreadable answer sends the walk on to the next node; a readable one settles it,
// with no reserve when the node reports an error.
struct ReserveAnswer {
    bool readable = false;
    std::optional<QJsonObject> reserve;
};
ReserveAnswer reserve(const HttpResult& answer);

// /stats: the node's object as it is.
std::optional<QJsonObject> stats(const HttpResult& answer);

// /version: "—" for a missing or null member; absent when a member is there but not a text. The
// node member is left empty for the caller.
std::optional<VersionMap> version(const HttpResult& answer);

// /transfer: success on 200, else the body's text is the error shown to the user.
TransferResult transfer(const HttpResult& answer, const QString& node);

// /redeem: the node's own object on 200; otherwise {"success": false, "error": text}.
QJsonObject redeem(const HttpResult& answer);

// {"success": false, "error": error}
QJsonObject failure(const QString& error);

} // namespace nodeAnswers
