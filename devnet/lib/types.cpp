/*
 * Gives lookups on a logged request and the JSON form of a history record. Record::toJson leaves
 * out a zero fee and an empty txId, and fromJson restores them as those defaults. Times travel as
 * UTC in ISO form with whole seconds, so a round trip drops the milliseconds.
 */
#include "devnet/lib/types.h"

namespace devnet {

namespace {

QString text(const QJsonObject& object, const char* key) {
    return object.value(QLatin1String(key)).toString();
}

} // namespace

// The first item of that name wins. A missing item and an empty one both give an empty string;
// count() tells them apart.
QString LoggedRequest::value(const QString& key) const {
    for (const auto& [name, value] : items) {
        if (name == key)
            return value;
    }
    return {};
}

int LoggedRequest::count(const QString& key) const {
    int n = 0;
    for (const auto& item : items)
        n += item.first == key ? 1 : 0;
    return n;
}

QByteArray LoggedRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QJsonObject Record::toJson() const {
    QJsonObject object;
    object.insert(QStringLiteral("type"), type);
    object.insert(QStringLiteral("from"), from);
    object.insert(QStringLiteral("to"), to);
    object.insert(QStringLiteral("amount"), amount);
    object.insert(QStringLiteral("timestamp"), timestamp.toUTC().toString(Qt::ISODate));
    if (fee != 0)
        object.insert(QStringLiteral("fee"), fee);
    if (!txId.isEmpty())
        object.insert(QStringLiteral("tx_id"), txId);
    return object;
}

std::optional<Record> Record::fromJson(const QJsonObject& object) {
    Record record;
    record.type = text(object, "type");
    record.from = text(object, "from");
    record.to = text(object, "to");
    const QJsonValue amount = object.value(QStringLiteral("amount"));
    // Type, a numeric amount and a valid timestamp are required; the other members fall back to
    // empty or zero.
    if (record.type.isEmpty() || !amount.isDouble())
        return std::nullopt;
    record.amount = amount.toDouble();
    record.timestamp = QDateTime::fromString(text(object, "timestamp"), Qt::ISODate).toUTC();
    if (!record.timestamp.isValid())
        return std::nullopt;
    record.fee = object.value(QStringLiteral("fee")).toDouble();
    record.txId = text(object, "tx_id");
    return record;
}

} // namespace devnet
