/*
 * Checks a file's Authenticode signature and explains a refusal in words for the user.
 * VerifyFileSignature runs WinVerifyTrust and keeps its state open while it reads the signer's
 * chain, copies the signing certificate and puts the chain to the Authenticode policy. Only after
 * the state is closed are the collected results weighed, and the first objection found supplies
 * the reason.
 */
#include "platform_win/trust.h"

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <cstdio>

namespace platform_win {

namespace {

std::string Hex(unsigned long value) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08lX", value);
    return text;
}

std::string ReasonFor(LONG trustResult) {
    // The TRUST_E and CERT_E constants are HRESULTs, so the LONG is cast to match them; codes
    // without a text of their own appear in hexadecimal.
    switch (static_cast<HRESULT>(trustResult)) {
    case TRUST_E_NOSIGNATURE:
        return "установщик не подписан";
    case TRUST_E_SUBJECT_FORM_UNKNOWN:
    case TRUST_E_PROVIDER_UNKNOWN:
        return "файл не является установщиком Windows";
    case TRUST_E_BAD_DIGEST:
        return "подпись установщика не совпадает с его содержимым";
    case CERT_E_UNTRUSTEDROOT:
    case CERT_E_CHAINING:
        return "подпись установщика не заверена доверенным центром";
    case CERT_E_EXPIRED:
        return "срок действия подписи установщика истёк";
    default:
        return "подпись установщика недействительна (" + Hex(static_cast<unsigned long>(trustResult)) + ")";
    }
}

} // namespace

SignatureCheck VerifyFileSignature(const std::wstring& path) {
    SignatureCheck check;

    WINTRUST_FILE_INFO file{};
    file.cbStruct = sizeof(file);
    file.pcwszFilePath = path.c_str();

    WINTRUST_DATA data{};
    data.cbStruct = sizeof(data);
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    data.dwStateAction = WTD_STATEACTION_VERIFY;

    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    // INVALID_HANDLE_VALUE in place of a window tells WinVerifyTrust that there is no interactive
    // user.
    check.trustResult = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);

    // The state stays open until WTD_STATEACTION_CLOSE, so the signer's chain can be read here.
    if (data.hWVTStateData != nullptr) {
        if (CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(data.hWVTStateData)) {
            // Index 0 with FALSE selects the primary signer, not a countersigner such as a
            // timestamp.
            CRYPT_PROVIDER_SGNR* signer = WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0);
            if (signer != nullptr && signer->pChainContext != nullptr) {
                check.chainErrors = signer->pChainContext->TrustStatus.dwErrorStatus;
                // The chain's first element is the certificate that signed the file.
                const CERT_CHAIN_CONTEXT* chain = signer->pChainContext;
                if (chain->cChain > 0 && chain->rgpChain[0]->cElement > 0) {
                    const CERT_CONTEXT* leaf = chain->rgpChain[0]->rgpElement[0]->pCertContext;
                    // The bytes are copied because the chain belongs to the state data and is gone
                    // after the close below.
                    check.signerCertificate.assign(reinterpret_cast<const char*>(leaf->pbCertEncoded),
                                                   leaf->cbCertEncoded);
                }
                CERT_CHAIN_POLICY_PARA para{};
                para.cbSize = sizeof(para);
                CERT_CHAIN_POLICY_STATUS status{};
                status.cbSize = sizeof(status);
                if (CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_AUTHENTICODE, signer->pChainContext,
                                                     &para, &status)) {
                    check.policyError = status.dwError;
                } else {
                    // FALSE means that the policy could not be checked at all, which is recorded
                    // as an error so that it cannot pass for acceptance.
                    check.policyError = static_cast<DWORD>(TRUST_E_FAIL);
                }
            }
        }
    }
    // Each verify call needs a matching close, even after a refusal, or the state data leaks. The
    // close's answer is ignored, so trustResult keeps the verdict.
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);

    if (check.trustResult != ERROR_SUCCESS) {
        check.reason = ReasonFor(check.trustResult);
    } else if (!check.chainErrors || !check.policyError) {
        // The verifier answered success but no signer chain could be read, so the file is treated
        // as unsigned.
        check.reason = ReasonFor(TRUST_E_NOSIGNATURE);
    } else if ((*check.chainErrors & CERT_TRUST_IS_NOT_TIME_VALID) != 0) {
        // Tested before the policy result, so a chain outside its validity period is reported as
        // expired even when the policy names another error.
        check.reason = ReasonFor(CERT_E_EXPIRED);
    } else if (*check.policyError != 0) {
        check.reason = ReasonFor(static_cast<LONG>(*check.policyError));
    } else if (*check.chainErrors != CERT_TRUST_NO_ERROR) {
        // Catches chain error bits that the policy let through; the file is accepted only when all
        // four tests find nothing.
        check.reason = ReasonFor(CERT_E_CHAINING);
    } else {
        check.trusted = true;
    }
    return check;
}

} // namespace platform_win
