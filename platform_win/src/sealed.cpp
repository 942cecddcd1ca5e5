/*
 * Seals short texts with DPAPI and opens them again, storing the result as printable text. Seal
 * encrypts, encodes the blob as base64 and puts the marker in front; Unseal checks for the marker,
 * then decodes and decrypts. Buffers that DPAPI allocates are held by LocalBlob, so they are
 * released on every return path. A failure at any step gives an absent value, never a partial one.
 */
#include "platform_win/sealed.h"

#include "platform_win/win.h"

#include <dpapi.h>
#include <wincrypt.h>

#include <vector>

namespace platform_win {

namespace {

// Owns a buffer that DPAPI allocated; the clear text it may hold is wiped before it is freed.
class LocalBlob {
public:
    LocalBlob() = default;
    // A copy would wipe and free the same buffer a second time.
    LocalBlob(const LocalBlob&) = delete;
    LocalBlob& operator=(const LocalBlob&) = delete;
    ~LocalBlob() {
        if (blob.pbData != nullptr) {
            SecureZeroMemory(blob.pbData, blob.cbData);
            LocalFree(blob.pbData);
        }
    }
    DATA_BLOB blob{0, nullptr};
};

std::optional<std::string> EncodeBase64(const BYTE* data, DWORD size) {
    const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    DWORD length = 0;
    // Without a buffer the call reports the length including the terminator: 3 bytes need 5
    // characters here, and the second call then reports 4.
    if (!CryptBinaryToStringA(data, size, flags, nullptr, &length)) {
        return std::nullopt;
    }
    std::string text(length, '\0');
    if (!CryptBinaryToStringA(data, size, flags, text.data(), &length)) {
        return std::nullopt;
    }
    text.resize(length); // the second call reports the length without the terminator
    return text;
}

std::optional<std::vector<BYTE>> DecodeBase64(std::string_view text) {
    // A stored value that is the marker alone ends here and counts as one that cannot be opened.
    if (text.empty()) {
        return std::nullopt;
    }
    DWORD size = 0;
    const auto length = static_cast<DWORD>(text.size());
    if (!CryptStringToBinaryA(text.data(), length, CRYPT_STRING_BASE64, nullptr, &size, nullptr, nullptr)) {
        return std::nullopt;
    }
    std::vector<BYTE> bytes(size);
    if (!CryptStringToBinaryA(text.data(), length, CRYPT_STRING_BASE64, bytes.data(), &size, nullptr,
                              nullptr)) {
        return std::nullopt;
    }
    bytes.resize(size);
    return bytes;
}

} // namespace

bool IsSealed(std::string_view stored) {
    return stored.starts_with(kSealedMarker);
}

std::optional<std::string> Seal(std::string_view clear) {
    // DPAPI's input structure has no const form; the cast only satisfies the type, as the input is
    // read and not written.
    DATA_BLOB input{static_cast<DWORD>(clear.size()),
                    reinterpret_cast<BYTE*>(const_cast<char*>(clear.data()))};
    LocalBlob sealed;
    // With UI forbidden the call fails where it would otherwise have to show a prompt.
    if (!CryptProtectData(&input, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &sealed.blob)) {
        return std::nullopt;
    }
    const auto encoded = EncodeBase64(sealed.blob.pbData, sealed.blob.cbData);
    if (!encoded) {
        return std::nullopt;
    }
    return std::string(kSealedMarker) + *encoded;
}

std::optional<std::string> Unseal(std::string_view stored) {
    if (!IsSealed(stored)) {
        return std::string(stored);
    }
    auto bytes = DecodeBase64(stored.substr(kSealedMarker.size()));
    if (!bytes) {
        return std::nullopt;
    }
    DATA_BLOB input{static_cast<DWORD>(bytes->size()), bytes->data()};
    LocalBlob clear;
    if (!CryptUnprotectData(&input, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &clear.blob)) {
        return std::nullopt;
    }
    // Copied by length, so zero bytes inside the text survive. DPAPI's own buffer is wiped when
    // clear goes out of scope; the returned copy belongs to the caller.
    return std::string(reinterpret_cast<const char*>(clear.blob.pbData), clear.blob.cbData);
}

} // namespace platform_win
