// The twelve VRNT addresses of one mnemonic (WalletService::deriveAddress, each computing the
// seed afresh, as the wallet does on every call) against twelve bare PKCS5_PBKDF2_HMAC calls, the floor of
// that work. Prints both and their ratio; the target is a ratio of at most 1.1. Never fails on time.
// Times are the thread's CPU time, so other processes on a busy machine do not count; wall-clock
// medians are printed beside them.
#include "app/services/wallet_service.h"

#include <openssl/evp.h>

#include <QByteArray>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include <time.h>

namespace {

using Clock = std::chrono::steady_clock;

double cpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct Sample {
    double cpu;
    double wall;
};

template <typename Work> Sample measure(Work work) {
    const double cpuStart = cpuMilliseconds();
    const auto wallStart = Clock::now();
    work();
    return {cpuMilliseconds() - cpuStart,
            std::chrono::duration<double, std::milli>(Clock::now() - wallStart).count()};
}

const char kMnemonic[] = "ozone drill grab fiber curtain grace pudding thank cruise elder eight picnic";
constexpr int kAddresses = 12;
constexpr int kRounds = 60;

volatile unsigned sink = 0; // keeps the work from being optimised away

void deriveTwelve() {
    const QString mnemonic = QString::fromLatin1(kMnemonic);
    for (int i = 0; i < kAddresses; ++i)
        sink = sink + WalletService::deriveAddress(mnemonic, i).at(5).unicode();
}

void rawTwelve() {
    unsigned char seed[64];
    for (int i = 0; i < kAddresses; ++i) {
        PKCS5_PBKDF2_HMAC(kMnemonic, static_cast<int>(std::strlen(kMnemonic)),
                          reinterpret_cast<const unsigned char*>("mnemonic"), 8, 2048, EVP_sha512(), 64,
                          seed);
        sink = sink + seed[4 * i];
    }
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double best(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}

} // namespace

int main() {
    // Warm up both paths (OpenSSL's method lookup, page faults), then alternate them so that
    // frequency changes and noise fall on both alike.
    deriveTwelve();
    rawTwelve();
    std::vector<double> derivedCpu, rawCpu, derivedWall, rawWall;
    for (int round = 0; round < kRounds; ++round) {
        const Sample derived = measure(deriveTwelve);
        const Sample raw = measure(rawTwelve);
        derivedCpu.push_back(derived.cpu);
        derivedWall.push_back(derived.wall);
        rawCpu.push_back(raw.cpu);
        rawWall.push_back(raw.wall);
    }
    std::printf("twelve addresses of one mnemonic, %d rounds (thread CPU time; wall clock in brackets)\n",
                kRounds);
    std::printf("  deriveAddress x12      median %7.3f ms  best %7.3f ms  [median %7.3f ms]\n",
                median(derivedCpu), best(derivedCpu), median(derivedWall));
    std::printf("  PKCS5_PBKDF2_HMAC x12  median %7.3f ms  best %7.3f ms  [median %7.3f ms]\n",
                median(rawCpu), best(rawCpu), median(rawWall));
    std::printf("  ratio (target <= 1.10) median %7.3f     best %7.3f     [median %7.3f]\n",
                median(derivedCpu) / median(rawCpu), best(derivedCpu) / best(rawCpu),
                median(derivedWall) / median(rawWall));
    return 0;
}
