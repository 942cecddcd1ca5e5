#pragma once

#include "platform_win/win.h"

#include <optional>

namespace platform_win {

// Where Windows keeps the user's app theme choice.
inline constexpr const wchar_t* kPersonalizeKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
inline constexpr const wchar_t* kAppsUseLightTheme = L"AppsUseLightTheme";

// Whether the title bar should be dark: true for "AppsUseLightTheme" = 0, false for any other
// DWORD, absent when the value is missing or not a DWORD (the title bar then keeps the system
// default).
std::optional<bool> TitleBarDarkMode();

struct TitleBarThemeUpdate {
    bool applied = false; // DwmSetWindowAttribute was called
    BOOL dark = FALSE;
    HRESULT result = S_OK; // what DwmSetWindowAttribute answered; the host does not act on it
};

// Whether a WM_SETTINGCHANGE's lParam names the light/dark switch ("ImmersiveColorSet").
bool IsColorSetChange(LPARAM settingChangeLParam);

// Makes the window's title bar follow the user's theme choice.
TitleBarThemeUpdate UpdateTitleBarTheme(HWND window);

} // namespace platform_win
