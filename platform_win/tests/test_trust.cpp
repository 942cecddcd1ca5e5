// Runs in the directory that make_signed_files.sh filled.

#include "check.h"
#include "platform_win/trust.h"
#include "support.h"

#include <wincrypt.h>

#include <optional>
#include <string>

using platform_win::SignatureCheck;
using platform_win::VerifyFileSignature;

namespace {

std::wstring Here(const wchar_t* name) {
    wchar_t full[MAX_PATH * 4];
    const DWORD length = GetFullPathNameW(name, static_cast<DWORD>(std::size(full)), full, nullptr);
    return std::wstring(full, length);
}

SignatureCheck Verify(const wchar_t* name) {
    const auto check = VerifyFileSignature(Here(name));
    const auto hex = [](std::optional<DWORD> value) {
        char text[16] = "none";
        if (value) {
            std::snprintf(text, sizeof(text), "0x%08lX", static_cast<unsigned long>(*value));
        }
        return std::string(text);
    };
    std::printf("     %-16s WinVerifyTrust 0x%08lX, chain errors %s, policy %s -> %s\n",
                platform_win::ToUtf8(name).c_str(), static_cast<unsigned long>(check.trustResult),
                hex(check.chainErrors).c_str(), hex(check.policyError).c_str(),
                check.trusted ? "trusted" : check.reason.c_str());
    return check;
}

// The DER bytes of a PEM certificate file beside the test; empty when there is none.
std::string CertificateDer(const wchar_t* name) {
    const auto pem = support::ReadWholeFile(Here(name));
    if (!pem) {
        return {};
    }
    DWORD size = 0;
    if (!CryptStringToBinaryA(pem->data(), static_cast<DWORD>(pem->size()), CRYPT_STRING_BASE64HEADER,
                              nullptr, &size, nullptr, nullptr)) {
        return {};
    }
    std::string der(size, '\0');
    if (!CryptStringToBinaryA(pem->data(), static_cast<DWORD>(pem->size()), CRYPT_STRING_BASE64HEADER,
                              reinterpret_cast<BYTE*>(der.data()), &size, nullptr, nullptr)) {
        return {};
    }
    der.resize(size);
    return der;
}

// The throw-away CA of this run in the current user's root store, for as long as it lives. The
// store is closed right after each change: that is when the change reaches the registry, where
// the chain engine's own view of the store reads it.
class TrustedTestRoot {
public:
    TrustedTestRoot() {
        const auto der = support::ReadWholeFile(Here(L"ca.der"));
        if (!der) {
            return;
        }
        ca_ = CertCreateCertificateContext(X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der->data()),
                                           static_cast<DWORD>(der->size()));
        const HCERTSTORE store = OpenRoot();
        if (ca_ != nullptr && store != nullptr) {
            added_ =
                CertAddCertificateContextToStore(store, ca_, CERT_STORE_ADD_REPLACE_EXISTING, nullptr) != 0;
        }
        if (store != nullptr) {
            CertCloseStore(store, 0);
        }
    }
    ~TrustedTestRoot() {
        if (added_) {
            if (const HCERTSTORE store = OpenRoot()) {
                if (PCCERT_CONTEXT found = CertFindCertificateInStore(store, X509_ASN_ENCODING, 0,
                                                                      CERT_FIND_EXISTING, ca_, nullptr)) {
                    CertDeleteCertificateFromStore(found); // frees the context as well
                }
                CertCloseStore(store, 0);
            }
        }
        if (ca_ != nullptr) {
            CertFreeCertificateContext(ca_);
        }
    }
    TrustedTestRoot(const TrustedTestRoot&) = delete;
    TrustedTestRoot& operator=(const TrustedTestRoot&) = delete;
    bool Added() const { return added_; }

private:
    static HCERTSTORE OpenRoot() {
        return CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
    }

    PCCERT_CONTEXT ca_ = nullptr;
    bool added_ = false;
};

} // namespace

TEST_CASE("unsigned, non-PE and missing files are refused") {
    const wchar_t* rows[] = {L"unsigned.exe", L"notpe.exe", L"empty.exe", L"no_such_file.exe"};
    for (const auto* name : rows) {
        const auto check = Verify(name);
        CHECK(!check.trusted);
        CHECK(!check.reason.empty());
        CHECK(check.trustResult != ERROR_SUCCESS);
        CHECK_EQ(check.chainErrors, std::optional<DWORD>());
    }
}

TEST_CASE("a signature from an untrusted root is refused") {
    const wchar_t* rows[] = {L"signed.exe", L"foreign.exe"};
    for (const auto* name : rows) {
        const auto check = Verify(name);
        CHECK(!check.trusted);
        CHECK(!check.reason.empty());
        if (check.trustResult == ERROR_SUCCESS) {
            // A verifier that says yes anyway is overruled by the chain.
            REQUIRE(check.chainErrors.has_value());
            CHECK((*check.chainErrors & CERT_TRUST_IS_UNTRUSTED_ROOT) != 0);
            CHECK_EQ(check.policyError, std::optional<DWORD>(static_cast<DWORD>(CERT_E_UNTRUSTEDROOT)));
        }
    }
}

// The cases below run in a process of their own (--trusted-root): wine's chain engine reads the
// root store once per process, so the test root must be in place before the first check.

TEST_CASE("[trusted root] a signed file passes; expired, foreign and unsigned ones do not") {
    const auto signedFile = Verify(L"signed.exe");
    CHECK(signedFile.trusted);
    CHECK(signedFile.reason.empty());
    CHECK_EQ(signedFile.chainErrors, std::optional<DWORD>(CERT_TRUST_NO_ERROR));

    const auto expired = Verify(L"expired.exe");
    CHECK(!expired.trusted);
    if (expired.chainErrors) {
        CHECK((*expired.chainErrors & CERT_TRUST_IS_NOT_TIME_VALID) != 0);
    }
    CHECK(!Verify(L"foreign.exe").trusted);
    CHECK(!Verify(L"unsigned.exe").trusted);
}

// Who signed is handed back whatever the verdict, so that the caller can hold it to the signer it
// expects: a valid signature by the wrong certificate is no better than none.
TEST_CASE("[trusted root] the signing certificate is handed back") {
    const std::string leaf = CertificateDer(L"leaf.pem");
    const std::string foreign = CertificateDer(L"foreign.pem");
    REQUIRE(!leaf.empty());
    REQUIRE(!foreign.empty());
    CHECK(Verify(L"signed.exe").signerCertificate == leaf);
    CHECK(Verify(L"foreign.exe").signerCertificate == foreign);
    CHECK(Verify(L"unsigned.exe").signerCertificate.empty());
    CHECK(Verify(L"notpe.exe").signerCertificate.empty());
}

TEST_CASE("[trusted root] a signed file changed after signing is refused") {
    const auto tampered = Verify(L"tampered.exe");
    CHECK(!tampered.trusted);
}

int main() {
    const auto arguments = platform_win::CollectArguments();
    const bool trustedRoot = !arguments.empty() && arguments[0] == "--trusted-root";
    auto& cases = check::Registry();
    std::erase_if(cases, [trustedRoot](const check::Case& c) {
        return std::string(c.name).starts_with("[trusted root]") != trustedRoot;
    });
    std::optional<TrustedTestRoot> root;
    if (trustedRoot) {
        root.emplace();
        if (!root->Added()) {
            std::printf("the test root could not be added to the root store\n");
            return 1;
        }
    }
    return check::RunAllCases();
}
