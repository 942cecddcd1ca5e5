// Start-up of vrnt_wallet against a bare Qt Widgets window (the floor). The wallet opens a stored
// wallet (written here into a temporary settings folder) against a devnet on a thread of this
// process, so it goes splash → home screen as a user's does. Measured per start:
//   first frame    process start to the first frame on screen
//   frame CPU      the CPU time the process had spent by its first frame, as it reports it (all
//                  threads, the dynamic loader's work included): the steadier figure on a busy
//                  machine, where the wall clock also counts the waits for a core
//   peak RSS       the process's peak resident set (VmHWM) once the home screen has loaded and
//                  sits idle (the floor: once its window has been up as long)
//   home RSS       the resident set (VmRSS) at that moment
// Offscreen and under a private X server (Xvfb), several starts each, medians reported. Prints
// figures only. The wallet measured is the optimised build users get (see bench/startup.cmake).
//
//   bench_startup [--wallet PATH] [--platform offscreen|xcb|both] [runs]   default both, 7 runs

#include "app/platform/sealed_storage.h"
#include "app/platform/settings_store.h"
#include "app/services/wallet_service.h"
#include "bench/devnet_thread.h"
#include "bench/stored_wallet.h"
#include "bench/x_session.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace {

const QString kPhrase =
    QStringLiteral("legal winner thank year wave sausage worth useful legal winner thank yellow");
// How long a program sits idle before its memory is read: the home screen's load has ended, and
// so has its delayed update check.
constexpr int kSettleMs = 1000;

struct Sample {
    double firstFrameMs = 0;
    double firstFrameCpuMs = 0;
    double peakRssMiB = 0;
    double homeRssMiB = 0;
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

void stop(QProcess& process) {
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
}

// Waits until the program sits idle on its first screen; false when it never gets there.
using WaitForIdle = std::function<bool()>;
// Called just before a start: what to wait for after that start's first frame.
using ArmIdleWait = std::function<WaitForIdle()>;

// Starts the program, waits for its first frame and then for it to sit idle, and reads its memory.
std::optional<Sample> measure(const QString& program, const QProcessEnvironment& env,
                              const ArmIdleWait& arm) {
    const WaitForIdle settled = arm();
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    QByteArray output;
    const auto frameLineEnd = [&output] {
        const qsizetype at = output.indexOf("first frame");
        return at < 0 ? -1 : output.indexOf('\n', at);
    };
    while (frameLineEnd() < 0) {
        if (!process.waitForReadyRead(60000)) {
            std::fprintf(stderr, "bench_startup: %s drew no frame: %s\n", qUtf8Printable(program),
                         process.readAllStandardError().constData());
            stop(process);
            return std::nullopt;
        }
        output += process.readAllStandardOutput();
    }
    Sample sample;
    sample.firstFrameMs = double(clock.nsecsElapsed()) / 1e6;
    // "...: first frame (CPU 57.3 ms)"
    const qsizetype frameAt = output.indexOf("first frame");
    const QByteArray frameLine = output.mid(frameAt, frameLineEnd() - frameAt);
    const qsizetype cpuAt = frameLine.indexOf("(CPU ");
    if (cpuAt >= 0)
        sample.firstFrameCpuMs = frameLine.mid(cpuAt + 5).split(' ').value(0).toDouble();
    if (!settled()) {
        std::fprintf(stderr, "bench_startup: %s did not reach its idle screen: %s\n", qUtf8Printable(program),
                     process.readAllStandardError().constData());
        stop(process);
        return std::nullopt;
    }
    sample.peakRssMiB = statusMiB(process.processId(), "VmHWM").value_or(0);
    sample.homeRssMiB = statusMiB(process.processId(), "VmRSS").value_or(0);
    stop(process);
    return sample;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct Subject {
    const char* name;
    QString program;
    ArmIdleWait settled;
    std::vector<Sample> samples;

    std::vector<double> column(double Sample::*value) const {
        std::vector<double> values;
        for (const Sample& s : samples)
            values.push_back(s.*value);
        return values;
    }
    double medianOf(double Sample::*value) const { return median(column(value)); }
    double spreadOf(double Sample::*value) const {
        const std::vector<double> values = column(value);
        const auto [low, high] = std::minmax_element(values.begin(), values.end());
        return values.empty() ? 0 : *high - *low;
    }
};

double ratio(double a, double b) {
    return b > 0 ? a / b : 0;
}

// One platform: a warm-up start each (page cache), then `runs` starts alternating between them.
bool runPlatform(const QString& platform, QProcessEnvironment env, std::vector<Subject>& subjects, int runs) {
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    for (Subject& subject : subjects) {
        subject.samples.clear();
        if (!measure(subject.program, env, subject.settled))
            return false;
    }
    for (int run = 0; run < runs; ++run) {
        for (Subject& subject : subjects) {
            const auto sample = measure(subject.program, env, subject.settled);
            if (!sample)
                return false;
            subject.samples.push_back(*sample);
        }
    }

    std::printf("\nplatform %s, %d starts each (median ± half the range)\n", qUtf8Printable(platform), runs);
    std::printf("%-24s %18s %18s %18s %18s\n", "program", "first frame ms", "frame CPU ms", "peak RSS MiB",
                "home RSS MiB");
    for (const Subject& s : subjects) {
        std::printf("%-24s %10.1f ± %5.1f %10.1f ± %5.1f %10.1f ± %5.1f %10.1f ± %5.1f\n", s.name,
                    s.medianOf(&Sample::firstFrameMs), s.spreadOf(&Sample::firstFrameMs) / 2,
                    s.medianOf(&Sample::firstFrameCpuMs), s.spreadOf(&Sample::firstFrameCpuMs) / 2,
                    s.medianOf(&Sample::peakRssMiB), s.spreadOf(&Sample::peakRssMiB) / 2,
                    s.medianOf(&Sample::homeRssMiB), s.spreadOf(&Sample::homeRssMiB) / 2);
    }
    const Subject& wallet = subjects[0];
    const Subject& floor = subjects[1];
    std::printf("%-24s %12.2f x %15.2f x %15.2f x %15.2f x\n", "wallet / floor",
                ratio(wallet.medianOf(&Sample::firstFrameMs), floor.medianOf(&Sample::firstFrameMs)),
                ratio(wallet.medianOf(&Sample::firstFrameCpuMs), floor.medianOf(&Sample::firstFrameCpuMs)),
                ratio(wallet.medianOf(&Sample::peakRssMiB), floor.medianOf(&Sample::peakRssMiB)),
                ratio(wallet.medianOf(&Sample::homeRssMiB), floor.medianOf(&Sample::homeRssMiB)));
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString wallet = QStringLiteral(VRNT_WALLET_PROGRAM);
    QString platforms = QStringLiteral("both");
    int runs = 7;
    QStringList arguments = QCoreApplication::arguments().mid(1);
    while (!arguments.isEmpty()) {
        const QString argument = arguments.takeFirst();
        if (argument == QLatin1String("--wallet") && !arguments.isEmpty())
            wallet = arguments.takeFirst();
        else if (argument.startsWith(QLatin1String("--wallet=")))
            wallet = argument.mid(9);
        else if (argument == QLatin1String("--platform") && !arguments.isEmpty())
            platforms = arguments.takeFirst();
        else
            runs = std::max(1, argument.toInt());
    }
    if (!QFileInfo(wallet).isExecutable()) {
        std::fprintf(stderr,
                     "bench_startup: no wallet at %s; build the optimised one first (scripts/run, or\n"
                     "  cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "
                     "-DVRNT_BUILD_TESTS=OFF\n"
                     "  cmake --build build-release --target vrnt_wallet app) or name one with --wallet\n",
                     qUtf8Printable(wallet));
        return 1;
    }

    // The program's per-user files, written here first: a stored wallet opens on the home screen.
    const bench::StoredWallet stored(kPhrase);
    const QString address = stored.address();

    bench::DevnetThread devnet;
    if (!devnet.started()) {
        std::fprintf(stderr, "bench_startup: devnet did not start: %s\n", qUtf8Printable(devnet.error()));
        return 1;
    }
    devnet.with([&](devnet::Devnet& net) { net.ledger().mint(address, 1000, QStringLiteral("admin_mint")); });
    const auto requests = [&devnet](const QString& path) {
        int n = 0;
        devnet.with([&](devnet::Devnet& net) {
            for (int i = 0; i < 3; ++i)
                n += net.node(i).requestCount(path);
        });
        return n;
    };

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
    env.insert(QStringLiteral("VRNT_REPORT_FIRST_FRAME"), QStringLiteral("1"));
    env.insert(QStringLiteral("VRNT_INSTANCE_NAME"),
               QStringLiteral("vrnt-bench-%1").arg(app.applicationPid()));
    stored.addTo(env);
    env.insert(QStringLiteral("VRNT_NODES"), devnet.config().nodes.join(QLatin1Char(',')));
    env.insert(QStringLiteral("VRNT_TRON_API"), devnet.config().tronApi);
    env.insert(QStringLiteral("VRNT_UPDATE_URL"),
               devnet.config().nodes.value(0) + QStringLiteral("/version"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));

    // The wallet is idle on its home screen once the load has asked for the reserve (its last step)
    // and the delayed update check has asked for the version document.
    const ArmIdleWait walletSettled = [&]() -> WaitForIdle {
        const int reserves = requests(QStringLiteral("/reserve"));
        const int versions = requests(QStringLiteral("/version"));
        return [&requests, reserves, versions] {
            QElapsedTimer waited;
            waited.start();
            while (requests(QStringLiteral("/reserve")) == reserves ||
                   requests(QStringLiteral("/version")) == versions) {
                if (waited.elapsed() > 30000)
                    return false;
                QThread::msleep(50);
            }
            QThread::msleep(kSettleMs);
            return true;
        };
    };
    const ArmIdleWait floorSettled = []() -> WaitForIdle {
        return [] {
            QThread::msleep(kSettleMs);
            return true;
        };
    };
    std::vector<Subject> subjects{
        {"vrnt_wallet (home)", wallet, walletSettled, {}},
        {"floor (bare Qt window)", QStringLiteral(VRNT_FLOOR_PROGRAM), floorSettled, {}}};

    std::printf("start-up: %s against a bare Qt window\n", qUtf8Printable(wallet));
    if (platforms == QLatin1String("offscreen") || platforms == QLatin1String("both")) {
        env.remove(QStringLiteral("DISPLAY"));
        if (!runPlatform(QStringLiteral("offscreen"), env, subjects, runs))
            return 1;
    }
    if (platforms == QLatin1String("xcb") || platforms == QLatin1String("both")) {
        bench::XSession x;
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() || !x.startX()) {
            std::fprintf(stderr, "bench_startup: no Xvfb; the X11 figures are left out\n");
            return platforms == QLatin1String("xcb") ? 1 : 0;
        }
        env.insert(QStringLiteral("DISPLAY"), x.display());
        if (!runPlatform(QStringLiteral("xcb"), env, subjects, runs))
            return 1;
    }
    return 0;
}
