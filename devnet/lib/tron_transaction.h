#pragma once

#include "app/services/tron_protocol.pb.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// A TRON transaction's raw part between its two forms: the protobuf message whose bytes are signed
// and hashed, and the JSON that java-tron prints for it and reads back on broadcast. Bytes are hex,
// int64 fields are numbers, fields at their zero value are left out, and addresses follow "visible":
// Base58Check when it is true, hex beginning with 41 when it is false.
namespace devnet::tron_transaction {

inline constexpr char triggerTypeUrl[] = "type.googleapis.com/protocol.TriggerSmartContract";

// The 21 bytes (0x41 + 20) of an address in the request's form; nothing for anything else.
std::optional<QByteArray> addressBytes(const QString& text, bool visible);
QString addressText(const QByteArray& bytes, bool visible);

QJsonObject rawToJson(const protocol::Transaction::raw& raw, bool visible);
// As java-tron rebuilds a transaction it is given: from the JSON members, every contract packed anew
// (its type_url comes from its type, not from the JSON). Members the message lacks are ignored. A
// member that does not read gives nothing, with java-tron's "class ... : text" in *error.
std::optional<protocol::Transaction::raw> rawFromJson(const QJsonObject& json, bool visible, QString* error);

QByteArray encode(const protocol::Transaction::raw& raw);
// The transaction ID: SHA-256 of the raw bytes, as 64 hex digits.
QString transactionId(const QByteArray& rawBytes);

// The TriggerSmartContract inside a contract; nothing when it is of another type or does not decode.
std::optional<protocol::TriggerSmartContract> triggerOf(const protocol::Transaction::Contract& contract);

} // namespace devnet::tron_transaction
