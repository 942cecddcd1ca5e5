#include "app/platform/installer_verifier.h"

#include "app/platform/work_pool.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace {

QString g_verifierProgram = QStringLiteral("osslsigncode");

} // namespace

void InstallerVerifier::setVerifierProgram(const QString& program) {
    g_verifierProgram = program.isEmpty() ? QStringLiteral("osslsigncode") : program;
}

QString InstallerVerifier::verifierProgram() {
    return g_verifierProgram;
}

QCoro::Task<QByteArray> InstallerVerifier::digestOf(QString path) {
    // An installer is tens of megabytes: a frame's worth of hashing many times over.
    const auto digest = [](const QString& file) {
        QFile input(file);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (!input.open(QIODevice::ReadOnly) || !hash.addData(&input))
            return QByteArray();
        return hash.result();
    };
    // A named future: g++ 12 destroys a temporary of a co_await expression twice.
    QFuture<QByteArray> reading = QtConcurrent::run(WorkPool::instance(), digest, path);
    co_return co_await reading;
}
