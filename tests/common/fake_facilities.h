/*
 * Each override either answers from a constant or a public field, or stores its arguments in
 * public fields that a test reads afterwards. Traffic from the host to the application is started
 * by the test: SystemTray::choose() and report() run the stored menu actions and event handler,
 * and WindowManager::requestClose() runs the stored close listener. Everything happens
 * synchronously in the caller, so results can be checked right after a call. The pointers that
 * All::facilities() returns lead to the members of that All, which must therefore outlive their
 * users.
 */
#pragma once

// Recording stand-ins for the six host facilities, so the application shell can be driven and
// checked without a real window manager, tray or notification service.

#include "engine/facilities.h"

#include <QStringList>

namespace fakes {

// A host without push messaging: code that asks for a token has to cope with nullopt.
class MessagingCore final : public engine::MessagingCore {
public:
    bool isAvailable() const override { return false; }
    std::optional<QString> token() const override { return std::nullopt; }
};

class LocalNotifications final : public engine::LocalNotifications {
public:
    // The notification is recorded before `answer` is returned, so a test that sets `answer` to
    // false still sees what was attempted.
    bool show(const QString& title, const QString& message) override {
        shown << title + QStringLiteral(" | ") + message;
        return answer;
    }
    void playAlertSound() override { ++sounds; }

    QStringList shown; // "title | message" per notification
    int sounds = 0;
    bool answer = true;
};

class ScreenInfo final : public engine::ScreenInfo {
public:
    // With a ratio of 1.0 logical and physical pixels are equal, so sizes expected by a test need
    // no scaling.
    QRect availableGeometry() const override { return QRect(0, 0, 1920, 1040); }
    double devicePixelRatio() const override { return 1.0; }
};

class SystemTray final : public engine::SystemTray {
public:
    bool isAvailable() const override { return available; }
    void setIcon(const QIcon& newIcon, const QString& newTitle, const QString& newTooltip) override {
        icon = newIcon;
        title = newTitle;
        tooltip = newTooltip;
        // Counted because setting an equal icon again would leave the other three fields
        // unchanged.
        ++iconsSet;
    }
    void setMenu(const std::vector<engine::TrayMenuItem>& items) override { menu = items; }
    void popUpMenu() override { ++menuPopUps; }
    void setEventHandler(std::function<void(const QString&)> newHandler) override {
        handler = std::move(newHandler);
    }
    void showMessage(const QString& messageTitle, const QString& message) override {
        messages << messageTitle + QStringLiteral(" | ") + message;
    }
    // Only the flag changes: the icon, menu and handler stay readable, and choose() and report()
    // still work.
    void remove() override { removed = true; }

    QStringList menuLabels() const {
        QStringList labels;
        for (const auto& item : menu)
            labels << item.label;
        return labels;
    }
    // Runs the menu item with this label; false when there is none.
    bool choose(const QString& label) const {
        for (const auto& item : menu) {
            // An entry with the right label but no action is passed over, so false can also mean
            // that the label was found and had nothing to run.
            if (item.label == label && item.action) {
                item.action();
                return true;
            }
        }
        return false;
    }
    // Plays an event from the host into the application; it is dropped when no handler has been
    // set.
    void report(const QString& event) const {
        if (handler)
            handler(event);
    }

    bool available = true;
    QIcon icon;
    QString title;
    QString tooltip;
    int iconsSet = 0;
    std::vector<engine::TrayMenuItem> menu;
    int menuPopUps = 0;
    std::function<void(const QString&)> handler;
    QStringList messages;
    bool removed = false;
};

class UrlLauncher final : public engine::UrlLauncher {
public:
    bool open(const QUrl& url) override {
        opened << url;
        return true;
    }
    QList<QUrl> opened;
};

// Records every call by name, in order; a close request is delivered with requestClose().
class WindowManager final : public engine::WindowManager {
public:
    void restoreNormal() override { calls << QStringLiteral("restoreNormal"); }
    // Like the other setters here, keeps the latest value for checking state and adds to `calls`
    // for checking order.
    void setSize(QSize logical) override {
        size = logical;
        calls << QStringLiteral("setSize");
    }
    void center() override { calls << QStringLiteral("center"); }
    void setMinimumSize(QSize logical) override {
        minimumSize = logical;
        calls << QStringLiteral("setMinimumSize");
    }
    void setSkipTaskbar(bool skip) override {
        skipTaskbar = skip;
        calls << QStringLiteral("setSkipTaskbar");
    }
    void setTitle(const QString& newTitle) override {
        title = newTitle;
        calls << QStringLiteral("setTitle");
    }
    void show() override {
        visible = true;
        calls << QStringLiteral("show");
    }
    void focus() override { calls << QStringLiteral("focus"); }
    void hide() override {
        visible = false;
        calls << QStringLiteral("hide");
    }
    // The two queries and setCloseListener() leave nothing in `calls`, so asking for state does
    // not disturb an expected sequence.
    bool isVisible() const override { return visible; }
    void setPreventClose(bool prevent) override {
        preventClose = prevent;
        calls << QStringLiteral("setPreventClose");
    }
    bool isPreventClose() const override { return preventClose; }
    // Takes the same path as a close request from the user: with prevent-close on, the window
    // stays and just the listener is told.
    void close() override {
        calls << QStringLiteral("close");
        requestClose();
    }
    void setCloseListener(std::function<void()> listener) override { closeListener = std::move(listener); }

    // What the real window does with a close request: the listener hears of it while
    // prevent-close is on; otherwise the window ends.
    void requestClose() {
        if (preventClose) {
            // Without a listener the request is swallowed and the window stays open.
            if (closeListener)
                closeListener();
            return;
        }
        visible = false;
        ended = true;
    }

    QStringList calls;
    QSize size;
    QSize minimumSize;
    bool skipTaskbar = true;
    QString title;
    bool visible = false;
    bool preventClose = false;
    bool ended = false;
    std::function<void()> closeListener;
};

// All six, wired into one Facilities value.
struct All {
    MessagingCore messaging;
    LocalNotifications notifications;
    ScreenInfo screen;
    SystemTray tray;
    UrlLauncher urls;
    WindowManager window;

    // The pointers are matched by position, so their order must follow that of engine::Facilities.
    engine::Facilities facilities() { return {&messaging, &notifications, &screen, &tray, &urls, &window}; }
};

} // namespace fakes
