// The installer check where WinVerifyTrust does not exist: osslsigncode verifies the Authenticode
// signature of the PE file (digest, signer, chain to a trust anchor) the way Windows would, and in
// the same run that the signing certificate is the pinned one (-require-leaf-hash: SHA-256 of the
// signer's DER certificate). One run reads the file once: the signature whose chain was checked is
// the one whose signer was compared, with no second parser that could see another signature.
#include "app/platform/installer_verifier.h"

#ifndef Q_OS_WIN

#include "app/platform/config.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <QCoro/QCoroProcess>

#include <memory>

namespace {

// Verification reads the file once and checks a handful of signatures; anything this slow is stuck.
constexpr int kVerifyTimeoutMs = 60000;

// osslsigncode says why in English among its report; the user gets the same reasons as on Windows.
QString reasonFor(const QByteArray& output) {
    if (output.contains("Unable to extract existing signature") || output.contains("No signature found"))
        return QStringLiteral("установщик не подписан");
    // osslsigncode 2.9's words, then 2.5's (Debian 12's own).
    if (output.contains("unsupported input file type") || output.contains("Unrecognized file type"))
        return QStringLiteral("файл не является установщиком Windows");
    if (output.contains("MISMATCH"))
        return QStringLiteral("подпись установщика не совпадает с его содержимым");
    // Signed by a certificate that is not this program's own, however valid its chain: to the user
    // that is the same refusal as an unknown root.
    if (output.contains("Leaf hash match: failed") || output.contains("Signature verification: failed"))
        return QStringLiteral("подпись установщика не заверена доверенным центром");
    return QStringLiteral("подпись установщика недействительна");
}

// The coroutine resumes inside the process's own finished signal; deleting it there would pull
// the object out from under the emission.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

InstallerVerdict refused(const QString& reason) {
    return InstallerVerdict{false, reason};
}

} // namespace

QCoro::Task<InstallerVerdict> InstallerVerifier::verify(QString path) {
    const QString program = QStandardPaths::findExecutable(verifierProgram());
    if (program.isEmpty())
        co_return refused(QStringLiteral("подпись установщика нечем проверить (нет osslsigncode)"));

    const QString configured = Config::current().updateCaFile;
    const QString caFile = configured.isEmpty() ? kSystemCaBundle : configured;
    if (!QFileInfo(caFile).isFile())
        co_return refused(QStringLiteral("нет файла доверенных сертификатов %1").arg(caFile));
    if (!QFileInfo(path).isFile())
        co_return refused(QStringLiteral("файл установщика не найден"));

    std::unique_ptr<QProcess, DeleteLater> process(new QProcess);
    process->setProcessChannelMode(QProcess::MergedChannels);
    // Arguments as a list: the path never passes through a shell.
    // The signer never comes from the file or the update document: the build's, or the setting's.
    const QString signer = QStringLiteral("SHA256:") + Config::current().effectiveUpdateSigner();
    const QStringList arguments{QStringLiteral("verify"),
                                QStringLiteral("-CAfile"),
                                caFile,
                                QStringLiteral("-require-leaf-hash"),
                                signer,
                                QStringLiteral("-in"),
                                path};
    if (!co_await qCoro(process.get()).start(program, arguments))
        co_return refused(QStringLiteral("osslsigncode не запустился: %1").arg(process->errorString()));
    if (!co_await qCoro(process.get()).waitForFinished(kVerifyTimeoutMs)) {
        process->kill();
        process->waitForFinished(1000);
        co_return refused(QStringLiteral("проверка подписи не завершилась"));
    }
    const QByteArray output = process->readAll();
    // Only the exit code decides; the text merely explains a refusal.
    if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0)
        co_return refused(reasonFor(output));
    co_return InstallerVerdict{true, {}};
}

bool InstallerVerifier::startDetached(const QString& path, QString* error) {
    QFile file(path);
    if (!file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ReadOwner)) {
        if (error)
            *error = QStringLiteral("не удалось сделать установщик исполняемым: %1").arg(file.errorString());
        return false;
    }
    QProcess process;
    process.setProgram(path);
    process.setArguments({});
    process.setStandardInputFile(QProcess::nullDevice());
    if (!process.startDetached()) {
        if (error)
            *error = QStringLiteral("не удалось запустить установщик");
        return false;
    }
    return true;
}

#endif
