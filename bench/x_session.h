#pragma once

// Driving the real program on a private X server (Xvfb) from a benchmark: the server, the program's
// process, its window and clicks into it with xdotool.

#include <QElapsedTimer>
#include <QPoint>
#include <QProcess>
#include <QTest>

namespace bench {

inline bool click(const QProcessEnvironment& env, const QString& window, QPoint at) {
    QProcess xdotool;
    xdotool.setProcessEnvironment(env);
    xdotool.start(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(at.x()),
                   QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
    return xdotool.waitForFinished(10000) && xdotool.exitCode() == 0;
}

inline QString programWindow(const QProcessEnvironment& env) {
    QProcess xdotool;
    xdotool.setProcessEnvironment(env);
    // By title: the X server is this run's own, and the program may run under a wrapper (heaptrack).
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                              QStringLiteral("--name"), QStringLiteral("^VRNT Wallet$")});
    if (!xdotool.waitForFinished(10000))
        return {};
    const QList<QByteArray> ids = xdotool.readAllStandardOutput().trimmed().split('\n');
    return QString::fromLatin1(ids.last());
}

// Waits with the event loop running (a devnet on its own thread answers meanwhile).
inline void pause(int ms) {
    QTest::qWait(ms);
}

// A private X server and the program's process on it; both are stopped with the session.
class XSession {
public:
    ~XSession() {
        for (QProcess* process : {&m_wallet, &m_xvfb}) {
            if (process->state() == QProcess::NotRunning)
                continue;
            process->terminate();
            if (!process->waitForFinished(10000)) {
                process->kill();
                process->waitForFinished();
            }
        }
    }

    // A private X server on the first free display; false when there is none.
    bool startX() {
        m_xvfb.start(QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                      QStringLiteral("0"), QStringLiteral("640x800x24"), QStringLiteral("-nolisten"),
                      QStringLiteral("tcp")});
        if (!m_xvfb.waitForStarted(10000))
            return false;
        QByteArray out;
        QElapsedTimer clock;
        clock.start();
        while (!out.contains('\n') && clock.elapsed() < 10000) {
            m_xvfb.waitForReadyRead(1000);
            out += m_xvfb.readAllStandardOutput();
        }
        if (!out.contains('\n'))
            return false;
        m_display = QStringLiteral(":") + QString::fromLatin1(out.trimmed());
        return true;
    }

    QProcess& wallet() { return m_wallet; }
    const QString& display() const { return m_display; }

private:
    QProcess m_xvfb;
    QProcess m_wallet;
    QString m_display;
};

} // namespace bench
