#include "app/services/superseded_installers.h"

#include "app/platform/log.h"
#include "app/services/update_service.h"

#include <QDir>
#include <QFile>

namespace updates {

QStringList removeSupersededInstallers(const QString& folder) {
    static const QString prefix = QStringLiteral("vrnt_wallet_");
    static const QString suffix = QStringLiteral("_setup.exe");
    QStringList removed;
    if (folder.isEmpty())
        return removed;
    const QDir dir(folder);
    // Links are listed too: a link is removed as itself, never followed.
    const QStringList names = dir.entryList({prefix + QLatin1Char('*') + suffix},
                                            QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        const QString version = name.mid(prefix.size(), name.size() - prefix.size() - suffix.size());
        // A name the update flow gives is the name of one version: nothing but what its file names keep.
        if (version.isEmpty() || UpdateService::installerFileName(version) != name)
            continue;
        if (UpdateService::isNewer(version))
            continue;
        if (QFile::remove(dir.filePath(name)))
            removed << name;
        else
            qCWarning(lcWallet).noquote()
                << QStringLiteral("an earlier installer could not be removed: ") + name;
    }
    return removed;
}

} // namespace updates
