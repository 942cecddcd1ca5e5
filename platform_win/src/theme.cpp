/*
 * Reads the user's light or dark choice from the registry and passes it to the window manager for
 * the title bar.
 */
#include "platform_win/theme.h"

#include <dwmapi.h>

namespace platform_win {

namespace {

// DWMWA_USE_IMMERSIVE_DARK_MODE; older SDK headers do not name it.
constexpr DWORD kUseImmersiveDarkMode = 20;

} // namespace

std::optional<bool> TitleBarDarkMode() {
    DWORD value = 0;
    DWORD size = sizeof(value);
    // The type filter makes a value of another type fail just like a missing one.
    if (RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, kAppsUseLightTheme, RRF_RT_REG_DWORD, nullptr,
                     &value, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return value == 0;
}

bool IsColorSetChange(LPARAM settingChangeLParam) {
    const auto* area = reinterpret_cast<const wchar_t*>(settingChangeLParam);
    // The lParam may be null, as not every settings change names an area; the comparison ignores
    // case.
    return area != nullptr && CompareStringOrdinal(area, -1, L"ImmersiveColorSet", -1, TRUE) == CSTR_EQUAL;
}

TitleBarThemeUpdate UpdateTitleBarTheme(HWND window) {
    TitleBarThemeUpdate update;
    const auto dark = TitleBarDarkMode();
    // Without a readable choice the window manager is not called, and applied stays false.
    if (!dark) {
        return update;
    }
    update.applied = true;
    update.dark = *dark ? TRUE : FALSE;
    update.result = DwmSetWindowAttribute(window, kUseImmersiveDarkMode, &update.dark, sizeof(update.dark));
    return update;
}

} // namespace platform_win
