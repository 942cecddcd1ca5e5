/*
 * Registers the messaging token for an address by asking the configured nodes one after another
 * until one accepts, and logs the title of incoming push messages. The token and the last address
 * sit in two process-wide variables without locking. A token has to be set before registration,
 * since without one the call ends before any request.
 */
#include "app/services/push_notification_service.h"

#include "app/platform/config.h"
#include "app/platform/log.h"
#include "app/services/http_client.h"

namespace {

std::optional<QString> g_token;
std::optional<QString> g_lastAddress;

void debugLog(const QString& line) {
    qCInfo(lcWallet).noquote() << line;
}

} // namespace

std::optional<QString> PushNotificationService::messagingToken() {
    return g_token;
}

void PushNotificationService::setMessagingToken(std::optional<QString> token) {
    g_token = std::move(token);
}

std::optional<QString> PushNotificationService::lastAddress() {
    return g_lastAddress;
}

void PushNotificationService::setLastAddress(std::optional<QString> address) {
    g_lastAddress = std::move(address);
}

QCoro::Task<void> PushNotificationService::registerToken(QString address) {
    // Stored before the token test, so lastAddress() reports the address even when no registration
    // takes place.
    g_lastAddress = address;
    if (!g_token) {
        debugLog(QStringLiteral(
            "⚠️ FCM token ещё не получен, регистрация отложена"));
        co_return;
    }
    // Built once before the first co_await, so a token set during the walk does not change what
    // the remaining nodes receive.
    const QList<QPair<QString, QString>> query{{QStringLiteral("address"), address},
                                               {QStringLiteral("token"), *g_token}};
    const QStringList nodes = Config::current().nodes; // a copy: the walk outlives any config swap
    for (const QString& node : nodes) {
        HttpRequest request;
        request.method = "POST";
        request.url = HttpClient::withQuery(QUrl(node + QStringLiteral("/register_fcm_token")), query);
        request.deadlineMs = timeoutMs;
        const HttpResult answer = co_await HttpClient::send(std::move(request));
        // Any other outcome, a timeout included, moves on to the next node. With three silent
        // nodes and a deadline scale of 1 the walk can take about 30 seconds.
        if (answer.answered() && answer.status == 200) {
            debugLog(QStringLiteral("✅ FCM-токен зарегистрирован на ") + node + QStringLiteral(" для ") +
                     address);
            co_return;
        }
    }
    debugLog(QStringLiteral(
        "⚠️ Не удалось зарегистрировать FCM-токен ни на одном "
        "узле"));
}

QCoro::Task<void> PushNotificationService::firebaseMessagingBackgroundHandler(PushMessage message) {
    QString title = QStringLiteral("null");
    if (message.notification && message.notification->title)
        title = *message.notification->title;
    debugLog(QStringLiteral("📩 Фоновое push-уведомление: ") + title);
    co_return;
}
