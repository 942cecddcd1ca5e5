#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace engine {
class LocalNotifications;
}

// The notification that the wallet went to the tray. On Windows a PowerShell script from the
// assets shows it: the script is copied to the temporary directory once (`preload`) and run on
// every `show`. Elsewhere the same title and message go to the desktop's notification service.
// Every failure is silent: the window hides whether or not the notification appears.
class TrayNotification {
public:
    static inline const QString kScriptAsset = QStringLiteral("assets/tray_notify.ps1");
    static inline const QString kScriptName = QStringLiteral("tray_notify.ps1");
    static inline const QString kTitle = QStringLiteral("VRNT Wallet");
    static inline const QString kMessage = QStringLiteral("Приложение свёрнуто в трей");

    // Writes the script file again; completes when it is written (or failed).
    static QCoro::Task<> preload();
    // Shows the notification; writes the script first when no script path is known yet.
    static QCoro::Task<> show();

    // Where the notification goes outside Windows; the host's local-notifications plug-in.
    static void useNotifications(engine::LocalNotifications* notifications);

    // The script file, once a preparation has written it.
    static std::optional<QString> scriptPath();
    // The directory the script is written to; the default when empty. For tests.
    static void setTemporaryDirectory(const QString& directory);
    // Forgets the script path. For tests.
    static void reset();

private:
    static QCoro::Task<> init();
    static QString temporaryDirectory();
    // Starts the notification for the script at `path`; false when it could not be started.
    static bool launch(const QString& path);
};
