#include "host/local_notifications_facility.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>
#include <QVariantMap>

namespace host {

bool QtLocalNotifications::show(const QString& title, const QString& message) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage notify = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("vrnt-wallet")}};
    notify << QStringLiteral("VRNT Wallet") << 0u << QStringLiteral("vrnt-wallet") << title << message
           << QStringList() << hints << -1;
    // The reply (the notification's id, or an error when no notification service runs) changes
    // nothing for the program, so it is not waited for.
    return bus.send(notify);
}

void QtLocalNotifications::playAlertSound() {
    // The freedesktop sound theme's information sound is the counterpart of Windows' asterisk;
    // without a player the display's bell is the alert sound there is.
    const QString player = QStandardPaths::findExecutable(QStringLiteral("canberra-gtk-play"));
    if (!player.isEmpty() && QProcess::startDetached(player, {QStringLiteral("--id=dialog-information"),
                                                              QStringLiteral("--description=VRNT Wallet")}))
        return;
    QApplication::beep();
}

} // namespace host
