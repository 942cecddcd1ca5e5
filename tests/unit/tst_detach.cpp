// ui::detach: work that nobody awaits runs to its end, and an exception escaping it is reported
// instead of vanishing.
#include "app/ui/detach.h"

#include <QCoro/QCoroTimer>
#include <QRegularExpression>
#include <QtTest>

#include <chrono>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// The flag is written through a reference about 20 ms after the call, so the caller's variable has
// to outlive the wait. The test stays in its function until the flag is set.
QCoro::Task<void> setLater(bool& done) {
    co_await QCoro::sleepFor(20ms);
    done = true;
}

QCoro::Task<int> failLater() {
    co_await QCoro::sleepFor(20ms);
    throw std::runtime_error("нет ответа");
}

// The co_return is never reached, but it makes this function a coroutine. Without it the exception
// would leave the call itself and detach() would never receive a task.
QCoro::Task<void> failAtOnce() {
    throw std::logic_error("broken");
    co_return;
}

} // namespace

class TestDetach : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void runsToTheEndWithoutAnAwaiter() {
        bool done = false;
        ui::detach(setLater(done));
        QTRY_VERIFY(done);
    }

    void escapedExceptionsAreReported_data() {
        QTest::addColumn<bool>("atOnce");
        QTest::newRow("after a suspension") << false;
        QTest::newRow("before the first suspension") << true;
    }

    void escapedExceptionsAreReported() {
        QFETCH(bool, atOnce);
        const char* pattern = atOnce ? "^the check failed: .*logic_error.* - broken"
                                     : "^the check failed: .*runtime_error.* - нет ответа";
        // The expectation must stand before detach() runs, because failAtOnce() throws before any
        // suspension. Qt Test fails the test if the expected warning does not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QString::fromUtf8(pattern)));
        if (atOnce)
            ui::detach(failAtOnce(), "the check");
        else
            ui::detach(failLater(), "the check");
        QTest::qWait(100);
    }
};

QTEST_GUILESS_MAIN(TestDetach)
#include "tst_detach.moc"
