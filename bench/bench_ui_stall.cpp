// Stalls of the UI thread while the real screens load: the wallet's root view (splash, then home)
// against nodes that answer slowly, then the history screen with large history pages (list, chart,
// refresh, back). For each phase: the longest and the 99th-percentile lateness of a 1 ms timer, how
// many stalls were longer than a 60 Hz frame, and the longest and 99th-percentile CPU time the UI
// thread itself spent between two fires ("busy": lateness without the waits for a core that a
// loaded machine adds). The window is built and shown before the loop runs, as the program does;
// that launch time is printed on a line of its own. The devnet runs on its own thread. Prints
// figures only.
//
//   bench_ui_stall [--records N,N,...] [--delay MS] [--why]
//     --records  history sizes to open (default 1000,5000)
//     --delay    how late every node answers (default 400 ms)
//     --why      also name the longest event deliveries of each phase

#include "app/platform/sealed_storage.h"
#include "app/platform/settings_store.h"
#include "app/screens/home_screen.h"
#include "app/screens/splash_screen.h"
#include "app/services/http_client.h"
#include "app/services/wallet_service.h"
#include "app/ui/navigator.h"
#include "app/ui/progress_circle.h"
#include "app/ui/refresh_scroll_area.h"
#include "app/ui/root_view.h"
#include "app/ui/theme.h"
#include "app/varnet_app.h"
#include "bench/devnet_thread.h"
#include "bench/stall_probe.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

const QString kPhrase =
    QStringLiteral("legal winner thank year wave sausage worth useful legal winner thank yellow");

bool shown(const QWidget* w) {
    return w && w->isVisibleTo(w->window());
}

QAbstractButton* findButton(const QWidget* root, const QString& text) {
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (shown(button) && (button->text() == text || button->accessibleName() == text))
            return button;
    }
    return nullptr;
}

// A progress circle of a screen's own (not the pull-to-refresh one) is on view.
bool isLoading(const QWidget* screen) {
    for (const ui::ProgressCircle* circle : screen->findChildren<ui::ProgressCircle*>()) {
        if (shown(circle) && !qobject_cast<ui::RefreshScrollArea*>(circle->parentWidget()))
            return true;
    }
    return false;
}

bool labelShows(const QWidget* root, const QString& text) {
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        if (shown(label) && label->text() == text)
            return true;
    }
    return false;
}

// Runs the loop until done() holds (polled every 5 ms), then settleMs longer; false on time-out.
bool runUntil(const std::function<bool()>& done, int settleMs, int timeoutMs = 60000) {
    QEventLoop loop;
    QTimer poll;
    bool ok = false;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!done())
            return;
        poll.stop();
        ok = true;
        QTimer::singleShot(settleMs, &loop, &QEventLoop::quit);
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start(5);
    loop.exec();
    return ok;
}

class Bench {
public:
    Bench(bench::TimedApplication& app, bool why)
        : m_app(app)
        , m_why(why) {}

    // One phase: the probe runs from the action (started from the loop, so it is counted) until
    // done() holds and settleMs more have passed.
    bool phase(const QString& name, const std::function<void()>& action, const std::function<bool()>& done,
               int settleMs) {
        m_app.takeSlowest(0);
        m_probe.start();
        QTimer::singleShot(0, action);
        const bool ok = runUntil(done, settleMs);
        const bench::StallFigures f = m_probe.stop();
        std::printf("%-38s %8.1f %8.1f %6d %9.1f %9.1f %6.1f%s\n", qUtf8Printable(name), f.maxMs, f.p99Ms,
                    f.overFrame, f.maxBusyMs, f.p99BusyMs, f.seconds, ok ? "" : "  (timed out)");
        if (m_why) {
            for (const auto& slow : m_app.takeSlowest(5))
                std::printf("    %8.1f ms  %s\n", slow.ms, qUtf8Printable(slow.what));
        }
        std::fflush(stdout);
        return ok;
    }

private:
    bench::TimedApplication& m_app;
    bool m_why;
    bench::StallProbe m_probe;
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::TimedApplication app(argc, argv);
    ui::Theme::apply(app);

    QList<int> sizes{1000, 5000};
    int delayMs = 400;
    bool why = false;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--records") && i + 1 < args.size()) {
            sizes.clear();
            for (const QString& n : args[++i].split(QLatin1Char(',')))
                sizes.append(n.toInt());
        } else if (args[i] == QLatin1String("--delay") && i + 1 < args.size()) {
            delayMs = args[++i].toInt();
        } else if (args[i] == QLatin1String("--why")) {
            why = true;
        } else {
            std::fprintf(stderr, "usage: bench_ui_stall [--records N,N,...] [--delay MS] [--why]\n");
            return 2;
        }
    }

    QTemporaryDir keys;
    SealedStorage::useKeyFileOnly(keys.path());
    SettingsStore::useFile(keys.filePath(QStringLiteral("settings.ini")));
    WalletService::saveWalletSync(kPhrase);
    const QString address = WalletService::getAddressSync().value_or(QString());

    bench::DevnetThread devnet;
    if (!devnet.started()) {
        std::fprintf(stderr, "bench_ui_stall: devnet did not start: %s\n", qUtf8Printable(devnet.error()));
        return 1;
    }
    Config::setCurrent(devnet.config());
    devnet.with([delayMs](devnet::Devnet& net) {
        for (int i = 0; i < 3; ++i)
            net.node(i).setFault(devnet::Fault::slow(delayMs));
    });

    std::printf("UI-thread stalls (lateness of a 1 ms timer), nodes answering after %d ms, platform %s\n",
                delayMs, qUtf8Printable(QGuiApplication::platformName()));
    std::printf("%-38s %8s %8s %6s %9s %9s %6s\n", "phase", "max ms", "p99 ms", ">16ms", "busy max",
                "busy p99", "s");

    Bench bench(app, why);
    // As the program does before its event loop runs: the root view is built and the window shown
    // (no window is on the screen yet, so this is launch time, not a stall of a window in use). The
    // window's first paint and everything after it run in the loop and are measured as stalls.
    QElapsedTimer launch;
    launch.start();
    const qint64 launchCpu = bench::threadCpuNs();
    auto* root = new ui::RootView(&VarnetApp::createRootRoute);
    root->resize(400, 700);
    root->show();
    std::printf("%-38s %8.1f %8s %6s %9.1f   (before the loop: launch time, not a stall)\n",
                "start: window built and shown", static_cast<double>(launch.nsecsElapsed()) / 1e6, "", "",
                static_cast<double>(bench::threadCpuNs() - launchCpu) / 1e6);
    const auto home = [&] { return qobject_cast<HomeScreen*>(root->navigator()->current()); };
    bench.phase(
        QStringLiteral("start: first frame"), [] {}, [] { return true; }, 100);
    bench.phase(
        QStringLiteral("start: splash, home loaded"), [] {}, [&] { return home() && !home()->isLoading(); },
        1000);

    for (int count : sizes) {
        const QByteArray page = bench::historyPage(address, count);
        devnet.with([&](devnet::Devnet& net) {
            for (int i = 0; i < 3; ++i)
                net.node(i).setFault(bench::historyPageFault(page, delayMs));
        });
        const QString found = QStringLiteral("Найдено: %1").arg(count);
        const auto history = [&] { return root->navigator()->current(); };
        const auto click = [&](const QString& text) {
            return [&, text] {
                if (QAbstractButton* button = findButton(root, text))
                    button->click();
                else
                    std::fprintf(stderr, "bench_ui_stall: no button %s\n", qUtf8Printable(text));
            };
        };
        bench.phase(
            QStringLiteral("history %1: open, list shown").arg(count), click(QStringLiteral("История")),
            [&] { return !home() && labelShows(root, found) && !isLoading(history()); }, 1000);
        bench.phase(
            QStringLiteral("history %1: chart tab").arg(count), click(QStringLiteral("График")),
            [] { return true; }, 500);
        bool sawLoading = false;
        bench.phase(
            QStringLiteral("history %1: refresh on the chart").arg(count), click(QStringLiteral("Обновить")),
            [&] {
                sawLoading = sawLoading || isLoading(history());
                return sawLoading && !isLoading(history());
            },
            1000);
        bench.phase(
            QStringLiteral("history %1: list tab").arg(count), click(QStringLiteral("Транзакции")),
            [] { return true; }, 500);
        bench.phase(
            QStringLiteral("history %1: back to home").arg(count), [&] { root->navigator()->back(); },
            [&] { return home() != nullptr; }, 1000);
    }

    delete root;
    HttpClient::shutdown();
    return 0;
}
