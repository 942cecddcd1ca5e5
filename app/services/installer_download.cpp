/*
 * Downloads one installer over HTTP straight into a pending file and commits it only after the
 * answer has passed a chain of checks; a separate helper hashes a file on disk. Control runs from
 * URL check to opening the file, sending the request, choosing an error text and committing.
 * Nothing is shared between calls. An unusable URL or a folder that cannot be written to ends the
 * call before any request goes out.
 */
#include "app/services/installer_download.h"

#include "app/services/http_client.h"
#include "app/services/update_service.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSaveFile>
#include <QUrl>

namespace {

bool isUsableUrl(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

InstallerDownload failed(const QString& error) {
    return InstallerDownload{QString(), error};
}

} // namespace

QCoro::Task<InstallerDownload> InstallerDownload::fetch(QString url, QString folder, QString fileName,
                                                        Progress progress) {
    const QUrl target(url, QUrl::StrictMode);
    if (!isUsableUrl(target))
        co_return failed(QStringLiteral("неверный адрес загрузки: %1").arg(url));

    // QSaveFile writes to a new temporary file of its own in the same folder (created exclusively,
    // or unnamed where the system allows it) and replaces the final file with it in one rename
    // on commit(); a file that is not committed is removed.
    const QString path = folder + QLatin1Char('/') + fileName;
    QSaveFile file(path);
    // With the fallback off, open() fails where no temporary file can be created, instead of
    // writing over the final file in place.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        co_return failed(QStringLiteral("не удалось создать файл %1: %2").arg(path, file.errorString()));

    HttpRequest request;
    request.url = target;
    request.deadlineMs = UpdateService::kDownloadAnswerDeadlineMs;
    request.deadlineCoversBody = false;
    request.maxBodyBytes = -1;
    // The file lives in the coroutine frame, so this pointer stays valid while the co_await below
    // is suspended.
    request.sink = &file;
    request.followRedirects = true;
    request.progress = std::move(progress);
    const HttpResult result = co_await HttpClient::send(request);

    QString error;
    // The specific causes come before the general answered() test, so a timed-out exchange gets
    // its own text rather than the network error string. The length test comes last and is skipped
    // when no length was announced (-1); 900 bytes received of 1000 announced is an error.
    if (result.timedOut)
        error = QStringLiteral("сервер не ответил вовремя");
    else if (result.sinkFailed)
        error = QStringLiteral("не удалось записать файл: %1").arg(file.errorString());
    else if (result.cancelled)
        error = QStringLiteral("загрузка отменена");
    else if (!result.answered())
        error = result.errorString.isEmpty() ? QStringLiteral("загрузка прервана") : result.errorString;
    else if (result.status < 200 || result.status > 299)
        error = QStringLiteral("сервер ответил кодом %1").arg(result.status);
    else if (result.contentLength >= 0 && result.bodyBytes != result.contentLength)
        error = QStringLiteral("загрузка прервана: получено %1 из %2 байт")
                    .arg(result.bodyBytes)
                    .arg(result.contentLength);
    if (!error.isEmpty()) {
        file.cancelWriting();
        co_return failed(error);
    }
    if (!file.commit())
        co_return failed(QStringLiteral("не удалось записать файл: %1").arg(file.errorString()));
    co_return InstallerDownload{path, QString()};
}

QByteArray InstallerDownload::digestOf(const QString& path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // An empty file still gives a full 32-byte digest, so an empty result means only that opening
    // or reading failed.
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result();
}
