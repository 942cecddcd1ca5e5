#include "host/session_end.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace host {

#ifdef Q_OS_UNIX
namespace {

// A signal handler may do next to nothing; it writes one byte that the event loop then reads.
int signalPipe[2] = {-1, -1};

void onTerminateSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
}

} // namespace
#endif

SessionEnd::SessionEnd(std::function<void()> onEnd, QObject* parent)
    : QObject(parent)
    , m_onEnd(std::move(onEnd)) {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Qt's fallback would close every window and cancel the logout when one refuses; this
        // window refuses by design (it goes to the tray), so the end is handled here instead.
        connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
            manager.setRestartHint(QSessionManager::RestartNever);
            end();
        });
    }
#ifdef Q_OS_UNIX
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) == 0) {
        m_signalNotifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
        connect(m_signalNotifier, &QSocketNotifier::activated, this, [this] {
            char byte = 0;
            [[maybe_unused]] const ssize_t got = ::read(signalPipe[1], &byte, 1);
            // A second SIGTERM, should this one not get the program out, ends it the hard way.
            ::signal(SIGTERM, SIG_DFL);
            end();
        });
        struct sigaction action = {};
        action.sa_handler = onTerminateSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &action, nullptr);
    }
#endif
}

SessionEnd::~SessionEnd() {
#ifdef Q_OS_UNIX
    if (m_signalNotifier) {
        ::signal(SIGTERM, SIG_DFL);
        delete m_signalNotifier;
        ::close(signalPipe[0]);
        ::close(signalPipe[1]);
        signalPipe[0] = signalPipe[1] = -1;
    }
#endif
}

void SessionEnd::end() {
    if (std::exchange(m_ended, true))
        return;
    if (m_onEnd)
        m_onEnd();
}

} // namespace host
