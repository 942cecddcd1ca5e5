#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>

namespace host {

// One wallet per user: the first start holds a lock and listens on a local socket; a later start
// asks it to show its window and ends, so there is never a second window or tray icon.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    // `name` identifies the instance; see defaultName().
    explicit SingleInstance(QString name, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Per user. VRNT_INSTANCE_NAME replaces the base name, so that tests and a second wallet
    // profile can run side by side.
    static QString defaultName();

    // True when this process is the first instance; it then listens for later starts.
    bool claim();
    // For a later start: asks the first instance to show its window. True once it confirmed;
    // false when it did not answer within the time (it may be hung or still starting).
    bool handOver(int timeoutMs = 10000);

    QString serverName() const { return m_name; }

Q_SIGNALS:
    // A later start asked for the window.
    void activationRequested();

private:
    void onNewConnection();

    QString m_name;
    QLockFile m_lock;
    QLocalServer m_server;
};

} // namespace host
