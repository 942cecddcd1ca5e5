/*
 * Turns the decoded text of an HTTP answer into a JSON value. The object reader builds on the
 * general one and drops the error text; neither looks at the HTTP status, which is left to the
 * caller.
 */
#include "app/services/json_answer.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace jsonAnswer {

std::optional<QJsonValue> value(const HttpResult& answer, QString* error) {
    if (!answer.textValid) {
        if (error)
            *error = QStringLiteral("the answer is not valid text");
        return std::nullopt;
    }
    // QJsonDocument itself takes only objects and arrays: the value is read as the one element
    // of an array around it.
    QJsonParseError parseError;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray("[") + answer.text.toUtf8() + QByteArray("]"), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (error)
            *error = parseError.errorString();
        return std::nullopt;
    }
    // The wrapping array lets a body such as 1,2 parse as two elements and an empty body as none;
    // the size test turns both away.
    if (!document.isArray() || document.array().size() != 1) {
        if (error)
            *error = QStringLiteral("the answer is not one JSON value");
        return std::nullopt;
    }
    return document.array().first();
}

std::optional<QJsonObject> object(const HttpResult& answer) {
    const std::optional<QJsonValue> body = value(answer);
    if (!body || !body->isObject())
        return std::nullopt;
    return body->toObject();
}

} // namespace jsonAnswer
