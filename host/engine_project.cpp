/*
 * Builds the module and asset paths under one base directory: "data" with "assets_bundle" gives
 * "data/assets_bundle" and "data/app.so".
 */
#include "host/engine_project.h"

namespace host {

EngineProject EngineProject::fromBaseDirectory(const QString& baseDirectory,
                                               const QString& assetDirectoryName) {
    EngineProject project;
    project.assetDirectory = baseDirectory + QLatin1Char('/') + assetDirectoryName;
    project.modulePath = baseDirectory + QStringLiteral("/app.so");
    return project;
}

} // namespace host
