// trust_root.exe CA.der: puts a certificate into the current user's root store of the wine prefix
// it runs in, so that the programs started there afterwards trust what it issued (wine's chain
// engine reads the store once per process, at its first signature check). For e2e_wine.sh, whose
// wallet verifies an installer signed under the run's throw-away root; tst_installer does the same
// in-process (windows_session::TrustedRoot). Exit code 0 once the certificate is in the store.
#include <windows.h>

#include <wincrypt.h>

#include <cstdio>
#include <vector>

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fputs("usage: trust_root.exe CA.der\n", stderr);
        return 2;
    }
    FILE* file = _wfopen(argv[1], L"rb");
    if (!file) {
        std::fputs("trust_root: cannot open the certificate\n", stderr);
        return 1;
    }
    std::vector<BYTE> der;
    BYTE buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        der.insert(der.end(), buffer, buffer + n);
    std::fclose(file);

    PCCERT_CONTEXT certificate =
        CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()));
    if (!certificate) {
        std::fputs("trust_root: not a DER certificate\n", stderr);
        return 1;
    }
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
    const bool added = store && CertAddCertificateContextToStore(store, certificate,
                                                                 CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    const DWORD error = added ? 0 : GetLastError();
    // Closing the store writes the change to the registry, where other processes read it.
    if (store)
        CertCloseStore(store, 0);
    CertFreeCertificateContext(certificate);
    if (!added) {
        std::fprintf(stderr, "trust_root: the root store refused the certificate (error %lu)\n", error);
        return 1;
    }
    return 0;
}
