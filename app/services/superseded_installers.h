#pragma once

#include <QString>
#include <QStringList>

namespace updates {

// After an update the installer that brought this version stays in the installer folder, with any
// earlier one. Once this version runs they are of no further use: removes from `folder` every
// "vrnt_wallet_<version>_setup.exe" whose version is not newer than the running one, and returns
// the names removed. Installers of newer versions and every other file stay; a file that cannot be
// removed stays too (it is tried again at the next start).
QStringList removeSupersededInstallers(const QString& folder);

} // namespace updates
