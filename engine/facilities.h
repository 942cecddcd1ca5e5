#pragma once

// The six platform facilities the host registers with the engine, in registration order.
// They are plain interfaces with callbacks (no QObject), so the host and the module, which are
// separate binaries, never depend on one shared meta-object.

#include <QIcon>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

namespace engine {

// 1. Messaging core: the push-messaging client. Answers "not available" on the desktop.
class MessagingCore {
public:
    virtual ~MessagingCore() = default;
    virtual bool isAvailable() const = 0;
    virtual std::optional<QString> token() const = 0;
};

// 2. Local notifications: a desktop notification with a title and a message.
class LocalNotifications {
public:
    virtual ~LocalNotifications() = default;
    virtual bool show(const QString& title, const QString& message) = 0;
    // The platform's alert sound (the asterisk sound on Windows).
    virtual void playAlertSound() = 0;
};

// 3. Screen information.
class ScreenInfo {
public:
    virtual ~ScreenInfo() = default;
    virtual QRect availableGeometry() const = 0;
    virtual double devicePixelRatio() const = 0;
};

// 4. System tray: icon, tooltip, context menu, icon events.
struct TrayMenuItem {
    QString label; // empty label = separator
    std::function<void()> action;
};

class SystemTray {
public:
    virtual ~SystemTray() = default;
    virtual bool isAvailable() const = 0;
    virtual void setIcon(const QIcon& icon, const QString& title, const QString& tooltip) = 0;
    virtual void setMenu(const std::vector<TrayMenuItem>& items) = 0;
    virtual void popUpMenu() = 0;
    // Event names: "click", "right-click"; others may be reported and are ignored by the app.
    virtual void setEventHandler(std::function<void(const QString& event)> handler) = 0;
    virtual void showMessage(const QString& title, const QString& message) = 0;
    virtual void remove() = 0;
};

// 5. URL launcher.
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    virtual bool open(const QUrl& url) = 0;
};

// 6. Window manager: the top-level window as the application sees it.
class WindowManager {
public:
    virtual ~WindowManager() = default;
    virtual void restoreNormal() = 0;
    virtual void setSize(QSize logical) = 0;
    virtual void center() = 0;
    virtual void setMinimumSize(QSize logical) = 0;
    virtual void setSkipTaskbar(bool skip) = 0;
    virtual void setTitle(const QString& title) = 0;
    virtual void show() = 0;
    virtual void focus() = 0;
    virtual void hide() = 0;
    virtual bool isVisible() const = 0;
    virtual void setPreventClose(bool prevent) = 0;
    virtual bool isPreventClose() const = 0;
    // Ends the window for good (the host then leaves its loop with code 0).
    virtual void close() = 0;
    // Sent instead of closing while prevent-close is on.
    virtual void setCloseListener(std::function<void()> onWindowClose) = 0;
};

struct Facilities {
    MessagingCore* messaging = nullptr;
    LocalNotifications* notifications = nullptr;
    ScreenInfo* screen = nullptr;
    SystemTray* tray = nullptr;
    UrlLauncher* urls = nullptr;
    WindowManager* window = nullptr;
};

} // namespace engine
