#include "app/services/update_service.h"

#include "app/platform/config.h"
#include "app/platform/installer_verifier.h"
#include "app/services/http_client.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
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

// A document value read as text: missing or null is the empty text, any other type is unusable.
std::optional<QString> textOf(const QJsonValue& value) {
    if (value.isUndefined() || value.isNull())
        return QString();
    if (value.isString())
        return value.toString();
    return std::nullopt;
}

// An optional sign and decimal digits, white space around ignored; anything else counts as 0.
qint64 versionPiece(const QString& piece) {
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    const QString trimmed = piece.trimmed();
    if (!integer.match(trimmed).hasMatch())
        return 0;
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    return ok ? value : 0;
}

qint64 pieceAt(const QStringList& pieces, int index) {
    return index < pieces.size() ? versionPiece(pieces.at(index)) : 0;
}

bool isUsableUrl(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

// Downloads, checks and starts; the empty text on success, else why not. `installer` is set once
// the file passed the check.
QCoro::Task<QString> fetchVerifyStart(QString* installer, QString url, UpdateService::ProgressAction progress,
                                      QString offered) {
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
    *installer = path;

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

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(result.text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        co_return std::nullopt;
    const QJsonObject object = document.object();
    const std::optional<QString> offered = textOf(object.value(QStringLiteral("app_version")));
    const std::optional<QString> url = textOf(object.value(QStringLiteral("download_url")));
    if (!offered || !url || offered->isEmpty() || url->isEmpty())
        co_return std::nullopt;
    if (!isNewer(*offered))
        co_return std::nullopt;
    co_return UpdateOffer{*offered, *url, kCurrentVersion};
}

bool UpdateService::isNewer(const QString& offered) {
    const QStringList current = kCurrentVersion.split(QLatin1Char('.'));
    const QStringList candidate = offered.split(QLatin1Char('.'));
    for (int i = 0; i < 3; ++i) {
        const qint64 mine = pieceAt(current, i);
        const qint64 theirs = pieceAt(candidate, i);
        if (mine < theirs)
            return true;
        if (mine > theirs)
            return false;
    }
    return false;
}

QString UpdateService::installerFileName(const QString& offered) {
    QString safe;
    safe.reserve(offered.size());
    for (const QChar c : offered) {
        const bool keep = c.isLetter() || c.isDigit() || c == u'.' || c == u'-' || c == u'_' || c == u'+';
        safe += keep ? c : QLatin1Char('_');
    }
    return QStringLiteral("vrnt_wallet_") + safe + QStringLiteral("_setup.exe");
}

QCoro::Task<InstallOutcome> UpdateService::downloadAndInstall(QString url, ProgressAction progress,
                                                              QString offered) {
    InstallOutcome outcome;
    outcome.error = co_await fetchVerifyStart(&outcome.installer, std::move(url), std::move(progress),
                                              std::move(offered));
    outcome.started = outcome.error.isEmpty();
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
