#pragma once

#include "app/services/http_client.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <QCoro/QCoroTask>

#include <initializer_list>
#include <utility>

// What the TRON API calls share: the base URL, JSON bodies with their members in a fixed order
// (QJsonObject would sort them), and the POST with Content-Type "application/json" as its one header.
namespace tron {

// A compact JSON object with the members in the order given.
QByteArray orderedJsonObject(std::initializer_list<std::pair<QString, QJsonValue>> members);

// POST of a JSON body to the TRON API base URL followed by the path.
QCoro::Task<HttpResult> post(QString path, QByteArray body, int deadlineMs);

} // namespace tron
