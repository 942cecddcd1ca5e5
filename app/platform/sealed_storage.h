#pragma once

#include <QString>

#include <stdexcept>

// A sealed value could not be made or opened. The message names the cause, never the secret.
class SealError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Seals short secrets (the mnemonic, the TRON private key) with the operating system's per-user
// data protection before they go into the settings store.
//
// Sealed forms carry a marker:
//   Linux:   "sealed:v1:" + base64(nonce(12) || ciphertext || tag(16)), AES-256-GCM under a random
//            32-byte data key kept in the Secret Service (schema "org.varnet.wallet.DataKey",
//            created on the first seal). When no Secret Service answers, the data key lives in a
//            0600 file in the application data directory instead, and one warning line goes to
//            standard error (once per process).
//   Windows: "dpapi:" + base64(CryptProtectData output), current-user scope.
// A value without a marker is a clear value written by an earlier version: unseal returns it
// unchanged. A marked value that cannot be opened (wrong key, tampered, bad base64, the other
// OS's marker) throws SealError; it never yields an empty or substitute value.
class SealedStorage {
public:
    // Throws SealError when no data key can be had or encryption fails.
    static QString seal(const QString& clear);
    // Throws SealError for a marked value that cannot be opened.
    static QString unseal(const QString& stored);
    // True when the value carries a marker ("sealed:" or "dpapi:").
    static bool isSealed(const QString& stored);

    // Tests: keep the data key only in a file in this directory and never contact the Secret
    // Service (no warning is printed). An empty directory restores the normal behaviour.
    // No effect on Windows, where DPAPI needs no key.
    static void useKeyFileOnly(const QString& directory);
};
