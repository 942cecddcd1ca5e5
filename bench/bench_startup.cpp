// Start-up of vrnt_wallet against a bare Qt Widgets window (the floor): time from process start
// to the first frame on screen, and peak resident memory once the window is up. Prints figures
// only. Runs on the platform in QT_QPA_PLATFORM (offscreen when neither it nor DISPLAY is set).
// The wallet measured is the optimised build users get (see bench/startup.cmake), not a Debug one.
//
//   bench_startup [--wallet PATH] [runs]     default 7 runs each, medians reported

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

struct Sample {
    double firstFrameMs = 0;
    double peakRssMiB = 0;
};

// VmHWM: the process's peak resident set so far.
std::optional<double> peakRssMiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return std::nullopt;
}

std::optional<Sample> measure(const QString& program, const QProcessEnvironment& env) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    QByteArray output;
    while (!output.contains("first frame")) {
        if (!process.waitForReadyRead(60000)) {
            std::fprintf(stderr, "bench_startup: %s drew no frame: %s\n", qUtf8Printable(program),
                         process.readAllStandardError().constData());
            process.kill();
            process.waitForFinished();
            return std::nullopt;
        }
        output += process.readAllStandardOutput();
    }
    Sample sample;
    sample.firstFrameMs = double(clock.nsecsElapsed()) / 1e6;
    // Let start-up work queued behind the first frame (tray, notification script) settle.
    QThread::msleep(500);
    sample.peakRssMiB = peakRssMiB(process.processId()).value_or(0);
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
    return sample;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString wallet = QStringLiteral(VRNT_WALLET_PROGRAM);
    int runs = 7;
    QStringList arguments = QCoreApplication::arguments().mid(1);
    while (!arguments.isEmpty()) {
        const QString argument = arguments.takeFirst();
        if (argument == QLatin1String("--wallet") && !arguments.isEmpty())
            wallet = arguments.takeFirst();
        else if (argument.startsWith(QLatin1String("--wallet=")))
            wallet = argument.mid(9);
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

    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")) && !env.contains(QStringLiteral("DISPLAY")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
    env.insert(QStringLiteral("VRNT_REPORT_FIRST_FRAME"), QStringLiteral("1"));
    env.insert(QStringLiteral("VRNT_INSTANCE_NAME"), QStringLiteral("vrnt-bench"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));

    struct Subject {
        const char* name;
        QString program;
        std::vector<double> ms;
        std::vector<double> mib;
    };
    std::vector<Subject> subjects{{"vrnt_wallet", wallet, {}, {}},
                                  {"floor (bare Qt window)", QStringLiteral(VRNT_FLOOR_PROGRAM), {}, {}}};
    // One unmeasured start each warms the page cache, then the runs alternate.
    for (Subject& subject : subjects)
        measure(subject.program, env);
    for (int run = 0; run < runs; ++run) {
        for (Subject& subject : subjects) {
            const auto sample = measure(subject.program, env);
            if (!sample)
                return 1;
            subject.ms.push_back(sample->firstFrameMs);
            subject.mib.push_back(sample->peakRssMiB);
        }
    }

    std::printf("start-up to first frame, %d runs, platform %s (medians)\n", runs,
                qUtf8Printable(env.value(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"))));
    std::printf("wallet: %s\n", qUtf8Printable(wallet));
    std::printf("%-24s %12s %14s\n", "program", "first frame", "peak RSS");
    for (const Subject& subject : subjects)
        std::printf("%-24s %9.1f ms %10.1f MiB\n", subject.name, median(subject.ms), median(subject.mib));
    const double floorMs = median(subjects[1].ms);
    const double floorMib = median(subjects[1].mib);
    std::printf("%-24s %10.2f x %12.2f x\n", "wallet / floor",
                floorMs > 0 ? median(subjects[0].ms) / floorMs : 0,
                floorMib > 0 ? median(subjects[0].mib) / floorMib : 0);
    return 0;
}
