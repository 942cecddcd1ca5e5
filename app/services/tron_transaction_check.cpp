/*
 * Compares a transaction built by a node with the transfer the user confirmed and names the first
 * difference. mismatch() ties txID to raw_data_hex by its hash, decodes those bytes as protobuf,
 * lets contractMismatch() compare the contract, and then has rawFromJson() encode the JSON
 * raw_data again to demand the same bytes. The helpers that read JSON answer with an absent value
 * or false for what they cannot read, and mismatch() turns that into a refusal. Apart from
 * constants the functions share no state.
 */
#include "app/services/tron_transaction_check.h"

#include "app/crypto/base58.h"
#include "app/crypto/hex.h"
#include "app/services/tron_protocol.pb.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonValue>

#include <cmath>
#include <string>

namespace tronCheck {

namespace {

const QString kTriggerTypeUrl = QStringLiteral("type.googleapis.com/protocol.TriggerSmartContract");
constexpr qint64 kDayMs = 24 * 60 * 60 * 1000;
// Integers above 2^53 do not survive a JSON number; no field the wallet checks comes near it.
constexpr double kLargestExactInteger = 9007199254740992.0;

std::string toStd(const QByteArray& bytes) {
    // The length is passed explicitly because the bytes may hold zeros, at which a C string would
    // end.
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QByteArray fromStd(const std::string& bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The 21 bytes of a Base58Check address: the prefix byte 41 and the 20 bytes that go into call
// data. Another length or prefix gives no value.
std::optional<QByteArray> addressBytes(const QString& address) {
    std::optional<QByteArray> payload = crypto::base58CheckDecode(address);
    if (!payload || payload->size() != 21 || payload->at(0) != '\x41')
        return std::nullopt;
    return payload;
}

// Empty text is a valid empty field, while a missing member, an odd number of digits ("abc") or a
// non-hex character gives no value.
std::optional<QByteArray> hexBytes(const QJsonValue& value) {
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    if (text.isEmpty())
        return QByteArray();
    if (text.size() % 2 != 0 || !crypto::isHexDigits(text))
        return std::nullopt;
    return crypto::hexToBytes(text);
}

std::optional<qint64> integer(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // A fraction such as 1.5 is refused here, and the size is bounded before the cast, since
    // converting a double outside the range of qint64 is undefined.
    if (std::trunc(number) != number || std::fabs(number) > kLargestExactInteger)
        return std::nullopt;
    return static_cast<qint64>(number);
}

// An address member as java-tron writes it: Base58Check with "visible" true, hex beginning 41 without.
std::optional<QByteArray> addressMember(const QJsonValue& value, bool visible) {
    if (!value.isString())
        return std::nullopt;
    if (visible)
        return addressBytes(value.toString());
    std::optional<QByteArray> bytes = hexBytes(value);
    if (!bytes || bytes->size() != 21 || bytes->at(0) != '\x41')
        return std::nullopt;
    return bytes;
}

// A member that is not on the list would be dropped silently when the JSON is encoded as protobuf;
// naming the allowed ones turns it into a refusal instead. An empty object passes.
bool onlyMembers(const QJsonObject& object, std::initializer_list<const char*> allowed) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool known = false;
        for (const char* name : allowed)
            known = known || it.key() == QLatin1String(name);
        if (!known)
            return false;
    }
    return true;
}

// Encodes the JSON form of the call as protobuf bytes. An absent member leaves its field unset and
// so out of the encoding, and the order of the JSON members does not matter, because protobuf
// writes the fields by number.
std::optional<std::string> triggerFromJson(const QJsonObject& value, bool visible) {
    if (!onlyMembers(value, {"owner_address", "contract_address", "call_value", "data", "call_token_value",
                             "token_id"}))
        return std::nullopt;
    protocol::TriggerSmartContract trigger;
    if (value.contains(QStringLiteral("owner_address"))) {
        const std::optional<QByteArray> owner =
            addressMember(value.value(QStringLiteral("owner_address")), visible);
        if (!owner)
            return std::nullopt;
        trigger.set_owner_address(toStd(*owner));
    }
    if (value.contains(QStringLiteral("contract_address"))) {
        const std::optional<QByteArray> contract =
            addressMember(value.value(QStringLiteral("contract_address")), visible);
        if (!contract)
            return std::nullopt;
        trigger.set_contract_address(toStd(*contract));
    }
    if (value.contains(QStringLiteral("data"))) {
        const std::optional<QByteArray> data = hexBytes(value.value(QStringLiteral("data")));
        if (!data)
            return std::nullopt;
        trigger.set_data(toStd(*data));
    }
    for (const auto& [name, setter] :
         {std::pair{"call_value", &protocol::TriggerSmartContract::set_call_value},
          std::pair{"call_token_value", &protocol::TriggerSmartContract::set_call_token_value},
          std::pair{"token_id", &protocol::TriggerSmartContract::set_token_id}}) {
        if (!value.contains(QLatin1String(name)))
            continue;
        const std::optional<qint64> number = integer(value.value(QLatin1String(name)));
        if (!number)
            return std::nullopt;
        (trigger.*setter)(*number);
    }
    return trigger.SerializeAsString();
}

// Fills the contract the caller has already added to its message. After false it may be half
// filled, which does not matter because rawFromJson() then gives up the whole message.
bool contractFromJson(const QJsonValue& json, bool visible, protocol::Transaction::Contract* contract) {
    const QJsonObject object = json.toObject();
    if (!json.isObject() || !onlyMembers(object, {"parameter", "type", "Permission_id"}))
        return false;
    if (object.contains(QStringLiteral("type"))) {
        // java-tron prints the contract type by its enum name.
        const QString type = object.value(QStringLiteral("type")).toString();
        // AccountCreateContract is accepted without a set_type() call, so the field keeps its
        // default. A name beyond these three, or a type that is no text, is refused.
        if (type == QLatin1String("TriggerSmartContract"))
            contract->set_type(protocol::Transaction::Contract::TriggerSmartContract);
        else if (type == QLatin1String("TransferContract"))
            contract->set_type(protocol::Transaction::Contract::TransferContract);
        else if (type != QLatin1String("AccountCreateContract"))
            return false;
    }
    if (object.contains(QStringLiteral("Permission_id"))) {
        const std::optional<qint64> id = integer(object.value(QStringLiteral("Permission_id")));
        if (!id || *id < INT32_MIN || *id > INT32_MAX)
            return false;
        contract->set_permission_id(static_cast<qint32>(*id));
    }
    if (object.contains(QStringLiteral("parameter"))) {
        // Something other than an object becomes an empty one here; it passes onlyMembers() but
        // then fails on its empty type_url.
        const QJsonObject parameter = object.value(QStringLiteral("parameter")).toObject();
        if (!onlyMembers(parameter, {"value", "type_url"}))
            return false;
        const QString typeUrl = parameter.value(QStringLiteral("type_url")).toString();
        // Only a TriggerSmartContract's value can be read back into bytes here.
        if (typeUrl != kTriggerTypeUrl || !parameter.value(QStringLiteral("value")).isObject())
            return false;
        const std::optional<std::string> value =
            triggerFromJson(parameter.value(QStringLiteral("value")).toObject(), visible);
        if (!value)
            return false;
        contract->mutable_parameter()->set_type_url(typeUrl.toStdString());
        contract->mutable_parameter()->set_value(*value);
    }
    return true;
}

// The bytes java-tron rebuilds from the JSON form of a raw transaction; absent for a member the
// wallet does not know or cannot read back.
std::optional<QByteArray> rawFromJson(const QJsonValue& json, bool visible) {
    const QJsonObject object = json.toObject();
    if (!json.isObject() ||
        !onlyMembers(object, {"ref_block_bytes", "ref_block_num", "ref_block_hash", "expiration", "data",
                              "contract", "timestamp", "fee_limit"}))
        return std::nullopt;
    protocol::Transaction::raw raw;
    // Byte fields: their generated setters are templates, so each is named through a small lambda.
    using BytesSetter = void (*)(protocol::Transaction::raw&, const std::string&);
    const std::pair<const char*, BytesSetter> byteFields[] = {
        {"ref_block_bytes",
         [](protocol::Transaction::raw& r, const std::string& v) { r.set_ref_block_bytes(v); }},
        {"ref_block_hash",
         [](protocol::Transaction::raw& r, const std::string& v) { r.set_ref_block_hash(v); }},
        {"data", [](protocol::Transaction::raw& r, const std::string& v) { r.set_data(v); }}};
    for (const auto& [name, setter] : byteFields) {
        if (!object.contains(QLatin1String(name)))
            continue;
        const std::optional<QByteArray> bytes = hexBytes(object.value(QLatin1String(name)));
        if (!bytes)
            return std::nullopt;
        setter(raw, toStd(*bytes));
    }
    for (const auto& [name, setter] :
         {std::pair{"ref_block_num", &protocol::Transaction::raw::set_ref_block_num},
          std::pair{"expiration", &protocol::Transaction::raw::set_expiration},
          std::pair{"timestamp", &protocol::Transaction::raw::set_timestamp},
          std::pair{"fee_limit", &protocol::Transaction::raw::set_fee_limit}}) {
        if (!object.contains(QLatin1String(name)))
            continue;
        const std::optional<qint64> number = integer(object.value(QLatin1String(name)));
        if (!number)
            return std::nullopt;
        (raw.*setter)(*number);
    }
    if (object.contains(QStringLiteral("contract"))) {
        const QJsonValue contracts = object.value(QStringLiteral("contract"));
        if (!contracts.isArray())
            return std::nullopt;
        // add_contract() appends to the message, so the contracts keep the order of the JSON
        // array, which the encoded bytes depend on.
        for (const QJsonValue& contract : contracts.toArray()) {
            if (!contractFromJson(contract, visible, raw.add_contract()))
                return std::nullopt;
        }
    }
    // An empty object would encode to no bytes at all; mismatch() has refused an empty
    // raw_data_hex before, so the two cannot agree.
    return fromStd(raw.SerializeAsString());
}

// The first part of the decoded contract that is not the confirmed transfer.
std::optional<QString> contractMismatch(const protocol::Transaction::raw& raw, const Transfer& expected) {
    // With exactly one contract, index 0 below is valid and no second one can ride along.
    if (raw.contract_size() != 1)
        return QStringLiteral("contract (%1 contracts)").arg(raw.contract_size());
    const protocol::Transaction::Contract& contract = raw.contract(0);
    if (contract.type() != protocol::Transaction::Contract::TriggerSmartContract)
        return QStringLiteral("contract type");
    if (contract.permission_id() != 0)
        return QStringLiteral("Permission_id");
    if (QString::fromStdString(contract.parameter().type_url()) != kTriggerTypeUrl)
        return QStringLiteral("parameter type_url");
    protocol::TriggerSmartContract trigger;
    if (!trigger.ParseFromString(contract.parameter().value()))
        return QStringLiteral("parameter value");
    // addressBytes() gives no value for an unreadable confirmed address, and no bytes equal that,
    // so this ends as a mismatch too.
    if (fromStd(trigger.owner_address()) != addressBytes(expected.owner))
        return QStringLiteral("owner_address");
    if (fromStd(trigger.contract_address()) != addressBytes(expected.contract))
        return QStringLiteral("contract_address");
    if (trigger.call_value() != 0)
        return QStringLiteral("call_value");
    if (trigger.call_token_value() != 0 || trigger.token_id() != 0)
        return QStringLiteral("call_token_value");
    const QByteArray data = fromStd(trigger.data());
    const QByteArray wanted = transferCallData(expected.recipient, expected.units);
    // The wanted call data is 68 bytes: 0-3 the selector, 4-15 zero padding, 16-35 the recipient,
    // 36-67 the amount. Comparing the pieces apart lets the diagnostic line say which one differs.
    if (data.size() != wanted.size() || data.first(16) != wanted.first(16))
        return QStringLiteral("data (not a transfer call)");
    if (data.sliced(16, 20) != wanted.sliced(16, 20))
        return QStringLiteral("data (recipient)");
    if (data.sliced(36) != wanted.sliced(36))
        return QStringLiteral("data (amount)");
    return std::nullopt;
}

} // namespace

QByteArray transferCallData(const QString& recipient, qint64 units) {
    const std::optional<QByteArray> address = addressBytes(recipient);
    if (!address || units < 0)
        return {};
    QByteArray data = QByteArray::fromHex("a9059cbb");
    data.append(12, '\0');
    // The call takes the 20 bytes without the prefix 41, padded on the left to 32 by the twelve
    // zeros.
    data.append(address->sliced(1));
    QByteArray amount(32, '\0');
    // Writes the amount big-endian into the last 8 of 32 bytes; the 24 before stay zero. For
    // 1500000 units (hex 16e360) byte 31 becomes 60, byte 30 e3, byte 29 16, and the rest zero.
    for (int i = 31; i >= 24; --i, units >>= 8)
        amount[i] = static_cast<char>(units & 0xff);
    data.append(amount);
    return data;
}

std::optional<QString> mismatch(const QJsonObject& transaction, const Transfer& expected, qint64 nowMs) {
    const std::optional<QByteArray> bytes = hexBytes(transaction.value(QStringLiteral("raw_data_hex")));
    if (!bytes || bytes->isEmpty())
        return QStringLiteral("raw_data_hex (not hexadecimal)");
    // The signature is made over txID and not over the transaction's bytes, so this equality is
    // what binds the signature to the content checked below. Comparing decoded bytes makes the
    // case of the hex digits irrelevant.
    const QString txId = transaction.value(QStringLiteral("txID")).toString();
    const QByteArray digest = QCryptographicHash::hash(*bytes, QCryptographicHash::Sha256);
    if (txId.size() != 64 || !crypto::isHexDigits(txId) || crypto::hexToBytes(txId) != digest)
        return QStringLiteral("txID (not the SHA-256 of raw_data_hex)");

    protocol::Transaction::raw raw;
    if (!raw.ParseFromString(toStd(*bytes)))
        return QStringLiteral("raw_data_hex (not a transaction)");
    if (std::optional<QString> wrong = contractMismatch(raw, expected))
        return wrong;
    if (!raw.data().empty())
        return QStringLiteral("data (memo)");
    if (raw.fee_limit() != expected.feeLimitSun)
        return QStringLiteral("fee_limit");
    // With nowMs at 1000000, an expiration of 1000000 is refused, 1000001 and 87400000 pass, and
    // 87400001 is more than the 86400000 ms of a day ahead.
    if (raw.expiration() <= nowMs || raw.expiration() > nowMs + kDayMs)
        return QStringLiteral("expiration");

    // An absent "visible" reads as false below, so addresses in raw_data are then expected in hex;
    // null is refused.
    const QJsonValue visible = transaction.value(QStringLiteral("visible"));
    if (!visible.isUndefined() && !visible.isBool())
        return QStringLiteral("visible");
    // A raw_data that rawFromJson() could not encode has no value, which is unequal to the bytes
    // and gives the same refusal.
    if (rawFromJson(transaction.value(QStringLiteral("raw_data")), visible.toBool()) != *bytes)
        return QStringLiteral("raw_data (differs from raw_data_hex)");
    return std::nullopt;
}

} // namespace tronCheck
