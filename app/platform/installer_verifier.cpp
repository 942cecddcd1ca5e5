#include "app/platform/installer_verifier.h"

namespace {

QString g_verifierProgram = QStringLiteral("osslsigncode");

} // namespace

void InstallerVerifier::setVerifierProgram(const QString& program) {
    g_verifierProgram = program.isEmpty() ? QStringLiteral("osslsigncode") : program;
}

QString InstallerVerifier::verifierProgram() {
    return g_verifierProgram;
}
