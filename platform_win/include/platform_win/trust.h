#pragma once

#include "platform_win/win.h"

#include <optional>
#include <string>

namespace platform_win {

struct SignatureCheck {
    // What WinVerifyTrust answered (ERROR_SUCCESS, TRUST_E_NOSIGNATURE, ...).
    LONG trustResult = 0;
    // The error bits of the signer's certificate chain (CERT_TRUST_NO_ERROR when clean); absent
    // when no signer was found.
    std::optional<DWORD> chainErrors;
    // What the Authenticode chain policy says about that chain (0 when it accepts it).
    std::optional<DWORD> policyError;
    // The DER encoding of the primary signature's signing certificate, whatever the verdict; empty
    // when no signer was found. The caller decides whether this signer is the one it expects.
    std::string signerCertificate;
    bool trusted = false;
    // Why the file is refused, for the user; empty when trusted.
    std::string reason;
};

// Authenticode check of a file before it is started. Trusted only when WinVerifyTrust accepts
// the file and the signer's chain is clean under the Authenticode policy as well; the second
// look costs nothing on Windows and catches verifiers that answer success for untrusted or
// expired chains.
SignatureCheck VerifyFileSignature(const std::wstring& path);

} // namespace platform_win
