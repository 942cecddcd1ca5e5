#include "app/varnet_app.h"

#include "app/platform/assets.h"
#include "app/services/http_client.h"
#include "app/services/update_service.h"
#include "app/tray_notification.h"
#include "app/ui/detach.h"
#include "app/ui/root_view.h"

#include <QCoreApplication>
#include <QIcon>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

VarnetApp::VarnetApp(const engine::Facilities& facilities, QWidget* parent)
    : QWidget(parent)
    , m_facilities(facilities) {
    setObjectName(QStringLiteral("varnetApp"));
    setWindowTitle(kTitle);
    setAccessibleName(kTitle);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_rootView = new ui::RootView(&VarnetApp::createRootRoute, this);
    layout->addWidget(m_rootView);

    TrayNotification::useNotifications(m_facilities.notifications);
    if (m_facilities.window)
        m_facilities.window->setCloseListener([this] { onWindowClose(); });
    setUpTray();
    setUpWindow();
    // Neither is waited for; a failure only costs the notification.
    ui::detach(TrayNotification::preload());
    warmUpPowerShell();
}

VarnetApp::~VarnetApp() {
    if (m_facilities.window)
        m_facilities.window->setCloseListener(nullptr);
    if (m_facilities.tray) {
        m_facilities.tray->setEventHandler(nullptr);
        m_facilities.tray->remove();
    }
}

void VarnetApp::applyWindowSettings(engine::WindowManager& window) {
    window.restoreNormal();
    window.setSize(QSize(400, 700));
    window.center();
    window.setMinimumSize(QSize(350, 600));
    window.setSkipTaskbar(false);
    window.setTitle(kTitle);
    window.show();
    window.focus();
}

void VarnetApp::quitForUpdate(VarnetApp* root) {
    // The tray menu's exit: the host window closes for real, and its end (the host's own loop on
    // Windows, Qt's here) tears the module down and leaves the process with 0. QCoreApplication's
    // exit alone would end nothing on Windows, where Qt does not run the loop.
    if (root && root->m_facilities.window) {
        root->exitApp();
        return;
    }
    // No window to close (a host without the window facility): the root goes on the next turn of
    // the loop, never under the feet of the update flow that called here, and the loop ends.
    QTimer::singleShot(0, QCoreApplication::instance(), [root = QPointer<VarnetApp>(root)] {
        HttpClient::shutdown();
        delete root.data();
        QCoreApplication::exit(0);
    });
}

void VarnetApp::installUpdateQuit(VarnetApp* root) {
    UpdateService::setQuitHandler([root = QPointer<VarnetApp>(root)] { quitForUpdate(root.data()); });
}

void VarnetApp::setUpTray() {
    engine::SystemTray* tray = m_facilities.tray;
    if (!tray)
        return;
    tray->setIcon(QIcon(Assets::path(kTrayIconAsset)), kTitle, kTrayTooltip);
    tray->setMenu({
        {kOpenItem, [this] { showMainWindow(); }},
        {QString(), nullptr},
        {kExitItem, [this] { exitApp(); }},
    });
    tray->setEventHandler([this](const QString& event) { onTrayEvent(event); });
}

void VarnetApp::setUpWindow() {
    if (m_facilities.window)
        m_facilities.window->setPreventClose(true);
}

void VarnetApp::onTrayEvent(const QString& event) {
    if (event == QLatin1String("click"))
        showMainWindow();
    else if (event == QLatin1String("right-click") && m_facilities.tray)
        m_facilities.tray->popUpMenu();
}

void VarnetApp::onWindowClose() {
    if (m_exitRequested)
        return;
    // Without a notification area there is no way back to a hidden window, so a close is a close.
    if (!m_facilities.tray || !m_facilities.tray->isAvailable()) {
        exitApp();
        return;
    }
    TrayNotification::show();
    playCloseSound();
    if (m_facilities.window)
        m_facilities.window->hide();
}

void VarnetApp::showMainWindow() {
    if (m_facilities.window)
        m_facilities.window->show();
}

void VarnetApp::exitApp() {
    m_exitRequested = true;
    if (!m_facilities.window)
        return;
    m_facilities.window->setPreventClose(false);
    m_facilities.window->close();
}

#ifndef Q_OS_WIN
void VarnetApp::warmUpPowerShell() {}

void VarnetApp::playCloseSound() {
    if (m_facilities.notifications)
        m_facilities.notifications->playAlertSound();
}
#endif
