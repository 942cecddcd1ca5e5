#pragma once

#include <QObject>
#include <QPointer>

namespace ui {

// The one user operation a screen runs at a time: a confirmation and everything that follows it. A
// second start while one is under way is refused, whatever started it (a click, Return or Space, a
// double click, an accessibility action):
//
//     ui::OperationScope operation(this, m_operationRunning);
//     if (!operation)
//         co_return;
//
// The flag lives in the screen and is cleared when the scope ends, but only while the screen still
// exists: the coroutine that holds the scope can outlive its screen.
class OperationScope {
public:
    OperationScope(QObject* owner, bool& running)
        : m_owner(owner)
        , m_running(running)
        , m_entered(!running) {
        if (m_entered)
            running = true;
    }
    ~OperationScope() {
        if (m_entered && m_owner)
            m_running = false;
    }
    OperationScope(const OperationScope&) = delete;
    OperationScope& operator=(const OperationScope&) = delete;

    explicit operator bool() const { return m_entered; }

private:
    QPointer<QObject> m_owner;
    bool& m_running;
    bool m_entered;
};

} // namespace ui
