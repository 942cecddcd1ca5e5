#include "app/platform/plugin_library.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <dlfcn.h>

namespace plugin_library {

namespace {

// The plug-ins sit beside the module (data/app.so); a program that links this code itself looks in
// data/ beside the program.
QStringList candidates(const QString& fileName) {
    QStringList paths;
    static const int anchor = 0;
    Dl_info info{};
    if (::dladdr(&anchor, &info) != 0 && info.dli_fname)
        paths << QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteDir().filePath(fileName);
    paths << QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/") + fileName);
    paths.removeDuplicates();
    return paths;
}

} // namespace

QFunctionPointer resolve(const QString& fileName, const char* symbol, QString* problem) {
    QStringList failures;
    for (const QString& path : candidates(fileName)) {
        if (!QFileInfo::exists(path)) {
            failures << path + QStringLiteral(": not found");
            continue;
        }
        QLibrary library(path);
        // Qt keeps the plug-in's code in use (meta-objects, queued calls); it is never unloaded.
        library.setLoadHints(QLibrary::PreventUnloadHint);
        if (!library.load()) {
            failures << library.errorString();
            continue;
        }
        if (QFunctionPointer function = library.resolve(symbol))
            return function;
        failures << path + QStringLiteral(": no entry point ") + QLatin1String(symbol);
    }
    *problem =
        QStringLiteral("plug-in %1 unavailable (%2)").arg(fileName, failures.join(QStringLiteral("; ")));
    return nullptr;
}

} // namespace plugin_library
