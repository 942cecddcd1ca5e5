#pragma once

// The three facilities with nothing platform-specific to hide: messaging core, screen information
// and URL launcher.

#include "engine/facilities.h"

#include <QObject>

namespace engine {

// Push messaging has no client on the desktop; the module hears "not available" and goes on.
class QtMessagingCore final : public QObject, public engine::MessagingCore {
    Q_OBJECT
public:
    bool isAvailable() const override { return false; }
    std::optional<QString> token() const override { return std::nullopt; }
};

class QtScreenInfo final : public QObject, public engine::ScreenInfo {
    Q_OBJECT
public:
    QRect availableGeometry() const override;
    double devicePixelRatio() const override;
};

class QtUrlLauncher final : public QObject, public engine::UrlLauncher {
    Q_OBJECT
public:
    bool open(const QUrl& url) override;
};

} // namespace engine
