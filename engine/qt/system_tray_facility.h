#pragma once

#include "engine/facilities.h"

#include <QObject>
#include <QSystemTrayIcon>

#include <memory>

class QMenu;

namespace engine {

// The system-tray facility over QSystemTrayIcon: one icon with a tooltip and a context menu, and
// the icon's clicks reported by name ("click", "right-click", "double-click", "middle-click").
class QtSystemTray final : public QObject, public engine::SystemTray {
    Q_OBJECT
public:
    QtSystemTray();
    ~QtSystemTray() override;

    bool isAvailable() const override;
    void setIcon(const QIcon& icon, const QString& title, const QString& tooltip) override;
    void setMenu(const std::vector<engine::TrayMenuItem>& items) override;
    void popUpMenu() override;
    void setEventHandler(std::function<void(const QString& event)> handler) override;
    void showMessage(const QString& title, const QString& message) override;
    void remove() override;

    QSystemTrayIcon* icon() const { return m_icon.get(); }
    QMenu* menu() const { return m_menu.get(); }

    static QString eventName(QSystemTrayIcon::ActivationReason reason);

private:
    QSystemTrayIcon* ensureIcon();

    std::unique_ptr<QSystemTrayIcon> m_icon;
    std::unique_ptr<QMenu> m_menu;
    std::function<void(const QString&)> m_handler;
};

} // namespace engine
