#pragma once

// The OS stores behind SealedStorage, in files without Qt headers: on Linux Qt's `signals` macro
// breaks the GLib headers that libsecret pulls in, and on Windows this keeps DPAPI testable with
// the bare cross compiler.

#include <string>
#include <vector>

namespace sealed_storage_backend {

#ifdef _WIN32

// CryptProtectData / CryptUnprotectData in the current user's scope, no UI.
// On failure they return false and put the cause (never the data) in `error`.
bool protect(const std::string& clear, std::string& sealed, std::string& error);
bool unprotect(const std::string& sealed, std::string& clear, std::string& error);

#else

enum class KeyringStatus {
    Found,       // `secrets` holds the stored data key texts (normally exactly one)
    Missing,     // the Secret Service answered and holds no data key
    Unavailable, // no Secret Service, an error, or the key is locked away; `error` says why
};

struct KeyringAnswer {
    KeyringStatus status = KeyringStatus::Unavailable;
    std::vector<std::string> secrets;
    std::string error;
};

// Looks the data key up in every collection, unlocking if needed.
KeyringAnswer lookupDataKey();
// Stores the data key (a text) in the default collection; Found (with the key) on success.
KeyringAnswer storeDataKey(const std::string& secret);

#endif

} // namespace sealed_storage_backend
