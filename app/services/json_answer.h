#pragma once

#include "app/services/http_client.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// The one way the services read JSON out of an HTTP answer: pure, no network.
namespace jsonAnswer {

// Any JSON value, scalars and null included, of a body that decoded as text; absent when the body
// is not text or not exactly one JSON value. When absent and error is given, it receives why.
std::optional<QJsonValue> value(const HttpResult& answer, QString* error = nullptr);

// The body when it is one JSON object.
std::optional<QJsonObject> object(const HttpResult& answer);

} // namespace jsonAnswer
