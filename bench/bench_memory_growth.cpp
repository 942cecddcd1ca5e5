// Memory growth of the real program: vrnt_wallet on a private X server (Xvfb), its home screen
// refreshing itself every 10 s and the history screen opened over it and refreshed every 10 s
// (clicked with xdotool), against a devnet on a thread of this process. Samples the program's
// resident set every 10 s and prints its growth in MiB per hour, a least-squares line over the
// samples after the warm-up. Prints figures only.
//
//   bench_memory_growth [--minutes N] [--warmup N] [--records N] [--chart] [--program PATH]
//     --minutes  length of the run (default 30)
//     --warmup   minutes left out of the fit (default 3, at most a third of the run)
//     --records  a node page of N records (default: the ledger's own history, capped by the node)
//     --chart    the history screen shows its chart tab instead of the list
//     --program  the vrnt_wallet to run (default: this build's; a copy keeps a long run apart from
//                rebuilds)
//
// Where the clicks land is taken from the same screens built here, offscreen, at the window's size.

#include "app/platform/sealed_storage.h"
#include "app/platform/settings_store.h"
#include "app/screens/history_screen.h"
#include "app/screens/home_screen.h"
#include "app/services/http_client.h"
#include "app/services/wallet_service.h"
#include "app/ui/navigator.h"
#include "app/ui/root_view.h"
#include "app/ui/theme.h"
#include "bench/devnet_thread.h"
#include "bench/stored_wallet.h"
#include "bench/x_session.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <optional>
#include <vector>

namespace {

const QString kPhrase =
    QStringLiteral("legal winner thank year wave sausage worth useful legal winner thank yellow");
constexpr int kPeriodMs = 10000;
const QSize kWindow(400, 700);

struct Sample {
    double minutes;
    double rssMiB;
    double anonMiB;
};

std::optional<double> statusMiB(qint64 pid, const QByteArray& field) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return std::nullopt;
}

// Least-squares slope of value over time, per hour.
double slopePerHour(const std::vector<Sample>& samples, double Sample::*value) {
    const double n = double(samples.size());
    if (n < 2)
        return 0;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const Sample& s : samples) {
        sx += s.minutes;
        sy += s.*value;
        sxx += s.minutes * s.minutes;
        sxy += s.minutes * s.*value;
    }
    const double denominator = n * sxx - sx * sx;
    return denominator == 0 ? 0 : (n * sxy - sx * sy) / denominator * 60.0;
}

QAbstractButton* findButton(const QWidget* root, const QString& text) {
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (button->isVisibleTo(root) && (button->text() == text || button->accessibleName() == text))
            return button;
    }
    return nullptr;
}

// Where the program's buttons are: the same screens, laid out here at the window's size.
struct Targets {
    QPoint history, refresh, chart;
};

std::optional<Targets> findTargets() {
    const auto centre = [](QWidget* root, QAbstractButton* button) {
        return button->mapTo(root, button->rect().center());
    };
    ui::RootView root([] { return new HomeScreen; });
    root.resize(kWindow);
    root.show();
    auto* home = qobject_cast<HomeScreen*>(root.navigator()->current());
    if (!home || !QTest::qWaitFor([home] { return !home->isLoading(); }, 20000))
        return std::nullopt;
    QTest::qWait(200);
    QAbstractButton* history = findButton(&root, QStringLiteral("История"));
    if (!history)
        return std::nullopt;
    Targets targets;
    targets.history = centre(&root, history);
    history->click();
    if (!QTest::qWaitFor([&] { return qobject_cast<HistoryScreen*>(root.navigator()->current()); }, 5000))
        return std::nullopt;
    QTest::qWait(500);
    QWidget* screen = root.navigator()->current();
    QAbstractButton* refresh = findButton(screen, QStringLiteral("Обновить"));
    QAbstractButton* chart = findButton(screen, QStringLiteral("График"));
    if (!refresh || !chart)
        return std::nullopt;
    targets.refresh = centre(&root, refresh);
    targets.chart = centre(&root, chart);
    return targets;
}

} // namespace

int main(int argc, char** argv) {
    // This process lays the screens out offscreen; the program gets the X server.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::Theme::apply(app);

    double minutes = 30;
    double warmup = 3;
    int records = 0;
    bool chart = false;
    QString program = QStringLiteral(VRNT_WALLET_PROGRAM);
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--minutes") && i + 1 < args.size())
            minutes = args[++i].toDouble();
        else if (args[i] == QLatin1String("--warmup") && i + 1 < args.size())
            warmup = args[++i].toDouble();
        else if (args[i] == QLatin1String("--records") && i + 1 < args.size())
            records = args[++i].toInt();
        else if (args[i] == QLatin1String("--chart"))
            chart = true;
        else if (args[i] == QLatin1String("--program") && i + 1 < args.size())
            program = args[++i];
        else {
            std::fprintf(stderr,
                         "usage: bench_memory_growth [--minutes N] [--warmup N] [--records N] [--chart] "
                         "[--program PATH]\n");
            return 2;
        }
    }
    warmup = std::min(warmup, minutes / 3);

    // The program's per-user files, written here first: a stored wallet opens on the home screen.
    const bench::StoredWallet stored(kPhrase);
    const QString address = stored.address();

    bench::DevnetThread devnet;
    if (!devnet.started()) {
        std::fprintf(stderr, "bench_memory_growth: devnet did not start: %s\n",
                     qUtf8Printable(devnet.error()));
        return 1;
    }
    Config::setCurrent(devnet.config());
    const QByteArray page = records > 0 ? bench::historyPage(address, records) : QByteArray();
    devnet.with([&](devnet::Devnet& net) {
        // The ledger's own history of the address (the node pages it), or one large page.
        net.ledger().mint(address, 100000, QStringLiteral("admin_mint"));
        const QString other = QStringLiteral("T") + QString(33, QLatin1Char('c'));
        for (int i = 0; i < 120; ++i) {
            net.ledger().transfer(address, other, 10 + i);
            net.ledger().mint(address, 5 + i);
        }
        if (records > 0) {
            for (int i = 0; i < 3; ++i)
                net.node(i).setFault(bench::historyPageFault(page, 0));
        }
    });

    const std::optional<Targets> targets = findTargets();
    HttpClient::shutdown();
    if (!targets) {
        std::fprintf(stderr, "bench_memory_growth: the screens did not lay out here\n");
        return 1;
    }

    bench::XSession run;
    if (!run.startX()) {
        std::fprintf(stderr, "bench_memory_growth: Xvfb did not start\n");
        return 1;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), run.display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
    stored.addTo(env);
    env.insert(QStringLiteral("VRNT_INSTANCE_NAME"),
               QStringLiteral("vrnt-bench-memory-%1").arg(app.applicationPid()));
    env.insert(QStringLiteral("VRNT_NODES"), devnet.config().nodes.join(QLatin1Char(',')));
    env.insert(QStringLiteral("VRNT_TRON_API"), devnet.config().tronApi);
    env.insert(QStringLiteral("VRNT_REPORT_FIRST_FRAME"), QStringLiteral("1"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    QProcess& wallet = run.wallet();
    wallet.setProcessEnvironment(env);
    wallet.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    wallet.start(program, {});
    QByteArray output;
    while (!output.contains("first frame")) {
        if (!wallet.waitForReadyRead(60000)) {
            std::fprintf(stderr, "bench_memory_growth: the program drew no frame\n");
            return 1;
        }
        output += wallet.readAllStandardOutput();
    }
    const qint64 pid = wallet.processId();
    const auto transactionRequests = [&devnet] {
        int n = 0;
        devnet.with([&n](devnet::Devnet& net) {
            for (int i = 0; i < 3; ++i)
                n += net.node(i).requestCount(QStringLiteral("/transactions"));
        });
        return n;
    };

    // The splash hands over to the home screen, whose load ends with the reserve.
    const auto reserveRequests = [&devnet] {
        int n = 0;
        devnet.with([&n](devnet::Devnet& net) {
            for (int i = 0; i < 3; ++i)
                n += net.node(i).requestCount(QStringLiteral("/reserve"));
        });
        return n;
    };
    const int reservesBefore = reserveRequests();
    for (int i = 0; i < 120 && reserveRequests() == reservesBefore; ++i)
        bench::pause(500);
    bench::pause(1000);
    const QString window = bench::programWindow(env);
    const int before = transactionRequests();
    for (int attempt = 0; attempt < 5 && transactionRequests() == before; ++attempt) {
        if (window.isEmpty() || !bench::click(env, window, targets->history)) {
            std::fprintf(stderr, "bench_memory_growth: no window to click\n");
            return 1;
        }
        bench::pause(3000);
    }
    if (transactionRequests() == before) {
        std::fprintf(stderr, "bench_memory_growth: the history screen did not open\n");
        return 1;
    }
    if (chart)
        bench::click(env, window, targets->chart);

    std::printf("vrnt_wallet resident memory, home + history %s (%s), refreshed every %d s, %.0f min "
                "(fit after %.1f min)\n",
                chart ? "chart" : "list",
                records > 0 ? qUtf8Printable(QStringLiteral("%1-record page").arg(records))
                            : "ledger history",
                kPeriodMs / 1000, minutes, warmup);
    std::printf("%8s %10s %10s %10s\n", "min", "RSS MiB", "anon MiB", "loads");
    std::fflush(stdout);

    std::vector<Sample> samples;
    QElapsedTimer clock;
    clock.start();
    int lastRequests = transactionRequests();
    int missed = 0;
    while (clock.elapsed() < qint64(minutes * 60000)) {
        bench::click(env, window, targets->refresh);
        bench::pause(kPeriodMs);
        if (wallet.state() != QProcess::Running) {
            std::fprintf(stderr, "bench_memory_growth: the program ended\n");
            return 1;
        }
        const int requests = transactionRequests();
        missed += requests == lastRequests ? 1 : 0;
        lastRequests = requests;
        const Sample sample{double(clock.elapsed()) / 60000.0, statusMiB(pid, "VmRSS").value_or(0),
                            statusMiB(pid, "RssAnon").value_or(0)};
        samples.push_back(sample);
        if (samples.size() % 6 == 0)
            std::printf("%8.1f %10.1f %10.1f %10d\n", sample.minutes, sample.rssMiB, sample.anonMiB,
                        requests);
        std::fflush(stdout);
    }

    std::vector<Sample> fitted;
    for (const Sample& s : samples) {
        if (s.minutes >= warmup)
            fitted.push_back(s);
    }
    std::printf("growth after warm-up: RSS %.2f MiB/hour, anonymous %.2f MiB/hour (%zu samples, %d refreshes "
                "without a history request)\n",
                slopePerHour(fitted, &Sample::rssMiB), slopePerHour(fitted, &Sample::anonMiB), fitted.size(),
                missed);
    return 0;
}
