#include "app/platform/installer_folder.h"

#include <QStandardPaths>

namespace {

QString g_path;

} // namespace

QString InstallerFolder::path() {
    if (!g_path.isEmpty())
        return g_path;
    // Fixed names rather than the application's: the folder must not move with whatever name the
    // process that loads the module was given.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return {};
    return base + QStringLiteral("/Varnet/VRNT Wallet/updates");
}

void InstallerFolder::setPath(const QString& path) {
    g_path = path;
}
