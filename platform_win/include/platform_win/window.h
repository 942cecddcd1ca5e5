#pragma once

#include "platform_win/theme.h"
#include "platform_win/win.h"

#include <functional>
#include <string>

namespace platform_win {

struct LogicalPoint {
    int x = 0;
    int y = 0;
};

struct LogicalSize {
    int width = 0;
    int height = 0;
};

// The DPI of a monitor. The engine answers this in the real host; the default asks Shcore and
// falls back to 96 where it is missing.
using MonitorDpiQuery = std::function<UINT(HMONITOR)>;

// The outer size of a window whose client area is clientWidth × clientHeight physical pixels, with
// the frame that its styles give at dpi: AdjustWindowRectExForDpi where Windows has it (10, version
// 1607 on); before, AdjustWindowRectEx, which can only measure the frame at the system DPI.
SIZE OuterSizeForDpi(LONG clientWidth, LONG clientHeight, DWORD style, DWORD exStyle, UINT dpi);

// A top-level window with one child that fills its client area. Derived classes hook creation
// and destruction; the window procedure is shared by the whole class.
class Win32Window {
public:
    Win32Window();
    virtual ~Win32Window();
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Creates the native window, hidden, at origin and with the outer size given in logical
    // pixels and scaled for the monitor nearest to origin. An earlier native window of this
    // object is destroyed first.
    bool Open(const std::wstring& title, LogicalPoint origin, LogicalSize size);
    // Shows the window normally; returns what ShowWindow returns (whether it was visible).
    bool Reveal();
    void SetContent(HWND content);
    void SetQuitOnDestroy(bool quitOnDestroy) { quitOnDestroy_ = quitOnDestroy; }
    RECT ClientBounds() const;
    void Close();

    HWND GetHandle() const { return window_; }
    HWND GetContent() const { return content_; }
    // What the title bar was last told about the user's light or dark choice.
    const TitleBarThemeUpdate& TitleBarTheme() const { return titleBarTheme_; }

    static int LiveCount() { return liveCount_; }
    static bool ClassRegistered() { return classRegistered_; }
    static const wchar_t* ClassName();
    static void SetMonitorDpiQuery(MonitorDpiQuery query);

protected:
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
    virtual bool AfterCreate() { return true; }
    virtual void BeforeDestroy() {}

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
    static void RegisterWindowClass();
    void FollowThemeChoice(HWND window);

    HWND window_ = nullptr;
    HWND content_ = nullptr;
    bool quitOnDestroy_ = false;
    TitleBarThemeUpdate titleBarTheme_;

    // Only the main thread touches these, as it owns every window.
    static inline int liveCount_ = 0;
    static inline bool classRegistered_ = false;
};

// Runs the thread's message loop until WM_QUIT and returns the quit code.
int RunMessageLoop();

} // namespace platform_win
