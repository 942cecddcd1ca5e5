// The installer check and start on Windows, through the Qt-free layer that the wine suite tests:
// WinVerifyTrust plus the Authenticode chain policy, and CreateProcessW without a search path.
// VRNT_UPDATE_CA_FILE is not consulted here: on Windows the system's certificate stores are the
// only trust anchors, and a setting that an environment variable or a command-line option can
// change must not widen them.
#include "app/platform/installer_verifier.h"

#include "platform_win/process.h"
#include "platform_win/trust.h"

#include <QDir>

QCoro::Task<InstallerVerdict> InstallerVerifier::verify(const QString& path) {
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    const platform_win::SignatureCheck check = platform_win::VerifyFileSignature(native);
    if (check.trusted)
        co_return InstallerVerdict{true, {}};
    const QString reason =
        QString::fromUtf8(check.reason.data(), static_cast<qsizetype>(check.reason.size()));
    co_return InstallerVerdict{false, reason.isEmpty() ? QStringLiteral("подпись установщика недействительна")
                                                       : reason};
}

bool InstallerVerifier::startDetached(const QString& path, QString* error) {
    if (platform_win::StartInstaller(QDir::toNativeSeparators(path).toStdWString()))
        return true;
    if (error)
        *error = QStringLiteral("не удалось запустить установщик");
    return false;
}
