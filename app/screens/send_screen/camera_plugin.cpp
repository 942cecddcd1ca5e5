#include "app/platform/log.h"
#include "app/screens/send_screen/camera.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <dlfcn.h>

// The camera lives in the plug-in data/camera.so (plugins/camera/camera_multimedia.cpp), loaded on the
// first Camera::open: the wallet's start then maps none of Qt Multimedia and its sound and video
// libraries, which only the scanner needs.

namespace {

using OpenCamera = QObject* (*)(QString* problem);

// The plug-in sits beside the module (data/app.so); a program that links this code itself (the
// tests) looks in data/ beside the program.
QStringList pluginCandidates() {
    static const int anchor = 0;
    QStringList candidates;
    Dl_info info{};
    if (::dladdr(&anchor, &info) != 0 && info.dli_fname)
        candidates << QFileInfo(QString::fromLocal8Bit(info.dli_fname))
                          .absoluteDir()
                          .filePath(QStringLiteral("camera.so"));
    candidates << QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/camera.so"));
    return candidates;
}

OpenCamera loadPlugin() {
    for (const QString& path : pluginCandidates()) {
        if (!QFileInfo::exists(path))
            continue;
        auto* library = new QLibrary(path, qApp);
        // Qt keeps the plug-in's meta-objects and queued calls; it stays until the process ends.
        library->setLoadHints(QLibrary::PreventUnloadHint);
        if (auto open = reinterpret_cast<OpenCamera>(library->resolve("vrnt_camera_open")))
            return open;
        qCWarning(lcWallet).noquote()
            << "camera plug-in" << path + QLatin1Char(':') << library->errorString();
        delete library;
    }
    return nullptr;
}

} // namespace

Camera* Camera::open(QObject* parent, QString* problem) {
    static const OpenCamera openCamera = loadPlugin();
    if (!openCamera) {
        *problem = unavailableText();
        return nullptr;
    }
    QObject* source = openCamera(problem);
    return source ? over(source, parent) : nullptr;
}
