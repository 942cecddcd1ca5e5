#pragma once

// Measuring how long the UI thread is kept from its event loop: a 1 ms precise timer whose every
// late fire is a stall, and an application that times each event it delivers, to name the culprit.

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMetaEnum>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <vector>

namespace bench {

struct StallFigures {
    double maxMs = 0;
    double p99Ms = 0;
    int overFrame = 0; // stalls longer than one 60 Hz frame (16 ms)
    // The same for the CPU time the UI thread itself spent in each gap: on a shared machine a gap
    // is also the thread waiting for a core, which this leaves out.
    double maxBusyMs = 0;
    double p99BusyMs = 0;
    double seconds = 0;
};

inline qint64 threadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

class StallProbe : public QObject {
public:
    StallProbe() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const qint64 cpu = threadCpuNs();
            m_lateMs.push_back(std::max(0.0, double(now - m_last) / 1e6 - 1.0));
            m_busyMs.push_back(double(cpu - m_lastCpu) / 1e6);
            m_last = now;
            m_lastCpu = cpu;
        });
    }

    void start() {
        m_lateMs.clear();
        m_busyMs.clear();
        m_clock.start();
        m_last = 0;
        m_lastCpu = threadCpuNs();
        m_timer.start();
    }

    StallFigures stop() {
        m_timer.stop();
        StallFigures figures;
        figures.seconds = double(m_clock.nsecsElapsed()) / 1e9;
        std::vector<double> sorted = m_lateMs;
        std::sort(sorted.begin(), sorted.end());
        if (!sorted.empty()) {
            figures.maxMs = sorted.back();
            figures.p99Ms = sorted[sorted.size() * 99 / 100];
        }
        figures.overFrame =
            int(std::count_if(sorted.begin(), sorted.end(), [](double ms) { return ms > 16; }));
        std::vector<double> busy = m_busyMs;
        std::sort(busy.begin(), busy.end());
        if (!busy.empty()) {
            figures.maxBusyMs = busy.back();
            figures.p99BusyMs = busy[busy.size() * 99 / 100];
        }
        return figures;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_lastCpu = 0;
    std::vector<double> m_lateMs;
    std::vector<double> m_busyMs;
};

// Times every event delivered straight from the event loop (not the ones sent from inside another
// delivery) and keeps the longest, by receiver class and event type.
class TimedApplication : public QApplication {
public:
    struct Slow {
        double ms;
        QString what;
    };

    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        // Only the UI thread's deliveries: the devnet and the thread pool deliver theirs through here
        // too, and neither their time nor a write to this object from their thread belongs here.
        if (QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        if (m_depth > 0) {
            ++m_depth;
            const bool handled = QApplication::notify(receiver, event);
            --m_depth;
            return handled;
        }
        // Named before the delivery: the receiver may be gone after it (a one-shot timer, a
        // deferred delete). A timer is named by its object name or by the object that owns it.
        const char* className = receiver->metaObject()->className();
        const QObject* owner = receiver->parent();
        const char* ownerName = owner ? owner->metaObject()->className() : nullptr;
        const QString objectName = receiver->objectName();
        const QEvent::Type type = event->type();
        ++m_depth;
        QElapsedTimer clock;
        clock.start();
        const bool handled = QApplication::notify(receiver, event);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        --m_depth;
        if (ms > 4) {
            const char* typeName = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
            QString what = QStringLiteral("%1 to %2")
                               .arg(QLatin1String(typeName ? typeName : "?"), QLatin1String(className));
            if (!objectName.isEmpty())
                what += QStringLiteral(" \"%1\"").arg(objectName);
            if (ownerName)
                what += QStringLiteral(" of %1").arg(QLatin1String(ownerName));
            m_slow.push_back({ms, what});
        }
        return handled;
    }

    // The longest deliveries since the last call, longest first.
    std::vector<Slow> takeSlowest(std::size_t count) {
        std::vector<Slow> slow = std::move(m_slow);
        m_slow.clear();
        std::sort(slow.begin(), slow.end(), [](const Slow& a, const Slow& b) { return a.ms > b.ms; });
        if (slow.size() > count)
            slow.resize(count);
        return slow;
    }

private:
    int m_depth = 0;
    std::vector<Slow> m_slow;
};

} // namespace bench
