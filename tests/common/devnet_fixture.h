#pragma once

#ifdef VRNT_REMOTE_DEVNET
// Where the devnet cannot be linked in (Windows), the same classes steer one that a native
// `vrnt_devnet --control-port` makes for each fixture.
#include "tests/common/remote/remote_devnet.h"
#else
#include "devnet/lib/devnet.h"
#include "devnet/lib/tron_simulator.h"
#endif

#include <QObject>
#include <QTcpServer>

#include <memory>

// Skips a test that hands the devnet something of this program (a payout hook, a file path), which
// a devnet in another process cannot use. Expanded where QtTest is included.
#ifdef VRNT_REMOTE_DEVNET
#define SKIP_UNLESS_DEVNET_IN_PROCESS(reason) QSKIP(reason)
#else
#define SKIP_UNLESS_DEVNET_IN_PROCESS(reason)
#endif

// A devnet of its own on ephemeral ports for the life of the object, started in-process (or, on
// Windows, in the native devnet process through its control API):
//     DevnetFixture fx;
//     ScopedConfig cfg(fx.config());
// Faults, faucet and the request logs are reached through node(i) and ledger(). Start-up failure
// is fatal (a test without its nodes would only report confusing errors). The nodes and the TRON
// simulator are strict (a POST without its length is refused with 411, as real proxies do) whatever
// the options say, so every test shows the wallet's requests pass; net().setStrict(false) relaxes it.
// Tests include this header only, not devnet/lib's classes, so that they build either way.
class DevnetFixture {
public:
    explicit DevnetFixture(devnet::DevnetOptions options = {});
    ~DevnetFixture();
    DevnetFixture(const DevnetFixture&) = delete;
    DevnetFixture& operator=(const DevnetFixture&) = delete;

    devnet::Devnet& net() { return *m_net; }
    devnet::Ledger& ledger() { return m_net->ledger(); }
    devnet::VarnetNode& node(int index) { return m_net->node(index); }
    QStringList urls() const { return m_net->nodeUrls(); }
    Config config() const { return m_net->config(); }

    // Sets the same fault on all three nodes.
    void setAllFaults(const devnet::Fault& fault);
    void clearRequests();
    int totalRequests() const;

    // A well-formed VRNT address ("T" + 33 hex digits) made from a number, for tests.
    static QString address(int n);

private:
    std::unique_ptr<devnet::Devnet> m_net;
};

// Shortens every HTTP deadline for the life of the object (1.0 = the real time-outs).
class ScopedDeadlineScale {
public:
    explicit ScopedDeadlineScale(double scale);
    ~ScopedDeadlineScale();
    ScopedDeadlineScale(const ScopedDeadlineScale&) = delete;
    ScopedDeadlineScale& operator=(const ScopedDeadlineScale&) = delete;

private:
    double m_saved;
};

// A port on 127.0.0.1 where connections are never established: its listener accepts nothing and
// its queue is full, so the kernel drops new connection attempts and clients wait until they
// give up. This is how an unreachable host looks, as opposed to one that refuses at once.
class UnreachablePort {
public:
    UnreachablePort();
    quint16 port() const { return m_server.serverPort(); }
    QString url() const;

private:
    QTcpServer m_server;
    QObject m_fillers;
};
