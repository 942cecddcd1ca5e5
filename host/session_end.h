#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace host {

// Hears that the desktop session is ending (logout, shutdown: the session manager's commit
// request, or SIGTERM from the system) and runs `onEnd` on the UI thread, so the wallet quits at
// once instead of holding the session up with a window that only hides when closed.
class SessionEnd final : public QObject {
    Q_OBJECT
public:
    explicit SessionEnd(std::function<void()> onEnd, QObject* parent = nullptr);
    ~SessionEnd() override;
    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;

private:
    void end();

    std::function<void()> m_onEnd;
    QSocketNotifier* m_signalNotifier = nullptr;
    bool m_ended = false;
};

} // namespace host
