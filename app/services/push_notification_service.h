#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// A push message as the messaging client hands it over; only the notification's title is read.
struct PushNotification {
    std::optional<QString> title;
};
struct PushMessage {
    std::optional<PushNotification> notification;
};

// Tells the Varnet nodes which messaging token belongs to which VRNT address. The outcome goes to
// the debug log only; nothing here ever fails or shows anything.
class PushNotificationService {
public:
    static QCoro::Task<void> registerToken(QString address);
    static QCoro::Task<void> firebaseMessagingBackgroundHandler(PushMessage message);

    // The two values held for the life of the process. Nothing in the wallet obtains a token yet;
    // a messaging client (or a test) sets it here.
    static std::optional<QString> messagingToken();
    static void setMessagingToken(std::optional<QString> token);
    static std::optional<QString> lastAddress();
    static void setLastAddress(std::optional<QString> address);

    static constexpr int timeoutMs = 10000;
};
