#pragma once

#include <QByteArray>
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
    // Authenticode check of the PE file: a valid signature whose signer chains to a trusted root
    // and whose signing certificate is this program's own (its SHA-256 is
    // Config::current().effectiveUpdateSigner()): a valid signature by anybody else is refused.
    // Windows asks WinVerifyTrust, on the work pool (it may fetch certificate chains); elsewhere
    // osslsigncode, a process of its own, checks it against the system CA bundle, or against
    // Config::current().updateCaFile when that is set. The UI thread never waits for either.
    static QCoro::Task<InstallerVerdict> verify(QString path);

    // SHA-256 of the file's bytes, read on the work pool; empty when it cannot be read.
    static QCoro::Task<QByteArray> digestOf(QString path);

    // Starts the file as a process of its own, without arguments, and does not wait for it.
    // On failure returns false and puts the cause in `error`.
    static bool startDetached(const QString& path, QString* error);

    // Where osslsigncode is looked for; tests point it at a missing program.
    static void setVerifierProgram(const QString& program);
    static QString verifierProgram();

    static inline const QString kSystemCaBundle = QStringLiteral("/etc/ssl/certs/ca-certificates.crt");
};
