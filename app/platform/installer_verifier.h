#pragma once

#include <QString>

#include <QCoro/QCoroTask>

// The checks and the start of a downloaded installer. A file is started only after verify()
// trusted it; both sides fail closed: no verifier, no trust anchor or any doubt means "refused".
struct InstallerVerdict {
    bool trusted = false;
    // Why the file is refused, for the user; empty when trusted.
    QString reason;
};

class InstallerVerifier {
public:
    // Authenticode check of the PE file: a valid signature whose signer chains to a trusted root.
    // Windows asks WinVerifyTrust; elsewhere osslsigncode checks it against the system CA bundle,
    // or against Config::current().updateCaFile when that is set.
    static QCoro::Task<InstallerVerdict> verify(const QString& path);

    // Starts the file as a process of its own, without arguments, and does not wait for it.
    // On failure returns false and puts the cause in `error`.
    static bool startDetached(const QString& path, QString* error);

    // Where osslsigncode is looked for; tests point it at a missing program.
    static void setVerifierProgram(const QString& program);
    static QString verifierProgram();

    static inline const QString kSystemCaBundle = QStringLiteral("/etc/ssl/certs/ca-certificates.crt");
};
