#include "host/single_instance.h"
#include "app/platform/log.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QThread>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace host {

namespace {

const QByteArray kShowRequest = "show\n";
const QByteArray kShownAnswer = "shown\n";

// A directory only this user can write to, where one exists, so that nobody else can take the
// lock or the socket name first.
QString privateDirectory() {
#ifdef Q_OS_UNIX
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return runtime;
#endif
    return QDir::tempPath();
}

QString userTag() {
#ifdef Q_OS_UNIX
    return QString::number(::getuid());
#else
    const QByteArray user = qgetenv("USERNAME") + '@' + qgetenv("USERDOMAIN");
    return QString::fromLatin1(QCryptographicHash::hash(user, QCryptographicHash::Sha256).toHex().left(16));
#endif
}

// Beside the socket where the name is a path; a pipe name (Windows) has no directory, and the
// lock then goes to the user's own temporary directory.
QString lockPath(const QString& name) {
    if (QDir::isAbsolutePath(name))
        return name + QStringLiteral(".lock");
    return QDir(privateDirectory()).filePath(name + QStringLiteral(".lock"));
}

} // namespace

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent)
    , m_name(std::move(name))
    , m_lock(lockPath(m_name)) {
    // Only a lock whose process is gone is stale; a long-running wallet keeps its lock.
    m_lock.setStaleLockTime(0);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultName() {
    QString base = qEnvironmentVariable("VRNT_INSTANCE_NAME");
    if (base.isEmpty())
        base = QStringLiteral("vrnt-wallet");
    const QString name = base + QLatin1Char('-') + userTag();
#ifdef Q_OS_WIN
    return name; // a pipe name; the lock file goes to the user's own temporary directory
#else
    return QDir(privateDirectory()).filePath(name);
#endif
}

bool SingleInstance::claim() {
    if (!m_lock.tryLock(0))
        return false;
    // A socket left behind by a crashed instance would block listen(); the lock proves it is dead.
    QLocalServer::removeServer(m_name);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(m_name)) {
        qCWarning(lcWallet).noquote() << "later starts cannot reach this window:" << m_server.errorString();
    }
    return true;
}

bool SingleInstance::handOver(int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(m_name);
        if (!socket.waitForConnected(int(qMin<qint64>(deadline.remainingTime(), 1000)))) {
            // The first instance may still be starting up and not listening yet.
            QThread::msleep(50);
            continue;
        }
        socket.write(kShowRequest);
        if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
            return false;
        // The first instance answers from its event loop, which may still be busy starting.
        while (!socket.canReadLine() && !deadline.hasExpired()) {
            if (!socket.waitForReadyRead(int(deadline.remainingTime())))
                break;
        }
        return socket.canReadLine() && socket.readLine() == kShownAnswer;
    }
    return false;
}

void SingleInstance::onNewConnection() {
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine())
                return;
            const QByteArray request = socket->readLine();
            if (request == kShowRequest) {
                Q_EMIT activationRequested();
                socket->write(kShownAnswer);
            }
            socket->disconnectFromServer();
        });
    }
}

} // namespace host
