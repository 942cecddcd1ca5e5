#pragma once

#include <QObject>
#include <QString>

#include <optional>

class QFileSystemWatcher;
class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponder;
class QTcpServer;

namespace devnet {

// A release host in a folder, as the wallet's publisher keeps one: the folder's files are served at
// <host>/NAME on 127.0.0.1, and its "release.json" ({"app_version": ..., "download_url": ...}) is
// the release the nodes' "/version" announces. A download_url that is a bare file name names a file
// of the folder on this host. The file is read again whenever the folder changes, so a release is
// published (or withdrawn) while the devnet runs by writing release.json, best beside it first and
// then renamed into place, so that no half-written file is ever read.
class ReleaseHost : public QObject {
    Q_OBJECT
public:
    struct Release {
        QString appVersion;
        QString downloadUrl; // absolute
    };

    explicit ReleaseHost(QString folder, QObject* parent = nullptr);
    ~ReleaseHost() override;

    bool listen(quint16 port = 0);
    QString baseUrl() const;

    // What release.json announces now; none while it is missing or unreadable.
    const std::optional<Release>& release() const { return m_release; }

Q_SIGNALS:
    void releaseChanged();

private:
    void reload();
    void serve(const QHttpServerRequest& request, QHttpServerResponder&& responder);

    QString m_folder;
    QHttpServer* m_server;
    QTcpServer* m_tcp = nullptr;
    QFileSystemWatcher* m_watcher;
    std::optional<Release> m_release;
};

} // namespace devnet
