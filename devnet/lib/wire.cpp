/*
 * Turns the devnet's plain structs into JSON objects and reads them back. Writers put out a fixed
 * set of keys, and the readers take the same keys through a few small helpers that return nothing
 * for a wrong type or range. Those helpers treat an absent key as a default but refuse an explicit
 * null, so a caller may leave fields out yet cannot blank them with null. A reader hands back a
 * struct only after its checks have passed, so no half-filled value gets out. Larger structs nest
 * the smaller ones: options carry node info and faults through the same functions, so a changed
 * rule for faults also changes which options are accepted.
 */
#include "devnet/lib/wire.h"

#include <cmath>
#include <limits>

namespace devnet::wire {

namespace {

QString key(const char* name) {
    return QString::fromLatin1(name);
}

// Absent gives an empty string, while null, a number or an object gives nothing. Callers that must
// tell an absent key from an empty text have to ask the object with contains() themselves.
std::optional<QString> stringFrom(const QJsonObject& object, const char* name) {
    const QJsonValue value = object.value(key(name));
    if (value.isUndefined())
        return QString();
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// The fallback is returned as it is, without the finite check. No range is checked either, so a
// caller that needs one, such as the faucet in optionsFrom, tests the result itself.
std::optional<double> numberFrom(const QJsonObject& object, const char* name, double fallback) {
    const QJsonValue value = object.value(key(name));
    if (value.isUndefined())
        return fallback;
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return value.toDouble();
}

// A whole number within [low, high]; absent: the fallback.
std::optional<qint64> integerFrom(const QJsonObject& object, const char* name, qint64 fallback, qint64 low,
                                  qint64 high) {
    const QJsonValue value = object.value(key(name));
    if (value.isUndefined())
        return fallback;
    // Any value that is not a number becomes NaN here, and NaN differs from its own floor, so it
    // fails the whole-number test below. 2.5 fails the same way, since its floor is 2, while 2.0
    // passes as 2.
    const double number = value.toDouble(std::numeric_limits<double>::quiet_NaN());
    if (!value.isDouble() || number != std::floor(number) || number < double(low) || number > double(high))
        return std::nullopt;
    // Read from the JSON value again rather than cast from the double above: a double holds whole
    // numbers exactly only up to 2^53, so 9007199254740993 would lose its last digit on that way.
    return value.toInteger();
}

// The server throws on a status it has no reason phrase for. A lost answer's status is the gateway's
// (5xx), or 0 for a connection that closes.
bool statusFits(Fault::Kind kind, int status) {
    // For Lost, 0 and a known 5xx pass while 404 does not. The last case has only a lower bound
    // because faultFrom has already held a given status to at most 599.
    switch (kind) {
    case Fault::Kind::Status:
        return Fault::isKnownStatus(status);
    case Fault::Kind::Lost:
        return status == 0 || (status >= 500 && Fault::isKnownStatus(status));
    default:
        return status >= 100;
    }
}

// Port 0 is accepted. An absent or non-numeric value turns into -1 and is refused. The upper bound
// has to be tested before the cast, which would otherwise wrap 65536 round to 0.
std::optional<quint16> portFrom(const QJsonValue& value) {
    const double number = value.toDouble(-1);
    if (!value.isDouble() || number != std::floor(number) || number < 0 || number > 65535)
        return std::nullopt;
    return static_cast<quint16>(number);
}

// Pairs become two-element arrays inside an array, not members of an object, so their order and
// repeated names survive: two headers of the same name stay two entries. The convert function
// decides how both halves are written.
template <typename First, typename Second>
QJsonArray pairsToJson(const QList<QPair<First, Second>>& pairs, QJsonValue (*convert)(const First&)) {
    QJsonArray array;
    for (const auto& [first, second] : pairs)
        array.append(QJsonArray{convert(first), convert(second)});
    return array;
}

// Gives pairsToJson a plain function to point at for text pairs, as bytes does for byte pairs.
QJsonValue stringValue(const QString& text) {
    return text;
}

// A value that is not an array reads as an empty one, so the size test is harmless on it. The
// types of the two halves are left for the caller to check.
std::optional<QPair<QJsonValue, QJsonValue>> pairFrom(const QJsonValue& value) {
    const QJsonArray pair = value.toArray();
    if (!value.isArray() || pair.size() != 2)
        return std::nullopt;
    return QPair<QJsonValue, QJsonValue>{pair.at(0), pair.at(1)};
}

} // namespace

// Latin-1 maps byte 0xE9 to the character U+00E9 and so on for all 256 values, so nothing is
// interpreted as UTF-8. A two-byte UTF-8 letter therefore shows up as two characters in the JSON.
QJsonValue bytes(const QByteArray& data) {
    return QString::fromLatin1(data);
}

std::optional<QByteArray> bytesFrom(const QJsonValue& value) {
    if (value.isUndefined())
        return QByteArray();
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    // toLatin1 cannot represent characters above U+00FF and would replace them, changing the data
    // unnoticed. So a text with U+20AC is refused as a whole, while U+00E9 becomes the single byte
    // 0xE9.
    for (const QChar c : text) {
        if (c.unicode() > 0xff)
            return std::nullopt;
    }
    return text.toLatin1();
}

QJsonObject toJson(const Fault& fault) {
    return QJsonObject{{key("kind"), Fault::kindName(fault.kind)},
                       {key("delay_ms"), fault.delayMs},
                       {key("status"), fault.status},
                       {key("body"), bytes(fault.body)},
                       {key("content_type"), bytes(fault.contentType)},
                       {key("path"), fault.path}};
}

// Only the kind is required, and it is settled first because it decides the defaults for status
// and content type and which statuses are allowed.
std::optional<Fault> faultFrom(const QJsonValue& value) {
    const QJsonObject object = value.toObject();
    const std::optional<Fault::Kind> kind = Fault::kindNamed(object.value(key("kind")).toString());
    if (!value.isObject() || !kind)
        return std::nullopt;
    // Starts from the kind's own defaults. Status and content type keep them when their keys are
    // absent; delay, body and path do not, and fall back to 0 or empty instead.
    Fault fault = Fault::of(*kind);
    // The upper limit is that of int, so the narrowing cast further down cannot change the number.
    const std::optional<qint64> delay =
        integerFrom(object, "delay_ms", 0, 0, std::numeric_limits<int>::max());
    const std::optional<qint64> status = integerFrom(object, "status", fault.status, 0, 599);
    const std::optional<QByteArray> body = bytesFrom(object.value(key("body")));
    // bytesFrom alone would turn an absent key into an empty content type. Asking contains() first
    // keeps the kind's default for an absent key and still lets a caller send "" on purpose.
    const std::optional<QByteArray> contentType = object.contains(key("content_type"))
                                                      ? bytesFrom(object.value(key("content_type")))
                                                      : std::optional(fault.contentType);
    const std::optional<QString> path = stringFrom(object, "path");
    if (!delay || !status || !body || !contentType || !path)
        return std::nullopt;
    // Runs on the status after the default has been filled in, so a kind whose default does not
    // fit must be given one explicitly.
    if (!statusFits(*kind, int(*status)))
        return std::nullopt;
    // An empty path is allowed; any other must be absolute, so "balance" is refused and "/balance"
    // accepted.
    if (!path->isEmpty() && !path->startsWith(QLatin1Char('/')))
        return std::nullopt;
    fault.delayMs = int(*delay);
    fault.status = int(*status);
    fault.body = *body;
    fault.contentType = *contentType;
    fault.path = *path;
    return fault;
}

QJsonObject toJson(const NodeInfo& info) {
    return QJsonObject{{key("version"), info.version},
                       {key("app_version"), info.appVersion},
                       {key("download_url"), info.downloadUrl}};
}

std::optional<NodeInfo> nodeInfoFrom(const QJsonValue& value) {
    const QJsonObject object = value.toObject();
    NodeInfo info;
    const std::optional<QString> version = stringFrom(object, "version");
    const std::optional<QString> appVersion = stringFrom(object, "app_version");
    const std::optional<QString> downloadUrl = stringFrom(object, "download_url");
    if (!value.isObject() || !version || !appVersion || !downloadUrl)
        return std::nullopt;
    // An absent version or app_version leaves what NodeInfo starts with, whereas stringFrom would
    // hand over an empty text. The download URL has no such test and becomes empty when it is
    // absent.
    if (object.contains(key("version")))
        info.version = *version;
    if (object.contains(key("app_version")))
        info.appVersion = *appVersion;
    info.downloadUrl = *downloadUrl;
    return info;
}

QJsonObject toJson(const DevnetOptions& options) {
    QJsonArray ports;
    for (const quint16 port : options.nodePorts)
        ports.append(port);
    QJsonArray faults;
    for (const Fault& fault : options.faults)
        faults.append(toJson(fault));
    return QJsonObject{{key("node_ports"), ports},
                       {key("tron_port"), options.tronPort},
                       {key("faucet"), options.faucetAmount},
                       {key("state_file"), options.stateFile},
                       {key("info"), toJson(options.info)},
                       {key("faults"), faults},
                       {key("strict"), options.strict}};
}

// An empty object is valid. Ports, info and faults then keep the defaults of DevnetOptions, while
// the faucet is 0, the state file empty and strict off. One bad field refuses the whole set.
std::optional<DevnetOptions> optionsFrom(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    DevnetOptions options;
    if (object.contains(key("node_ports"))) {
        const QJsonArray ports = object.value(key("node_ports")).toArray();
        // A value that is not an array comes out empty and fails here too. Exactly three entries
        // are needed, one for each node and in node order, so a single port cannot be set alone.
        if (ports.size() != 3)
            return std::nullopt;
        for (qsizetype i = 0; i < 3; ++i) {
            const std::optional<quint16> port = portFrom(ports.at(i));
            if (!port)
                return std::nullopt;
            options.nodePorts[std::size_t(i)] = *port;
        }
    }
    if (object.contains(key("tron_port"))) {
        const std::optional<quint16> port = portFrom(object.value(key("tron_port")));
        if (!port)
            return std::nullopt;
        options.tronPort = *port;
    }
    const std::optional<double> faucet = numberFrom(object, "faucet", 0);
    const std::optional<QString> stateFile = stringFrom(object, "state_file");
    if (!faucet || *faucet < 0 || !stateFile)
        return std::nullopt;
    options.faucetAmount = *faucet;
    options.stateFile = *stateFile;
    if (object.contains(key("info"))) {
        const std::optional<NodeInfo> info = nodeInfoFrom(object.value(key("info")));
        if (!info)
            return std::nullopt;
        options.info = *info;
    }
    if (object.contains(key("faults"))) {
        const QJsonArray faults = object.value(key("faults")).toArray();
        // Each of the three entries must be a full fault object with a kind, also for a node that
        // is meant to behave, because faultFrom refuses null and {} has no kind.
        if (faults.size() != 3)
            return std::nullopt;
        for (qsizetype i = 0; i < 3; ++i) {
            const std::optional<Fault> fault = faultFrom(faults.at(i));
            if (!fault)
                return std::nullopt;
            options.faults[std::size_t(i)] = *fault;
        }
    }
    const QJsonValue strict = object.value(key("strict"));
    // Tested before toBool, which would read 1 or "true" as false and so switch strict off without
    // a word.
    if (!strict.isUndefined() && !strict.isBool())
        return std::nullopt;
    options.strict = strict.toBool();
    return options;
}

QJsonObject toJson(const Record& record) {
    return QJsonObject{
        {key("type"), record.type},
        {key("from"), record.from},
        {key("to"), record.to},
        {key("amount"), record.amount},
        {key("timestamp"),
         record.timestamp.isValid() ? record.timestamp.toUTC().toString(Qt::ISODateWithMs) : QString()},
        {key("fee"), record.fee},
        {key("tx_id"), record.txId},
    };
}

// The type is the one field that must be present and not empty. Other absent texts become empty
// and absent numbers 0; the sign of amount and fee is not checked here.
std::optional<Record> recordFrom(const QJsonValue& value) {
    const QJsonObject object = value.toObject();
    const std::optional<QString> type = stringFrom(object, "type");
    const std::optional<QString> from = stringFrom(object, "from");
    const std::optional<QString> to = stringFrom(object, "to");
    const std::optional<double> amount = numberFrom(object, "amount", 0);
    const std::optional<QString> timestamp = stringFrom(object, "timestamp");
    const std::optional<double> fee = numberFrom(object, "fee", 0);
    const std::optional<QString> txId = stringFrom(object, "tx_id");
    if (!value.isObject() || !type || type->isEmpty() || !from || !to || !amount || !timestamp || !fee ||
        !txId)
        return std::nullopt;
    Record record{*type, *from, *to, *amount, {}, *fee, *txId};
    if (!timestamp->isEmpty()) {
        // An offset is converted, so 12:00:00.250+02:00 is kept as 10:00:00.250 UTC. A time
        // without an offset or Z is taken as local time first. Text that is present but does not
        // parse refuses the record, unlike an empty timestamp, which stays invalid and is
        // accepted.
        record.timestamp = QDateTime::fromString(*timestamp, Qt::ISODateWithMs).toUTC();
        if (!record.timestamp.isValid())
            return std::nullopt;
    }
    return record;
}

QJsonObject toJson(const Outcome& outcome) {
    return QJsonObject{{key("ok"), outcome.ok}, {key("error"), outcome.error}, {key("tx_id"), outcome.txId}};
}

std::optional<Outcome> outcomeFrom(const QJsonValue& value) {
    const QJsonObject object = value.toObject();
    const std::optional<QString> error = stringFrom(object, "error");
    const std::optional<QString> txId = stringFrom(object, "tx_id");
    // The ok flag has no default: an outcome without it cannot be read as success or as failure,
    // so it is refused. Error and transaction id may be absent and are then empty.
    if (!value.isObject() || !object.value(key("ok")).isBool() || !error || !txId)
        return std::nullopt;
    return Outcome{object.value(key("ok")).toBool(), *error, *txId};
}

QJsonObject toJson(const LoggedRequest& request) {
    return QJsonObject{{key("method"), bytes(request.method)},
                       {key("path"), request.path},
                       {key("query"), request.query},
                       {key("items"), pairsToJson(request.items, &stringValue)},
                       {key("headers"), pairsToJson(request.headers, &bytes)},
                       {key("body"), bytes(request.body)}};
}

std::optional<LoggedRequest> loggedRequestFrom(const QJsonValue& value) {
    const QJsonObject object = value.toObject();
    const std::optional<QByteArray> method = bytesFrom(object.value(key("method")));
    const std::optional<QString> path = stringFrom(object, "path");
    const std::optional<QString> query = stringFrom(object, "query");
    const std::optional<QByteArray> body = bytesFrom(object.value(key("body")));
    if (!value.isObject() || !method || !path || !query || !body)
        return std::nullopt;
    LoggedRequest request{*method, *path, *query, {}, {}, *body};
    // An absent list gives no items. One bad pair refuses the whole request, so a log never comes
    // back with entries dropped.
    for (const QJsonValue item : object.value(key("items")).toArray()) {
        const auto pair = pairFrom(item);
        // Checked by hand because toString gives an empty text for a number or null, which would
        // pass for a real empty value.
        if (!pair || !pair->first.isString() || !pair->second.isString())
            return std::nullopt;
        request.items.append({pair->first.toString(), pair->second.toString()});
    }
    for (const QJsonValue header : object.value(key("headers")).toArray()) {
        const auto pair = pairFrom(header);
        // The test of pair guards the dereference; a malformed pair then ends in the same refusal
        // as a name or value that is not a byte string.
        const std::optional<QByteArray> name = pair ? bytesFrom(pair->first) : std::nullopt;
        const std::optional<QByteArray> text = pair ? bytesFrom(pair->second) : std::nullopt;
        if (!name || !text)
            return std::nullopt;
        request.headers.append({*name, *text});
    }
    return request;
}

QJsonObject toJson(const TronRequest& request) {
    return QJsonObject{{key("path"), request.path},
                       {key("content_type"), bytes(request.contentType)},
                       {key("body"), bytes(request.body)}};
}

// All three fields may be absent and are then empty, so {} reads as an empty request, while a
// value that is not an object is refused.
std::optional<TronRequest> tronRequestFrom(const QJsonValue& value) {
    const QJsonObject object = value.toObject();
    const std::optional<QString> path = stringFrom(object, "path");
    const std::optional<QByteArray> contentType = bytesFrom(object.value(key("content_type")));
    const std::optional<QByteArray> body = bytesFrom(object.value(key("body")));
    if (!value.isObject() || !path || !contentType || !body)
        return std::nullopt;
    return TronRequest{*path, *contentType, *body};
}

QJsonObject toJson(const TronTransfer& transfer) {
    return QJsonObject{{key("tx_id"), transfer.txId},
                       {key("from"), transfer.from},
                       {key("to"), transfer.to},
                       {key("units"), transfer.units}};
}

std::optional<TronTransfer> tronTransferFrom(const QJsonValue& value) {
    const QJsonObject object = value.toObject();
    const std::optional<QString> txId = stringFrom(object, "tx_id");
    const std::optional<QString> from = stringFrom(object, "from");
    const std::optional<QString> to = stringFrom(object, "to");
    // Units are whole numbers, so 1.5 is refused rather than rounded. Negative counts are let
    // through, and an absent one is 0.
    const std::optional<qint64> units = integerFrom(object, "units", 0, std::numeric_limits<qint64>::min(),
                                                    std::numeric_limits<qint64>::max());
    if (!value.isObject() || !txId || !from || !to || !units)
        return std::nullopt;
    return TronTransfer{*txId, *from, *to, *units};
}

} // namespace devnet::wire
