// The DPAPI side of SealedStorage on Windows (current-user scope), through the Qt-free layer that
// the wine suite exercises, so the sealing that ships is the sealing that is tested. No Qt
// headers here, so the file also builds with the bare mingw-w64 cross compiler. Links against
// crypt32 and platform_win.
#include "app/platform/sealed_storage_backend.h"

#include "platform_win/sealed.h"
#include "platform_win/win.h"

#include <wincrypt.h>

#include <cstdio>
#include <optional>

namespace sealed_storage_backend {

namespace {

std::string lastErrorText(const char* what) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%s (Windows error %lu)", what,
                  static_cast<unsigned long>(GetLastError()));
    return buffer;
}

// platform_win speaks in stored texts (marker + base64); this backend hands SealedStorage the
// DPAPI blob itself, which adds the same marker and base64 on its side.
std::optional<std::string> blobOf(std::string_view base64) {
    const auto length = static_cast<DWORD>(base64.size());
    DWORD size = 0;
    if (base64.empty() ||
        !CryptStringToBinaryA(base64.data(), length, CRYPT_STRING_BASE64, nullptr, &size, nullptr, nullptr))
        return std::nullopt;
    std::string blob(size, '\0');
    if (!CryptStringToBinaryA(base64.data(), length, CRYPT_STRING_BASE64,
                              reinterpret_cast<BYTE*>(blob.data()), &size, nullptr, nullptr))
        return std::nullopt;
    blob.resize(size);
    return blob;
}

std::optional<std::string> base64Of(const std::string& blob) {
    const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    const auto* data = reinterpret_cast<const BYTE*>(blob.data());
    const auto size = static_cast<DWORD>(blob.size());
    DWORD length = 0;
    if (!CryptBinaryToStringA(data, size, flags, nullptr, &length))
        return std::nullopt;
    std::string text(length, '\0');
    if (!CryptBinaryToStringA(data, size, flags, text.data(), &length))
        return std::nullopt;
    text.resize(length);
    return text;
}

} // namespace

bool protect(const std::string& clear, std::string& sealed, std::string& error) {
    const std::optional<std::string> stored = platform_win::Seal(clear);
    if (!stored) {
        error = lastErrorText("CryptProtectData failed");
        return false;
    }
    const std::optional<std::string> blob =
        blobOf(std::string_view(*stored).substr(platform_win::kSealedMarker.size()));
    if (!blob) {
        error = "the sealed value is not base64";
        return false;
    }
    sealed = *blob;
    return true;
}

bool unprotect(const std::string& sealed, std::string& clear, std::string& error) {
    const std::optional<std::string> encoded = base64Of(sealed);
    if (!encoded) {
        error = "the sealed value cannot be encoded";
        return false;
    }
    const std::optional<std::string> opened =
        platform_win::Unseal(std::string(platform_win::kSealedMarker) + *encoded);
    if (!opened) {
        error = lastErrorText("CryptUnprotectData failed");
        return false;
    }
    clear = *opened;
    return true;
}

} // namespace sealed_storage_backend
