#include "app/tray_notification.h"

#include "platform_win/process.h"

bool TrayNotification::launch(const QString& path) {
    // powershell -WindowStyle Hidden -ExecutionPolicy Bypass -NonInteractive -NoProfile
    //            -File <path> -title "VRNT Wallet" -message "Приложение свёрнуто в трей",
    // started without a console window and not waited for.
    return platform_win::StartDetached(platform_win::TrayNotificationCommand(path.toStdWString()));
}
