/*
 * Answers screen queries from the primary screen, looked up anew on each call, and passes URLs to
 * the desktop.
 */
#include "engine/qt/simple_facilities.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QScreen>

namespace engine {

QRect QtScreenInfo::availableGeometry() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

double QtScreenInfo::devicePixelRatio() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no screen, 1.0 leaves sizes unscaled.
    return screen ? screen->devicePixelRatio() : 1.0;
}

bool QtUrlLauncher::open(const QUrl& url) {
    // True means the request was handed over, not that a page opened.
    return QDesktopServices::openUrl(url);
}

} // namespace engine
