// The installer check and start on Windows, through the Qt-free layer that the wine suite tests:
// WinVerifyTrust plus the Authenticode chain policy, and CreateProcessW without a search path.
// VRNT_UPDATE_CA_FILE is not consulted here: on Windows the system's certificate stores are the
// only trust anchors, and a setting that an environment variable or a command-line option can
// change must not widen them. On top of that, the signing certificate must be the pinned one.
#include "app/platform/installer_verifier.h"

#include "app/platform/config.h"
#include "app/platform/work_pool.h"

#include "platform_win/process.h"
#include "platform_win/trust.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace {

// What the work pool hands back: Windows' verdict and the signer's fingerprint.
struct Checked {
    platform_win::SignatureCheck check;
    QString signer; // SHA-256 of the signing certificate, lower-case hex; empty without one
};

Checked checkFile(const std::wstring& path) {
    Checked checked{platform_win::VerifyFileSignature(path), {}};
    const std::string& der = checked.check.signerCertificate;
    if (!der.empty()) {
        const QByteArray bytes(der.data(), static_cast<qsizetype>(der.size()));
        checked.signer =
            QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    }
    return checked;
}

} // namespace

QCoro::Task<InstallerVerdict> InstallerVerifier::verify(QString path) {
    // Read before the wait: the signer never comes from the file or the update document.
    const QString pinned = Config::current().effectiveUpdateSigner();
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    // WinVerifyTrust hashes the whole file and may fetch certificate chains over the network: never
    // on the UI thread. A named future: g++ 12 destroys a temporary of a co_await expression twice.
    QFuture<Checked> checking = QtConcurrent::run(WorkPool::instance(), checkFile, native);
    const Checked checked = co_await checking;
    if (checked.check.trusted) {
        if (!checked.signer.isEmpty() && checked.signer == pinned)
            co_return InstallerVerdict{true, {}};
        // A valid signature by somebody else: to the user, the same as an unknown root.
        co_return InstallerVerdict{false,
                                   QStringLiteral("подпись установщика не заверена доверенным центром")};
    }
    const QString reason =
        QString::fromUtf8(checked.check.reason.data(), static_cast<qsizetype>(checked.check.reason.size()));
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
