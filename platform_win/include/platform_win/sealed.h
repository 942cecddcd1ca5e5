#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform_win {

// A sealed value is this marker followed by the base64 of a DPAPI blob. A value without the
// marker is a clear value written by an earlier version.
inline constexpr std::string_view kSealedMarker = "dpapi:";

bool IsSealed(std::string_view stored);

// Seals with DPAPI in the current user's scope: only the same user on the same machine can open
// it. Absent when DPAPI refuses.
std::optional<std::string> Seal(std::string_view clear);

// Opens a sealed value; a clear value passes through unchanged. Absent when a sealed value
// cannot be opened (bad base64, tampered or foreign blob).
std::optional<std::string> Unseal(std::string_view stored);

} // namespace platform_win
