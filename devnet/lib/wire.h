#pragma once

#include "devnet/lib/types.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <optional>

// The devnet's plain data as JSON, the way the control API carries it. Bytes (bodies, headers,
// methods) travel as strings of Latin-1 characters, one per byte, so any byte survives the trip.
// Readers return nothing for a value of the wrong shape instead of guessing.
namespace devnet::wire {

QJsonValue bytes(const QByteArray& data);
std::optional<QByteArray> bytesFrom(const QJsonValue& value);

QJsonObject toJson(const Fault& fault);
std::optional<Fault> faultFrom(const QJsonValue& value);

QJsonObject toJson(const NodeInfo& info);
std::optional<NodeInfo> nodeInfoFrom(const QJsonValue& value);

QJsonObject toJson(const DevnetOptions& options);
std::optional<DevnetOptions> optionsFrom(const QJsonValue& value);

// Unlike Record::toJson (the nodes' answer format), the timestamp keeps its milliseconds, and an
// invalid one travels as "" (the ledger stamps such a record when it is added).
QJsonObject toJson(const Record& record);
std::optional<Record> recordFrom(const QJsonValue& value);

QJsonObject toJson(const Outcome& outcome);
std::optional<Outcome> outcomeFrom(const QJsonValue& value);

QJsonObject toJson(const LoggedRequest& request);
std::optional<LoggedRequest> loggedRequestFrom(const QJsonValue& value);

QJsonObject toJson(const TronRequest& request);
std::optional<TronRequest> tronRequestFrom(const QJsonValue& value);

QJsonObject toJson(const TronTransfer& transfer);
std::optional<TronTransfer> tronTransferFrom(const QJsonValue& value);

// A list of values, each read by `from`; nothing when one of them does not read.
template <typename T, typename From> std::optional<QList<T>> listFrom(const QJsonValue& value, From from) {
    if (!value.isArray())
        return std::nullopt;
    QList<T> list;
    for (const QJsonValue item : value.toArray()) {
        std::optional<T> read = from(item);
        if (!read)
            return std::nullopt;
        list.append(std::move(*read));
    }
    return list;
}

template <typename T> QJsonArray listToJson(const QList<T>& list) {
    QJsonArray array;
    for (const T& item : list)
        array.append(toJson(item));
    return array;
}

} // namespace devnet::wire
