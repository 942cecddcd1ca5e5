#pragma once

#include "engine/facilities.h"
#include "platform_win/win.h"

#include <QObject>

#include <optional>

namespace win_engine {

// The window-manager facility over the host's native top-level window. Sizes are logical pixels,
// scaled by the window's DPI; size and minimum size are those of the client area, where the view
// lives. Until the host has revealed the window with the first frame, show and focus requests are
// remembered rather than carried out, so that nothing half-drawn ever reaches the screen.
class WindowManager final : public QObject, public engine::WindowManager {
    Q_OBJECT
public:
    explicit WindowManager(HWND window);

    void restoreNormal() override;
    void setSize(QSize logical) override;
    void center() override;
    void setMinimumSize(QSize logical) override;
    void setSkipTaskbar(bool skip) override;
    void setTitle(const QString& title) override;
    void show() override;
    void focus() override;
    void hide() override;
    bool isVisible() const override;
    void setPreventClose(bool prevent) override;
    bool isPreventClose() const override { return m_preventClose; }
    void close() override;
    void setCloseListener(std::function<void()> onWindowClose) override;

    // The top-level messages this facility answers (close requests, minimum size, a later start's
    // activation, an installer's quit request, the reveal); absent for the others.
    std::optional<LRESULT> handleMessage(UINT message, WPARAM wparam, LPARAM lparam);
    // Brings the window back for a later start of the program, wherever it was.
    void bringToFront();
    // Ends the program for an installer or uninstaller that is about to replace or remove its
    // files (engine::win::kQuitMessage), the way the tray menu's exit item does.
    void quitForInstaller();

private:
    double scale() const;
    // The outer size of a window whose client area is `logical` at the window's DPI.
    SIZE outerSize(QSize logical) const;
    void onRevealed();

    HWND m_window;
    QSize m_minimum;
    bool m_revealed = false;
    bool m_showPending = false;
    bool m_focusPending = false;
    bool m_preventClose = false;
    std::function<void()> m_closeListener;
};

} // namespace win_engine
