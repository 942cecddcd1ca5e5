#include "app/win_engine/window_manager.h"

#include "engine/engine_abi_win.h"
#include "platform_win/window.h"

#include <QTimer>

#include <algorithm>
#include <utility>

namespace win_engine {

namespace {

UINT WindowDpi(HWND window) {
    // GetDpiForWindow exists from Windows 10 1607 on; before, everything is 96 DPI to us.
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    static const auto getDpi = reinterpret_cast<GetDpiForWindowFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    const UINT dpi = getDpi ? getDpi(window) : 0;
    return dpi != 0 ? dpi : 96;
}

UINT ActivateMessage() {
    static const UINT message = RegisterWindowMessageW(engine::win::kActivateMessage);
    return message;
}

UINT QuitMessage() {
    static const UINT message = RegisterWindowMessageW(engine::win::kQuitMessage);
    return message;
}

} // namespace

WindowManager::WindowManager(HWND window)
    : m_window(window) {}

double WindowManager::scale() const {
    return WindowDpi(m_window) / 96.0;
}

SIZE WindowManager::outerSize(QSize logical) const {
    const UINT dpi = WindowDpi(m_window);
    const double factor = dpi / 96.0;
    return platform_win::OuterSizeForDpi(static_cast<LONG>(logical.width() * factor),
                                         static_cast<LONG>(logical.height() * factor),
                                         static_cast<DWORD>(GetWindowLongPtrW(m_window, GWL_STYLE)),
                                         static_cast<DWORD>(GetWindowLongPtrW(m_window, GWL_EXSTYLE)), dpi);
}

void WindowManager::restoreNormal() {
    if (!IsIconic(m_window) && !IsZoomed(m_window))
        return;
    // A hidden window is restored without being shown: only its placement changes.
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    GetWindowPlacement(m_window, &placement);
    placement.showCmd = IsWindowVisible(m_window) ? SW_RESTORE : SW_HIDE;
    placement.flags &= ~static_cast<UINT>(WPF_RESTORETOMAXIMIZED);
    SetWindowPlacement(m_window, &placement);
}

void WindowManager::setSize(QSize logical) {
    const SIZE outer = outerSize(logical);
    SetWindowPos(m_window, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void WindowManager::center() {
    RECT frame{};
    GetWindowRect(m_window, &frame);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (!GetMonitorInfoW(MonitorFromWindow(m_window, MONITOR_DEFAULTTONEAREST), &monitor))
        return;
    const RECT& work = monitor.rcWork;
    const LONG width = frame.right - frame.left;
    const LONG height = frame.bottom - frame.top;
    const LONG x = work.left + (work.right - work.left - width) / 2;
    const LONG y = work.top + (work.bottom - work.top - height) / 2;
    SetWindowPos(m_window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void WindowManager::setMinimumSize(QSize logical) {
    m_minimum = logical;
    // A window smaller than the new minimum grows to it at once.
    RECT client{};
    GetClientRect(m_window, &client);
    const double factor = scale();
    const int width = static_cast<int>((client.right - client.left) / factor);
    const int height = static_cast<int>((client.bottom - client.top) / factor);
    if (width < logical.width() || height < logical.height())
        setSize(QSize(std::max(width, logical.width()), std::max(height, logical.height())));
}

void WindowManager::setSkipTaskbar(bool skip) {
    // A tool window is the kind the taskbar leaves out; the change takes effect when the window
    // is next shown, so a shown window is shown again.
    const LONG_PTR style = GetWindowLongPtrW(m_window, GWL_EXSTYLE);
    const LONG_PTR wanted = skip ? (style | WS_EX_TOOLWINDOW) & ~WS_EX_APPWINDOW : style & ~WS_EX_TOOLWINDOW;
    if (wanted == style)
        return;
    const bool visible = IsWindowVisible(m_window);
    if (visible)
        ShowWindow(m_window, SW_HIDE);
    SetWindowLongPtrW(m_window, GWL_EXSTYLE, wanted);
    if (visible)
        ShowWindow(m_window, SW_SHOW);
}

void WindowManager::setTitle(const QString& title) {
    SetWindowTextW(m_window, reinterpret_cast<const wchar_t*>(title.utf16()));
}

void WindowManager::show() {
    if (!m_revealed) {
        m_showPending = true; // the host's reveal shows it
        return;
    }
    ShowWindow(m_window, IsIconic(m_window) ? SW_RESTORE : SW_SHOW);
}

void WindowManager::focus() {
    if (!m_revealed) {
        m_focusPending = true;
        return;
    }
    SetForegroundWindow(m_window);
    SetActiveWindow(m_window);
}

void WindowManager::hide() {
    ShowWindow(m_window, SW_HIDE);
}

bool WindowManager::isVisible() const {
    return IsWindowVisible(m_window) != FALSE;
}

void WindowManager::setPreventClose(bool prevent) {
    m_preventClose = prevent;
}

void WindowManager::close() {
    // Posted, never sent: the close destroys the engine, which must not happen under the caller's
    // feet while one of the module's own functions is still running.
    PostMessageW(m_window, WM_CLOSE, 0, 0);
}

void WindowManager::setCloseListener(std::function<void()> onWindowClose) {
    m_closeListener = std::move(onWindowClose);
}

void WindowManager::bringToFront() {
    restoreNormal();
    ShowWindow(m_window, IsIconic(m_window) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(m_window);
}

void WindowManager::quitForInstaller() {
    // What the tray menu's exit item does: with prevent-close off the close reaches the host,
    // which destroys the engine (the module and its tray icon with it) and leaves its loop with 0.
    // Whatever the module shows meanwhile (a dialog, a half-typed transfer) goes with it.
    m_preventClose = false;
    close();
}

void WindowManager::onRevealed() {
    m_revealed = true;
    m_showPending = false;
    if (std::exchange(m_focusPending, false))
        focus();
}

std::optional<LRESULT> WindowManager::handleMessage(UINT message, WPARAM /*wparam*/, LPARAM lparam) {
    switch (message) {
    case WM_CLOSE:
        if (!m_preventClose)
            return std::nullopt; // the host destroys the window
        // Heard on the next turn of the loop, as the module hears every window event, so that it
        // may hide or close the window without re-entering the close in progress.
        QTimer::singleShot(0, this, [this] {
            if (m_closeListener)
                m_closeListener();
        });
        return 0;
    case WM_GETMINMAXINFO: {
        if (m_minimum.isEmpty())
            return std::nullopt;
        auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
        const SIZE outer = outerSize(m_minimum);
        limits->ptMinTrackSize = {outer.cx, outer.cy};
        return 0;
    }
    case WM_SHOWWINDOW:
        if (!m_revealed)
            QTimer::singleShot(0, this, &WindowManager::onRevealed);
        return std::nullopt;
    default:
        if (message == ActivateMessage()) {
            bringToFront();
            return 0;
        }
        if (message == QuitMessage()) {
            quitForInstaller();
            return 0;
        }
        return std::nullopt;
    }
}

} // namespace win_engine
