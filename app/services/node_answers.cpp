#include "app/services/node_answers.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace nodeAnswers {

namespace {

const QString kNone = QStringLiteral("—");

// "—" for a missing or null key, the text for a text, nullopt (a failed node) for anything else.
std::optional<QString> versionText(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return kNone;
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

} // namespace

std::optional<QJsonValue> jsonValue(const HttpResult& answer) {
    if (!answer.textValid)
        return std::nullopt;
    // QJsonDocument itself takes only objects and arrays: the value is read as the one element
    // of an array around it.
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray("[") + answer.text.toUtf8() + QByteArray("]"), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return std::nullopt;
    return document.array().first();
}

std::optional<QJsonObject> jsonObject(const HttpResult& answer) {
    const std::optional<QJsonValue> value = jsonValue(answer);
    if (!value || !value->isObject())
        return std::nullopt;
    return value->toObject();
}

std::optional<double> balance(const HttpResult& answer) {
    const std::optional<QJsonObject> object = jsonObject(answer);
    if (!object)
        return std::nullopt;
    const QJsonValue value = object->value(QStringLiteral("balance"));
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

std::optional<QList<QJsonObject>> transactions(const HttpResult& answer) {
    const std::optional<QJsonValue> value = jsonValue(answer);
    if (!value)
        return std::nullopt;
    if (value->isNull())
        return QList<QJsonObject>{};
    if (!value->isArray())
        return std::nullopt;
    QList<QJsonObject> records;
    for (const QJsonValue element : value->toArray()) {
        if (!element.isObject())
            return std::nullopt;
        records.append(element.toObject());
    }
    return records;
}

ReserveAnswer reserve(const HttpResult& answer) {
    const std::optional<QJsonObject> object = jsonObject(answer);
    if (!object)
        return {};
    const QJsonValue error = object->value(QStringLiteral("error"));
    // A node that reports an error about the reserve speaks for the network.
    if (!error.isUndefined() && !error.isNull())
        return {true, std::nullopt};
    return {true, object};
}

std::optional<QJsonObject> stats(const HttpResult& answer) {
    return jsonObject(answer);
}

std::optional<VersionMap> version(const HttpResult& answer) {
    const std::optional<QJsonObject> object = jsonObject(answer);
    if (!object)
        return std::nullopt;
    const std::optional<QString> versionValue = versionText(*object, QStringLiteral("version"));
    const std::optional<QString> chain = versionText(*object, QStringLiteral("chain"));
    const std::optional<QString> token = versionText(*object, QStringLiteral("token"));
    if (!versionValue || !chain || !token)
        return std::nullopt;
    return VersionMap{*versionValue, *chain, *token, {}};
}

TransferResult transfer(const HttpResult& answer, const QString& node) {
    if (answer.status == 200)
        return TransferResult{true, {}, node};
    return TransferResult{false, answer.text, {}};
}

QJsonObject redeem(const HttpResult& answer) {
    if (answer.status != 200)
        return failure(answer.text);
    if (const std::optional<QJsonObject> object = jsonObject(answer))
        return *object;
    // The node took the request and said 200; an unreadable body does not make the sale undone,
    // so asking the next node could sell twice.
    return failure(ApiMessages::redeemUnknown);
}

QJsonObject failure(const QString& error) {
    QJsonObject object;
    object.insert(QStringLiteral("success"), false);
    object.insert(QStringLiteral("error"), error);
    return object;
}

} // namespace nodeAnswers
