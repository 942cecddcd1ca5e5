#include "app/services/update_service.h"

#include "app/platform/config.h"
#include "app/platform/installer_folder.h"
#include "app/platform/installer_verifier.h"
#include "app/services/http_client.h"
#include "app/services/installer_download.h"
#include "app/services/update_document.h"

#include <QCoreApplication>
#include <QUrl>

namespace {

UpdateService::Launcher g_launcher;
std::function<void()> g_quitHandler;

void quit() {
    if (g_quitHandler) {
        g_quitHandler();
        return;
    }
    HttpClient::shutdown();
    QCoreApplication::exit(0);
}

// Downloads, checks and starts.
//
// The file that was verified is the file that is started because both happen in the private
// installer folder, which only this user can write: nobody else can replace or change the file
// between the check and the start. (Verifying and starting through one open handle is not open to
// us: the check runs in another process on Linux, and starting takes a path on both systems.) As
// a second line, the file's SHA-256 is taken before the check and compared again just before the
// start, with the folder checked once more: a file changed or replaced meanwhile is not started.
QCoro::Task<InstallOutcome> fetchVerifyStart(QString url, UpdateService::ProgressAction progress,
                                             QString offered) {
    InstallOutcome outcome;
    const QString folder = InstallerFolder::path();
    if (!InstallerFolder::makePrivate(folder, &outcome.error))
        co_return outcome;

    // Without a length there is nothing to measure against: the bar stays where it is.
    InstallerDownload::Progress fraction = [progress](qint64 received, qint64 total) {
        if (total > 0 && progress)
            progress(static_cast<double>(received) / static_cast<double>(total));
    };
    const InstallerDownload download = co_await InstallerDownload::fetch(
        std::move(url), folder, UpdateService::installerFileName(offered), std::move(fraction));
    if (!download.error.isEmpty()) {
        outcome.error = download.error;
        co_return outcome;
    }

    // Both hashes and the check run off the UI thread: the window keeps answering meanwhile.
    const QByteArray digest = co_await InstallerVerifier::digestOf(download.path);
    if (digest.isEmpty()) {
        outcome.error = QStringLiteral("не удалось прочитать установщик");
        co_return outcome;
    }
    // Never skipped: whatever arrived is started only with a valid, trusted signature by the
    // program's own signer.
    const InstallerVerdict verdict = co_await InstallerVerifier::verify(download.path);
    if (!verdict.trusted) {
        outcome.error = verdict.reason;
        co_return outcome;
    }
    const QByteArray digestAfter = co_await InstallerVerifier::digestOf(download.path);
    // From here to the start nothing waits: the folder and the bytes are as they were just seen.
    if (!InstallerFolder::makePrivate(folder, &outcome.error))
        co_return outcome;
    if (digestAfter != digest) {
        outcome.error = QStringLiteral("установщик изменился после проверки подписи");
        co_return outcome;
    }
    outcome.installer = download.path;

    QString startError;
    const bool started = g_launcher ? g_launcher(download.path, &startError)
                                    : InstallerVerifier::startDetached(download.path, &startError);
    if (!started) {
        outcome.error = startError.isEmpty() ? QStringLiteral("не удалось запустить установщик") : startError;
        co_return outcome;
    }
    outcome.started = true;
    co_return outcome;
}

} // namespace

QString UpdateOffer::toString() const {
    return QStringLiteral("{version: %1, download_url: %2, current: %3}").arg(version, downloadUrl, current);
}

QCoro::Task<std::optional<UpdateOffer>> UpdateService::checkForUpdate() {
    HttpRequest request;
    request.url = QUrl(Config::current().effectiveUpdateUrl());
    request.deadlineMs = kCheckDeadlineMs;
    request.followRedirects = true;
    const HttpResult result = co_await HttpClient::send(request);
    if (!result.answered() || result.status != 200 || !result.textValid)
        co_return std::nullopt;

    co_return readUpdateDocument(result.text);
}

QString UpdateService::installerPath(const QString& offered) {
    return InstallerFolder::path() + QLatin1Char('/') + installerFileName(offered);
}

QCoro::Task<InstallOutcome> UpdateService::downloadAndInstall(QString url, ProgressAction progress,
                                                              QString offered) {
    InstallOutcome outcome =
        co_await fetchVerifyStart(std::move(url), std::move(progress), std::move(offered));
    if (outcome.started)
        quit();
    co_return outcome;
}

void UpdateService::setLauncher(Launcher launcher) {
    g_launcher = std::move(launcher);
}

void UpdateService::setQuitHandler(std::function<void()> handler) {
    g_quitHandler = std::move(handler);
}
