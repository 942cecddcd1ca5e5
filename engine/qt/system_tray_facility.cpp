#include "engine/qt/system_tray_facility.h"

#include <QCursor>
#include <QFont>
#include <QMenu>
#include <QPointer>

namespace engine {

namespace {

// Menu labels begin with an emoji. Qt 6.4 ignores U+FE0F and would draw a monochrome fallback
// glyph, so the colour emoji face goes first and the text face after it.
void preferColourEmoji(QMenu& menu) {
    QFont font = menu.font();
    const QString textFamily = font.family();
    font.setFamilies({QStringLiteral("Noto Color Emoji"), textFamily});
    menu.setFont(font);
}

} // namespace

QtSystemTray::QtSystemTray() = default;

QtSystemTray::~QtSystemTray() {
    remove();
}

bool QtSystemTray::isAvailable() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

QSystemTrayIcon* QtSystemTray::ensureIcon() {
    if (!m_icon) {
        m_icon = std::make_unique<QSystemTrayIcon>();
        connect(m_icon.get(), &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    const QString name = eventName(reason);
                    if (m_handler && !name.isEmpty())
                        m_handler(name);
                });
        if (m_menu)
            m_icon->setContextMenu(m_menu.get());
    }
    return m_icon.get();
}

void QtSystemTray::setIcon(const QIcon& icon, const QString& title, const QString& tooltip) {
    QSystemTrayIcon* trayIcon = ensureIcon();
    trayIcon->setIcon(icon);
    // A tray icon has no title of its own on the desktop; hosts that show one take it from the
    // tooltip's first line, so the tooltip says it all.
    Q_UNUSED(title);
    trayIcon->setToolTip(tooltip);
    trayIcon->show();
}

void QtSystemTray::setMenu(const std::vector<engine::TrayMenuItem>& items) {
    auto menu = std::make_unique<QMenu>();
    menu->setAccessibleName(QStringLiteral("VRNT Wallet"));
    preferColourEmoji(*menu);
    for (const engine::TrayMenuItem& item : items) {
        if (item.label.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(item.label);
        // The module's action may end the program; let the menu close first. An item whose menu
        // was replaced or removed in the meantime no longer acts.
        connect(
            action, &QAction::triggered, this,
            [guard = QPointer<QAction>(action), run = item.action] {
                if (guard && run)
                    run();
            },
            Qt::QueuedConnection);
    }
    // The context menu is handed to the tray too: desktops with a status-notifier host show it
    // themselves and never report a right click to the program.
    if (m_icon)
        m_icon->setContextMenu(menu.get());
    m_menu = std::move(menu);
}

void QtSystemTray::popUpMenu() {
    // Where the tray already opened the menu for the same right click, it stays as it is.
    if (m_menu && !m_menu->isVisible())
        m_menu->popup(QCursor::pos());
}

void QtSystemTray::setEventHandler(std::function<void(const QString& event)> handler) {
    m_handler = std::move(handler);
}

void QtSystemTray::showMessage(const QString& title, const QString& message) {
    if (m_icon && m_icon->isVisible())
        m_icon->showMessage(title, message);
}

void QtSystemTray::remove() {
    m_handler = nullptr;
    if (m_icon)
        m_icon->hide();
    m_icon.reset();
    m_menu.reset();
}

QString QtSystemTray::eventName(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        return QStringLiteral("click");
    case QSystemTrayIcon::Context:
        return QStringLiteral("right-click");
    case QSystemTrayIcon::DoubleClick:
        return QStringLiteral("double-click");
    case QSystemTrayIcon::MiddleClick:
        return QStringLiteral("middle-click");
    case QSystemTrayIcon::Unknown:
        break;
    }
    return {};
}

} // namespace engine
