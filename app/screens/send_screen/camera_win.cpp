#include "app/platform/log.h"
#include "app/screens/send_screen/camera.h"
#include "delay_loaded_dlls.h"

#include <QtPlugin>

#include <windows.h>

// Qt Multimedia is part of the module on Windows (plugins/camera/camera_multimedia.cpp), with its Media
// Foundation back end as the one media plug-in.
Q_IMPORT_PLUGIN(QWindowsMediaPlugin)

extern "C" QObject* vrnt_camera_open(QString* problem);

namespace {

// The module imports the Media Foundation DLLs delay-loaded (app/camera_win.cmake): the editions
// of Windows without the Media Feature Pack ("N") have none of them, and a load-time import would
// keep the wallet from starting there. A DLL that is missing at its first call raises an exception
// instead, so every one is loaded here, from the system folder only, before Qt Multimedia is
// touched. They stay loaded: the delay-load helper then finds them among the process's modules.
bool mediaFoundationLoads() {
    for (const wchar_t* name : kDelayLoadedDlls) {
        if (!::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
            const DWORD error = ::GetLastError();
            qCWarning(lcWallet).noquote()
                << QStringLiteral("camera: %1 does not load (error %2); no camera stack")
                       .arg(QString::fromWCharArray(name))
                       .arg(error);
            return false;
        }
    }
    return true;
}

} // namespace

Camera* Camera::open(QObject* parent, QString* problem) {
    static const bool loads = mediaFoundationLoads();
    if (!loads) {
        *problem = unavailableText();
        return nullptr;
    }
    QObject* source = vrnt_camera_open(problem);
    return source ? over(source, parent) : nullptr;
}
