#include "app/services/update_service.h"

#include "app/platform/config.h"
#include "app/platform/installer_verifier.h"
#include "app/services/http_client.h"
#include "app/services/update_document.h"
#include "app/ui/message_bar.h"
#include "app/varnet_app.h"
#include "app/widgets/update_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

namespace {

UpdateService::Launcher g_launcher;
std::function<void()> g_quitHandler;

// The root's destructor is the teardown the host runs at exit: it takes the tray icon away, so
// no icon lingers in the notification area once this process has gone.
void quitForInstaller() {
    HttpClient::shutdown();
    const QList<QWidget*> tops = QApplication::topLevelWidgets();
    for (QWidget* top : tops) {
        VarnetApp* app = qobject_cast<VarnetApp*>(top);
        if (!app)
            app = top->findChild<VarnetApp*>();
        if (app) {
            delete app;
            break;
        }
    }
    QCoreApplication::exit(0);
}

bool isUsableUrl(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

// Downloads, checks and starts; the empty text on success, else why not.
QCoro::Task<QString> fetchVerifyStart(QString url, UpdateService::ProgressAction progress, QString offered) {
    const QString tempPath = QDir::tempPath();
    const QDir tempDir(tempPath);
    if (tempPath.isEmpty() || !tempDir.exists())
        co_return QStringLiteral("нет временной папки");
    const QString path = tempPath + QLatin1Char('/') + UpdateService::installerFileName(offered);
    if (QFileInfo(path).absoluteDir() != QDir(QFileInfo(tempPath).absoluteFilePath()))
        co_return QStringLiteral("недопустимое имя файла");

    const QUrl target(url, QUrl::StrictMode);
    if (!isUsableUrl(target))
        co_return QStringLiteral("неверный адрес загрузки: %1").arg(url);

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        co_return QStringLiteral("не удалось создать файл %1: %2").arg(path, file.errorString());

    HttpRequest request;
    request.url = target;
    request.deadlineMs = UpdateService::kDownloadAnswerDeadlineMs;
    request.deadlineCoversBody = false;
    request.maxBodyBytes = -1;
    request.sink = &file;
    request.followRedirects = true;
    // Without a length there is nothing to measure against: the bar stays where it is.
    request.progress = [progress](qint64 received, qint64 total) {
        if (total > 0 && progress)
            progress(static_cast<double>(received) / static_cast<double>(total));
    };
    const HttpResult result = co_await HttpClient::send(request);

    file.close();
    if (result.timedOut)
        co_return QStringLiteral("сервер не ответил вовремя");
    if (result.sinkFailed)
        co_return QStringLiteral("не удалось записать файл: %1").arg(file.errorString());
    if (result.cancelled)
        co_return QStringLiteral("загрузка отменена");
    if (!result.answered())
        co_return result.errorString.isEmpty() ? QStringLiteral("загрузка прервана") : result.errorString;
    if (file.error() != QFileDevice::NoError)
        co_return QStringLiteral("не удалось записать файл: %1").arg(file.errorString());

    // Never skipped: whatever arrived is started only with a valid, trusted signature.
    const InstallerVerdict verdict = co_await InstallerVerifier::verify(path);
    if (!verdict.trusted)
        co_return verdict.reason;

    QString startError;
    const bool started =
        g_launcher ? g_launcher(path, &startError) : InstallerVerifier::startDetached(path, &startError);
    if (!started)
        co_return startError.isEmpty() ? QStringLiteral("не удалось запустить установщик") : startError;
    co_return QString();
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

QCoro::Task<void> UpdateService::showUpdateDialog(QWidget* context, UpdateOffer offer) {
    auto* dialog = new UpdateDialog(context, std::move(offer));
    co_await dialog->exec();
}

QCoro::Task<bool> UpdateService::downloadAndInstall(QWidget* context, QString url, ProgressAction progress,
                                                    QString offered) {
    QPointer<QWidget> shown = context;
    const QString error = co_await fetchVerifyStart(std::move(url), std::move(progress), std::move(offered));
    if (error.isEmpty()) {
        if (g_quitHandler)
            g_quitHandler();
        else
            quitForInstaller();
        co_return true;
    }
    if (shown && shown->isVisible())
        ui::showError(shown, kErrorPrefix + error, kErrorDurationMs);
    co_return false;
}

void UpdateService::setLauncher(Launcher launcher) {
    g_launcher = std::move(launcher);
}

void UpdateService::setQuitHandler(std::function<void()> handler) {
    g_quitHandler = std::move(handler);
}
