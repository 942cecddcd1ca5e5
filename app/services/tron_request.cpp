/*
 * Builds JSON bodies whose members keep the caller's order and posts them to the configured TRON
 * API, leaving the judgement of status and body to the caller.
 */
#include "app/services/tron_request.h"

#include "app/platform/config.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace tron {

QByteArray orderedJsonObject(std::initializer_list<std::pair<QString, QJsonValue>> members) {
    QByteArray out("{");
    for (const auto& [name, value] : members) {
        // Size 1 is the opening brace alone, so the first member gets no comma: the pairs "a", 1
        // and "b", true give {"a":1,"b":true}.
        if (out.size() > 1)
            out.append(',');
        // QJsonDocument writes every value, escaping included; the brackets of the one-element
        // arrays are cut off again.
        out.append(QJsonDocument(QJsonArray{name}).toJson(QJsonDocument::Compact).sliced(1).chopped(1));
        out.append(':');
        out.append(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).sliced(1).chopped(1));
    }
    out.append('}');
    return out;
}

QCoro::Task<HttpResult> post(QString path, QByteArray body, int deadlineMs) {
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(Config::current().tronApi + path);
    request.body = std::move(body);
    request.contentType = "application/json";
    request.deadlineMs = deadlineMs;
    co_return co_await HttpClient::send(std::move(request));
}

} // namespace tron
