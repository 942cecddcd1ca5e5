#include "app/tray_notification.h"

#include "app/platform/assets.h"
#include "engine/facilities.h"

#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

struct State {
    std::optional<QString> scriptPath;
    QString directoryOverride;
    engine::LocalNotifications* notifications = nullptr;
};

State& state() {
    static State s;
    return s;
}

} // namespace

QCoro::Task<> TrayNotification::preload() {
    co_await init();
}

QCoro::Task<> TrayNotification::show() {
    if (!state().scriptPath)
        co_await init();
    if (!state().scriptPath)
        co_return;
    launch(*state().scriptPath);
}

QCoro::Task<> TrayNotification::init() {
    const std::optional<QByteArray> script = Assets::load(kScriptAsset);
    if (!script)
        co_return;
    const QString directory = temporaryDirectory();
    if (directory.isEmpty() || !QDir().mkpath(directory))
        co_return;
    const QString path = directory + QLatin1Char('/') + kScriptName;
    // Written aside and renamed into place: a notification started meanwhile (from an earlier
    // path) never reads half a script.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(*script) != script->size() || !file.commit())
        co_return;
    state().scriptPath = path;
}

QString TrayNotification::temporaryDirectory() {
    if (!state().directoryOverride.isEmpty())
        return state().directoryOverride;
#ifdef Q_OS_WIN
    // The user's own %TEMP%.
    return QDir::tempPath();
#else
    // Not the shared /tmp, where another user could own or redirect a file of this fixed name:
    // the per-user runtime directory (0700), which Qt creates when the session has none.
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
#endif
}

void TrayNotification::useNotifications(engine::LocalNotifications* notifications) {
    state().notifications = notifications;
}

std::optional<QString> TrayNotification::scriptPath() {
    return state().scriptPath;
}

void TrayNotification::setTemporaryDirectory(const QString& directory) {
    state().directoryOverride = directory;
}

void TrayNotification::reset() {
    state().scriptPath.reset();
}

#ifndef Q_OS_WIN
bool TrayNotification::launch(const QString& /*path*/) {
    // The script is for Windows' PowerShell; here the desktop's own notification service shows
    // the same title and message.
    engine::LocalNotifications* notifications = state().notifications;
    return notifications && notifications->show(kTitle, kMessage);
}
#endif
