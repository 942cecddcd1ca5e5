#include "platform_win/window.h"

#include "platform_win/theme.h"

#include <utility>

namespace platform_win {

SIZE OuterSizeForDpi(LONG clientWidth, LONG clientHeight, DWORD style, DWORD exStyle, UINT dpi) {
    using AdjustForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = reinterpret_cast<AdjustForDpiFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
    RECT frame{0, 0, clientWidth, clientHeight};
    // In a per-monitor-aware window the frame on a 150 % monitor is not the frame at the system DPI.
    if (!adjustForDpi || !adjustForDpi(&frame, style, FALSE, exStyle, dpi))
        AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

namespace {

constexpr wchar_t kClassName[] = L"VRNT_WALLET_WINDOW";
constexpr int kIconResource = 101;
constexpr UINT kDefaultDpi = 96;

UINT DefaultMonitorDpi(HMONITOR monitor) {
    // Shcore exists from Windows 8.1 on; loading it late keeps the program starting elsewhere.
    using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    UINT dpi = kDefaultDpi;
    if (HMODULE shcore = LoadLibraryW(L"Shcore.dll")) {
        auto getDpi = reinterpret_cast<GetDpiForMonitorFn>(
            reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")));
        UINT x = 0;
        UINT y = 0;
        if (getDpi != nullptr && SUCCEEDED(getDpi(monitor, 0 /* MDT_EFFECTIVE_DPI */, &x, &y)) && x != 0) {
            dpi = x;
        }
        FreeLibrary(shcore);
    }
    return dpi;
}

MonitorDpiQuery& DpiQuery() {
    static MonitorDpiQuery query = DefaultMonitorDpi;
    return query;
}

void EnableNonClientScaling(HWND window) {
    // Missing before Windows 10 1607; the frame then simply does not follow the DPI.
    using EnableFn = BOOL(WINAPI*)(HWND);
    if (HMODULE user32 = LoadLibraryW(L"User32.dll")) {
        if (auto enable = reinterpret_cast<EnableFn>(
                reinterpret_cast<void*>(GetProcAddress(user32, "EnableNonClientDpiScaling")))) {
            enable(window);
        }
        FreeLibrary(user32);
    }
}

} // namespace

Win32Window::Win32Window() {
    ++liveCount_;
}

Win32Window::~Win32Window() {
    --liveCount_;
    Close();
}

const wchar_t* Win32Window::ClassName() {
    return kClassName;
}

void Win32Window::SetMonitorDpiQuery(MonitorDpiQuery query) {
    DpiQuery() = query ? std::move(query) : MonitorDpiQuery(DefaultMonitorDpi);
}

void Win32Window::RegisterWindowClass() {
    WNDCLASSW windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(kIconResource));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kClassName;
    RegisterClassW(&windowClass);
    classRegistered_ = true;
}

bool Win32Window::Open(const std::wstring& title, LogicalPoint origin, LogicalSize size) {
    Close();
    if (!classRegistered_) {
        RegisterWindowClass();
    }
    const POINT target{origin.x, origin.y};
    const HMONITOR monitor = MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST);
    const double scale = DpiQuery()(monitor) / 96.0;
    const auto scaled = [scale](int logical) { return static_cast<int>(logical * scale); };

    const HWND created = CreateWindowExW(0, kClassName, title.c_str(), WS_OVERLAPPEDWINDOW, scaled(origin.x),
                                         scaled(origin.y), scaled(size.width), scaled(size.height), nullptr,
                                         nullptr, GetModuleHandleW(nullptr), this);
    if (created == nullptr) {
        return false;
    }
    FollowThemeChoice(created);
    return AfterCreate();
}

void Win32Window::FollowThemeChoice(HWND window) {
    // A choice that cannot be read changes nothing on the title bar, nor in what it was told.
    if (const TitleBarThemeUpdate update = UpdateTitleBarTheme(window); update.applied) {
        titleBarTheme_ = update;
    }
}

bool Win32Window::Reveal() {
    return ShowWindow(window_, SW_SHOWNORMAL) != 0;
}

void Win32Window::SetContent(HWND content) {
    content_ = content;
    SetParent(content_, window_);
    const RECT bounds = ClientBounds();
    MoveWindow(content_, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top,
               TRUE);
    SetFocus(content_);
}

RECT Win32Window::ClientBounds() const {
    RECT bounds{};
    GetClientRect(window_, &bounds);
    return bounds;
}

void Win32Window::Close() {
    BeforeDestroy();
    // The handle is cleared first: destroying the window re-enters here through WM_DESTROY.
    if (HWND window = std::exchange(window_, nullptr)) {
        DestroyWindow(window);
    }
    // Windows refuses to unregister a class while one of its windows still exists; the flag
    // then stays set and the outer Close retries once the window is gone.
    if (liveCount_ == 0 && classRegistered_ && UnregisterClassW(kClassName, GetModuleHandleW(nullptr))) {
        classRegistered_ = false;
    }
}

LRESULT CALLBACK Win32Window::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        auto* self = static_cast<Win32Window*>(create->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        EnableNonClientScaling(window);
        self->window_ = window;
        return DefWindowProcW(window, message, wparam, lparam);
    }
    if (auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
        return self->HandleMessage(window, message, wparam, lparam);
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    switch (message) {
    case WM_DESTROY:
        window_ = nullptr;
        Close();
        if (quitOnDestroy_) {
            PostQuitMessage(0);
        }
        return 0;
    case WM_DPICHANGED: {
        const auto* suggested = reinterpret_cast<const RECT*>(lparam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_SIZE:
        if (content_ != nullptr) {
            RECT bounds{};
            GetClientRect(window, &bounds);
            MoveWindow(content_, bounds.left, bounds.top, bounds.right - bounds.left,
                       bounds.bottom - bounds.top, TRUE);
        }
        return 0;
    case WM_ACTIVATE:
        if (content_ != nullptr) {
            SetFocus(content_);
        }
        return 0;
    case WM_DWMCOLORIZATIONCOLORCHANGED:
        FollowThemeChoice(window);
        return 0;
    case WM_SETTINGCHANGE:
        // The light/dark switch in Settings is announced under this name; other setting changes
        // leave the title bar alone.
        if (IsColorSetChange(lparam)) {
            FollowThemeChoice(window);
        }
        return DefWindowProcW(window, message, wparam, lparam);
    default:
        // The message's own handle rather than window_: after WM_DESTROY cleared it, the last
        // messages (WM_NCDESTROY) still deserve default handling.
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

int RunMessageLoop() {
    MSG message{};
    // GetMessageW answers -1 on an error; treating that as "go on" would spin forever.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

} // namespace platform_win
