/*
 * Converts the raw part of a transaction between protobuf and JSON in both directions, and turns
 * its bytes into an ID. On the way in, rawFromJson drives one Reader, which parses member by
 * member, remembers that something failed and keeps the first error text; values go into the
 * message only after the group they belong to has been read without failure. On the way out,
 * rawToJson unpacks each contract through triggerOf and leaves out empty and zero fields, which
 * the Reader later takes as zero again. TriggerSmartContract is the one contract type whose fields
 * are translated.
 */
#include "devnet/lib/tron_transaction.h"

#include "app/crypto/base58.h"
#include "app/crypto/hex.h"

#include <QCryptographicHash>
#include <QJsonArray>

#include <cmath>
#include <string>

namespace devnet::tron_transaction {

namespace {

const QString kParseException = QStringLiteral("org.tron.core.services.http.JsonFormat$ParseException");
const QString kTriggerType = QStringLiteral("TriggerSmartContract");

QString hexOf(const std::string& bytes) {
    return QString::fromLatin1(QByteArray::fromStdString(bytes).toHex());
}

std::string stdBytes(const QByteArray& bytes) {
    return bytes.toStdString();
}

// An empty string is valid and gives zero bytes, so callers can tell it from malformed input,
// which gives nothing: a value that is not a string, an odd number of digits, or a character that
// is not hex. "0a1f" gives two bytes, "0a1" gives nothing.
std::optional<QByteArray> hexFrom(const QJsonValue& value) {
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    if (text.isEmpty())
        return QByteArray();
    if (text.size() % 2 != 0 || !crypto::isHexDigits(text))
        return std::nullopt;
    return crypto::hexToBytes(text);
}

// java-tron's reader takes an int64 as a JSON number or as a string of digits.
std::optional<qint64> int64From(const QJsonValue& value) {
    if (value.isString()) {
        bool ok = false;
        // ok turns false for an empty string, for stray characters as in "12a" and for a number
        // outside int64.
        const qint64 number = value.toString().toLongLong(&ok);
        return ok ? std::optional(number) : std::nullopt;
    }
    // A value that is not a number becomes NaN here, which is unequal to its own floor. The floor
    // test also refuses fractions such as 1.5, and the bound of 9.2e18 stays below 2^63 (about
    // 9.223e18), so the conversion cannot overflow. The largest int64 is therefore refused as a
    // JSON number but accepted as a string of digits.
    const double number = value.toDouble(std::nan(""));
    if (!value.isDouble() || number != std::floor(number) || std::abs(number) > 9.2e18)
        return std::nullopt;
    // Read from the JSON value and not from the double above, which cannot hold every integer
    // beyond 2^53 exactly.
    return value.toInteger();
}

// Reads the members of one request with a failure flag that stays set. A caller may read a whole
// group and ask failed() once, but has to ask before it dereferences the results, since a member
// that did not read gives an empty optional.
class Reader {
public:
    Reader(bool visible, QString* error)
        : m_visible(visible)
        , m_error(error) {}

    bool failed() const { return m_failed; }

    // Absent members keep their zero value, as in protobuf.
    std::optional<qint64> integer(const QJsonObject& object, const char* member) {
        const QJsonValue value = object.value(QLatin1String(member));
        // An explicit JSON null counts as absent and is no error.
        if (value.isUndefined() || value.isNull())
            return 0;
        const std::optional<qint64> number = int64From(value);
        if (!number)
            fail(QStringLiteral("Expected an integer for %1.").arg(QLatin1String(member)));
        return number;
    }

    std::optional<QByteArray> bytes(const QJsonObject& object, const char* member) {
        const QJsonValue value = object.value(QLatin1String(member));
        if (value.isUndefined() || value.isNull())
            return QByteArray();
        const std::optional<QByteArray> read = hexFrom(value);
        if (!read)
            fail(QStringLiteral("Expected hex digits for %1.").arg(QLatin1String(member)));
        return read;
    }

    // The spelling expected follows m_visible alone and is not detected, so a hex address in a
    // visible request is an error. An absent member gives empty bytes, but an empty string that is
    // present fails, unlike in bytes().
    std::optional<QByteArray> address(const QJsonObject& object, const char* member) {
        const QJsonValue value = object.value(QLatin1String(member));
        if (value.isUndefined() || value.isNull())
            return QByteArray();
        const std::optional<QByteArray> read =
            value.isString() ? addressBytes(value.toString(), m_visible) : std::nullopt;
        if (!read)
            fail(QStringLiteral("Expected an address (%1) for %2.")
                     .arg(m_visible ? QStringLiteral("Base58Check") : QStringLiteral("hex"),
                          QLatin1String(member)));
        return read;
    }

    // Appends one contract to raw, or returns false and leaves raw as it was. True does not prove
    // that something was added: an entry without a type, or one that is not an object at all, is
    // skipped.
    bool contract(const QJsonValue& value, protocol::Transaction::raw& raw) {
        const QJsonObject contract = value.toObject();
        const QString type = contract.value(QStringLiteral("type")).toString();
        // java-tron passes over a contract without a type.
        if (type.isEmpty())
            return true;
        if (type != kTriggerType)
            return fail(QStringLiteral("Contract type %1 is not carried by this node.").arg(type));
        const QJsonObject parameter = contract.value(QStringLiteral("parameter")).toObject();
        const QJsonObject fields = parameter.value(QStringLiteral("value")).toObject();
        // toObject() gives an empty object for a missing or wrongly typed value, and every member
        // would then read as zero. This test keeps such input from becoming an empty trigger.
        if (!parameter.value(QStringLiteral("value")).isObject())
            return fail(QStringLiteral("Expected an object for parameter.value."));
        const std::optional<QByteArray> owner = address(fields, "owner_address");
        const std::optional<QByteArray> target = address(fields, "contract_address");
        const std::optional<qint64> callValue = integer(fields, "call_value");
        const std::optional<QByteArray> data = bytes(fields, "data");
        const std::optional<qint64> tokenValue = integer(fields, "call_token_value");
        const std::optional<qint64> tokenId = integer(fields, "token_id");
        // Permission_id stands beside type and parameter in the contract, not among the fields of
        // parameter.value.
        const std::optional<qint64> permission = integer(contract, "Permission_id");
        // The dereferences below depend on this test: with m_failed still false, each read above
        // has given a value.
        if (m_failed)
            return false;
        protocol::TriggerSmartContract trigger;
        trigger.set_owner_address(stdBytes(*owner));
        trigger.set_contract_address(stdBytes(*target));
        trigger.set_call_value(*callValue);
        trigger.set_data(stdBytes(*data));
        trigger.set_call_token_value(*tokenValue);
        trigger.set_token_id(*tokenId);
        // The new entry belongs to raw; the pointer is only for filling it in.
        protocol::Transaction::Contract* packed = raw.add_contract();
        packed->set_type(protocol::Transaction::Contract::TriggerSmartContract);
        packed->mutable_parameter()->set_type_url(triggerTypeUrl);
        packed->mutable_parameter()->set_value(trigger.SerializeAsString());
        packed->set_permission_id(static_cast<qint32>(*permission));
        return true;
    }

private:
    // Returns false so that contract() can pass the result straight on. Only the first failure is
    // written, and a null m_error is allowed. Both texts go into a single arg() call, so a percent
    // sequence inside a type name from the request is not taken for a placeholder.
    bool fail(const QString& text) {
        if (!m_failed && m_error)
            *m_error = QStringLiteral("class %1 : %2").arg(kParseException, text);
        m_failed = true;
        return false;
    }

    bool m_visible;
    QString* m_error;
    bool m_failed = false;
};

} // namespace

// Both spellings end in the same test: 21 bytes, the first of them 0x41. Hex needs exactly 42
// digits, so a "0x" prefix or a bare 40-digit address gives nothing. The size is tested before
// at(0), which needs at least one byte.
std::optional<QByteArray> addressBytes(const QString& text, bool visible) {
    std::optional<QByteArray> bytes;
    if (visible)
        bytes = crypto::base58CheckDecode(text);
    else if (text.size() == 42 && crypto::isHexDigits(text))
        bytes = crypto::hexToBytes(text);
    if (!bytes || bytes->size() != 21 || bytes->at(0) != '\x41')
        return std::nullopt;
    return bytes;
}

// Formats the bytes as they are, without testing length or prefix.
QString addressText(const QByteArray& bytes, bool visible) {
    return visible ? crypto::base58CheckEncode(bytes) : QString::fromLatin1(bytes.toHex());
}

QJsonObject rawToJson(const protocol::Transaction::raw& raw, bool visible) {
    QJsonArray contracts;
    for (const protocol::Transaction::Contract& contract : raw.contract()) {
        QJsonObject value;
        // A contract of another type, or one whose payload does not decode, is still listed with
        // its type and type_url, but its value object stays empty.
        if (const std::optional<protocol::TriggerSmartContract> trigger = triggerOf(contract)) {
            const auto putAddress = [&](const char* member, const std::string& bytes) {
                if (!bytes.empty())
                    value.insert(QLatin1String(member),
                                 addressText(QByteArray::fromStdString(bytes), visible));
            };
            const auto putInteger = [&](const char* member, qint64 number) {
                if (number != 0)
                    value.insert(QLatin1String(member), number);
            };
            putAddress("owner_address", trigger->owner_address());
            putAddress("contract_address", trigger->contract_address());
            putInteger("call_value", trigger->call_value());
            if (!trigger->data().empty())
                value.insert(QStringLiteral("data"), hexOf(trigger->data()));
            putInteger("call_token_value", trigger->call_token_value());
            putInteger("token_id", trigger->token_id());
        }
        QJsonObject printed{
            {QStringLiteral("parameter"),
             QJsonObject{
                 {QStringLiteral("value"), value},
                 {QStringLiteral("type_url"), QString::fromStdString(contract.parameter().type_url())}}},
            {QStringLiteral("type"),
             QString::fromStdString(protocol::Transaction::Contract::ContractType_Name(contract.type()))}};
        if (contract.permission_id() != 0)
            printed.insert(QStringLiteral("Permission_id"), contract.permission_id());
        contracts.append(printed);
    }
    QJsonObject json;
    if (!contracts.isEmpty())
        json.insert(QStringLiteral("contract"), contracts);
    const auto putBytes = [&](const char* member, const std::string& bytes) {
        if (!bytes.empty())
            json.insert(QLatin1String(member), hexOf(bytes));
    };
    const auto putInteger = [&](const char* member, qint64 number) {
        if (number != 0)
            json.insert(QLatin1String(member), number);
    };
    putBytes("ref_block_bytes", raw.ref_block_bytes());
    putInteger("ref_block_num", raw.ref_block_num());
    putBytes("ref_block_hash", raw.ref_block_hash());
    putInteger("expiration", raw.expiration());
    putBytes("data", raw.data());
    putInteger("timestamp", raw.timestamp());
    putInteger("fee_limit", raw.fee_limit());
    return json;
}

// Any failure discards the whole message, including contracts already added, because raw is local
// until it is returned.
std::optional<protocol::Transaction::raw> rawFromJson(const QJsonObject& json, bool visible, QString* error) {
    Reader read(visible, error);
    protocol::Transaction::raw raw;
    const std::optional<QByteArray> refBlockBytes = read.bytes(json, "ref_block_bytes");
    const std::optional<qint64> refBlockNum = read.integer(json, "ref_block_num");
    const std::optional<QByteArray> refBlockHash = read.bytes(json, "ref_block_hash");
    const std::optional<qint64> expiration = read.integer(json, "expiration");
    const std::optional<QByteArray> data = read.bytes(json, "data");
    const std::optional<qint64> timestamp = read.integer(json, "timestamp");
    const std::optional<qint64> feeLimit = read.integer(json, "fee_limit");
    if (read.failed())
        return std::nullopt;
    raw.set_ref_block_bytes(stdBytes(*refBlockBytes));
    raw.set_ref_block_num(*refBlockNum);
    raw.set_ref_block_hash(stdBytes(*refBlockHash));
    raw.set_expiration(*expiration);
    raw.set_data(stdBytes(*data));
    // A missing "contract" member, or one that is not an array, gives an empty array here and so a
    // message without contracts.
    for (const QJsonValue contract : json.value(QStringLiteral("contract")).toArray()) {
        if (!read.contract(contract, raw))
            return std::nullopt;
    }
    raw.set_timestamp(*timestamp);
    raw.set_fee_limit(*feeLimit);
    return raw;
}

// Members that rawFromJson ignored are no longer in the message, so these bytes, and an ID made
// from them, can differ from those of the sender.
QByteArray encode(const protocol::Transaction::raw& raw) {
    return QByteArray::fromStdString(raw.SerializeAsString());
}

QString transactionId(const QByteArray& rawBytes) {
    return QString::fromLatin1(QCryptographicHash::hash(rawBytes, QCryptographicHash::Sha256).toHex());
}

// The type is tested before parsing because protobuf bytes do not name their message: the payload
// of another type might decode without an error. The type_url is not consulted.
std::optional<protocol::TriggerSmartContract> triggerOf(const protocol::Transaction::Contract& contract) {
    protocol::TriggerSmartContract trigger;
    if (contract.type() != protocol::Transaction::Contract::TriggerSmartContract ||
        !trigger.ParseFromString(contract.parameter().value()))
        return std::nullopt;
    return trigger;
}

} // namespace devnet::tron_transaction
