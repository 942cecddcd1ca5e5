#pragma once

#include <QString>
#include <QStringList>

namespace host {

// Where the engine finds the application module and its assets, and what the module's entry
// receives. The paths are relative; the engine resolves them against the executable's directory,
// so the program runs the same from the build tree and from an installed tree.
struct EngineProject {
    QString assetDirectory;
    QString modulePath;
    QString entryPoint; // empty: the module's default entry
    QStringList entryArguments;

    static EngineProject fromBaseDirectory(const QString& baseDirectory, const QString& assetDirectoryName);
};

inline constexpr const char* kDataDirectory = "data";
inline constexpr const char* kAssetDirectoryName = "assets_bundle";

} // namespace host
