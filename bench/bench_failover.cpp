// What a refusing first node costs a reading call: getBalance with all nodes up against
// getBalance with the first node's port closed (the walk goes on to the second node).

#include "app/platform/config.h"
#include "app/services/api_service.h"
#include "devnet/lib/devnet.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <vector>

namespace {

// Must stay above zero: measure divides by the sample count and indexes into the samples.
constexpr int kRounds = 200;

struct Figures {
    double meanMs = 0;
    double medianMs = 0;
    double p95Ms = 0;
};

// The address is taken by value, so the coroutine's frame keeps its own copy across the
// suspension. An ApiError becomes 0.0, so a failed call still yields a timing sample instead of
// ending the run.
QCoro::Task<double> balanceOrZero(QString address) {
    try {
        co_return co_await ApiService::getBalance(address);
    } catch (const ApiError&) {
        co_return 0.0;
    }
}

Figures measure(const QString& address) {
    std::vector<double> samples;
    samples.reserve(kRounds);
    for (int i = 0; i < kRounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        // Blocks until the task is done while events keep being processed, so the calls run
        // strictly one after another.
        QCoro::waitFor(balanceOrZero(address));
        samples.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(samples.begin(), samples.end());
    Figures figures;
    for (double sample : samples)
        figures.meanMs += sample;
    figures.meanMs /= static_cast<double>(samples.size());
    // Indexes into the sorted samples: with 200 of them the median is samples[100], the upper of
    // the two middle values, and p95 is samples[190], the 191st smallest.
    figures.medianMs = samples[samples.size() / 2];
    figures.p95Ms = samples[samples.size() * 95 / 100];
    return figures;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);

    devnet::Devnet net;
    QString error;
    if (!net.start(&error)) {
        out << "devnet did not start: " << error << "\n";
        return 1;
    }
    Config::setCurrent(net.config());
    // 34 characters in all, the length of a TRON address in Base58.
    const QString address = QStringLiteral("T") + QString(33, QLatin1Char('a'));
    net.ledger().mint(address, 100);

    measure(address); // warm-up: first connections, lazy initialisation
    const Figures up = measure(address);
    // Set only after the healthy run and never lifted, so the order of the two measurements
    // matters.
    net.node(0).setFault(devnet::Fault::down());
    const Figures refused = measure(address);

    const auto line = [&](const char* name, const Figures& f) {
        out << QStringLiteral("%1  mean %2 ms  median %3 ms  p95 %4 ms\n")
                   .arg(QLatin1String(name), -28)
                   .arg(f.meanMs, 0, 'f', 3)
                   .arg(f.medianMs, 0, 'f', 3)
                   .arg(f.p95Ms, 0, 'f', 3);
    };
    out << "getBalance over loopback, " << kRounds << " calls each\n";
    line("first node up", up);
    line("first node refuses", refused);
    // Differences of the two runs' summary figures, not of paired calls; noise can make them
    // negative.
    out << QStringLiteral("difference (refusing first node)  mean %1 ms  median %2 ms\n")
               .arg(refused.meanMs - up.meanMs, 0, 'f', 3)
               .arg(refused.medianMs - up.medianMs, 0, 'f', 3);
    return 0;
}
