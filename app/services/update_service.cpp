#include "app/services/update_service.h"

#include "app/platform/config.h"
#include "app/platform/installer_folder.h"
#include "app/platform/installer_verifier.h"
#include "app/services/http_client.h"
#include "app/services/installer_download.h"

#include <QCoreApplication>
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

    const QByteArray digest = InstallerDownload::digestOf(download.path);
    if (digest.isEmpty()) {
        outcome.error = QStringLiteral("не удалось прочитать установщик");
        co_return outcome;
    }
    // Never skipped: whatever arrived is started only with a valid, trusted signature.
    const InstallerVerdict verdict = co_await InstallerVerifier::verify(download.path);
    if (!verdict.trusted) {
        outcome.error = verdict.reason;
        co_return outcome;
    }
    if (!InstallerFolder::makePrivate(folder, &outcome.error))
        co_return outcome;
    if (InstallerDownload::digestOf(download.path) != digest) {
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
