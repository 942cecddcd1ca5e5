#pragma once

#include "engine/facilities.h"

#include <QWidget>

namespace ui {
class RootView;
}

// The root of the application: the window's content (the navigator with the route "/" first),
// and the wallet's life in the notification area. Closing the window hides it to the tray with a
// sound and a notification; only the tray menu's exit item ends the program.
class VarnetApp : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("VRNT Wallet");
    static inline const QString kTrayIconAsset = QStringLiteral("assets/tray/tray_icon.ico");
    static inline const QString kTrayTooltip = QStringLiteral("Varnet Wallet");
    static inline const QString kOpenItem = QStringLiteral("🖥  Открыть кошелёк");
    static inline const QString kExitItem = QStringLiteral("🚪  Закрыть кошелёк");

    // The facilities are the host's and outlive this object.
    explicit VarnetApp(const engine::Facilities& facilities, QWidget* parent = nullptr);
    ~VarnetApp() override;

    // Size 400 x 700, centred, minimum 350 x 600, in the taskbar, titled; then shown and focused.
    static void applyWindowSettings(engine::WindowManager& window);
    // The screen behind the route "/": the first screen, and where a wallet reset returns to.
    static QWidget* createRootRoute();
    // How the program ends once an accepted update's installer runs: the way the tray menu's exit
    // item ends it (exit flag, prevent-close off, the window's close posted), so that the host's
    // own loop ends and the process exits with 0 after the root and its tray icon are gone. Without
    // a window facility: the root is deleted and the Qt event loop exits with 0.
    static void quitForUpdate(VarnetApp* root);
    // Makes quitForUpdate of `root` the update flow's end (UpdateService's quit hook): the module's
    // entry does it, and so do the tests that prove that end.
    static void installUpdateQuit(VarnetApp* root);

    ui::RootView* rootView() const { return m_rootView; }
    bool exitRequested() const { return m_exitRequested; }

private:
    void setUpTray();
    void setUpWindow();
    void onTrayEvent(const QString& event);
    void onWindowClose();
    void showMainWindow();
    void exitApp();

    // PowerShell's cold start is paid here rather than at the first notification (Windows).
    static void warmUpPowerShell();
    void playCloseSound();

    engine::Facilities m_facilities;
    ui::RootView* m_rootView = nullptr;
    bool m_exitRequested = false;
};
