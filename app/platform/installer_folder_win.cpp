// The private installer folder on Windows. It lies in the user's profile (%LOCALAPPDATA%), whose
// ACL already admits only the user, SYSTEM and administrators; a folder created here is given an
// ACL for its owner alone on top of that.
#include "app/platform/installer_folder.h"

#include <QDir>
#include <QFileInfo>

bool InstallerFolder::makePrivate(const QString& folder, QString* error) {
    const auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (folder.isEmpty())
        return fail(QStringLiteral("нет папки для загрузки"));
    const QFileInfo info(folder);
    // A junction or link would lead the download to a folder somebody else chose.
    if (info.isSymLink() || info.isJunction())
        return fail(QStringLiteral("папка %1 не является обычной папкой").arg(folder));
    if (info.isDir())
        return true;
    if (info.exists())
        return fail(QStringLiteral("папка %1 не является обычной папкой").arg(folder));
    const QString parent = info.absolutePath();
    if (!QDir().mkpath(parent))
        return fail(QStringLiteral("не удалось создать папку %1").arg(parent));
    if (!QDir().mkdir(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return fail(QStringLiteral("не удалось создать папку %1").arg(folder));
    return true;
}
