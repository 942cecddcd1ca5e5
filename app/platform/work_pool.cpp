#include "app/platform/work_pool.h"

#include <QThread>
#include <QThreadPool>

QThreadPool* WorkPool::instance() {
    // Never deleted, on purpose (see the header); reachable through this pointer until the end.
    static QThreadPool* const pool = [] {
        auto* created = new QThreadPool;
        created->setObjectName(QStringLiteral("work"));
        created->setExpiryTimeout(-1);
        return created;
    }();
    return pool;
}

void WorkPool::waitIdle() {
    // QThreadPool::waitForDone would also end the threads. A thread counts as active from the moment
    // a task is handed to it until the queue is empty, so no active thread means no work left.
    QThreadPool* pool = instance();
    while (pool->activeThreadCount() > 0)
        QThread::msleep(1);
}
