/*
 * Serves the plain files of one folder over local HTTP and keeps the release announced by its
 * release.json in memory. The constructor sets up the handler and the folder watch, and listen()
 * opens the port and reads the file for the first time. From then on the watcher's signals lead to
 * reload(), which replaces the stored release and emits releaseChanged() only when its contents
 * differ.
 */
#include "devnet/lib/release_host.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpServer>
#include <QUrl>

namespace devnet {

namespace {

const QString kReleaseFile = QStringLiteral("release.json");

// A plain file name of the folder: nothing that could reach outside it, and no hidden file.
bool isServableName(const QString& name) {
    // The first character may not be a dot and no slash is allowed: "app-1.2.zip" passes, while
    // "..", ".hidden", "a/b" and an empty name fail.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_+-][A-Za-z0-9._+-]*$"));
    return plain.match(name).hasMatch();
}

} // namespace

ReleaseHost::ReleaseHost(QString folder, QObject* parent)
    : QObject(parent)
    , m_folder(QDir(folder).absolutePath())
    , m_server(new QHttpServer(this))
    , m_watcher(new QFileSystemWatcher(this)) {
    // No routes are registered, so every request reaches this handler.
    m_server->setMissingHandler([this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        serve(request, std::move(responder));
    });
    m_watcher->addPath(m_folder);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &ReleaseHost::reload);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &ReleaseHost::reload);
}

ReleaseHost::~ReleaseHost() = default;

bool ReleaseHost::listen(quint16 port) {
    m_tcp = new QTcpServer(this);
    // Fails when the folder does not exist or the port cannot be opened. Port 0 lets the system
    // choose a free one.
    if (!QFileInfo(m_folder).isDir() || !m_tcp->listen(QHostAddress::LocalHost, port))
        return false;
    m_server->bind(m_tcp);
    // Must follow listen() on the socket: baseUrl() needs the real port to complete a bare file
    // name.
    reload();
    return true;
}

QString ReleaseHost::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_tcp ? m_tcp->serverPort() : 0);
}

void ReleaseHost::reload() {
    const QString path = QDir(m_folder).filePath(kReleaseFile);
    // A file replaced by a rename is a new file to the watcher.
    if (QFileInfo::exists(path) && !m_watcher->files().contains(path))
        m_watcher->addPath(path);
    // Stays empty when the file is missing, is not valid JSON or lacks either member, which
    // withdraws a release announced earlier.
    std::optional<Release> release;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
        const QString version = object.value(QStringLiteral("app_version")).toString();
        QString url = object.value(QStringLiteral("download_url")).toString();
        if (isServableName(url))
            url = baseUrl() + QLatin1Char('/') + url;
        if (!version.isEmpty() && !url.isEmpty())
            release = Release{version, url};
    }
    // The contents are compared only when both sides hold a release; the first test has already
    // settled the case where just one does.
    const bool changed = release.has_value() != m_release.has_value() ||
                         (release && (release->appVersion != m_release->appVersion ||
                                      release->downloadUrl != m_release->downloadUrl));
    // Stored before the signal, so that slots calling release() see the new value.
    m_release = release;
    if (changed)
        Q_EMIT releaseChanged();
}

void ReleaseHost::serve(const QHttpServerRequest& request, QHttpServerResponder&& responder) {
    // Drops the leading slash; a request for "/" leaves an empty name, which is refused.
    const QString name = request.url().path().mid(1);
    QFile file(QDir(m_folder).filePath(name));
    // The order matters: the name is checked before open() touches the disk. Each refusal gets the
    // same 404.
    if (request.method() != QHttpServerRequest::Method::Get || !isServableName(name) ||
        !file.open(QIODevice::ReadOnly)) {
        responder.write("not found\n", {{"Content-Type", "text/plain"}, {"Connection", "close"}},
                        QHttpServerResponder::StatusCode::NotFound);
        return;
    }
    // With its length, as a web server sends a file: the wallet shows the download's progress.
    responder.write(file.readAll(), {{"Content-Type", "application/octet-stream"}, {"Connection", "close"}},
                    QHttpServerResponder::StatusCode::Ok);
}

} // namespace devnet
