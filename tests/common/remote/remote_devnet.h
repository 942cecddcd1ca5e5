#pragma once

#include "app/platform/config.h"
#include "devnet/lib/types.h"
#include "tests/common/remote/remote_tron.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>

// A devnet in another process (a native `vrnt_devnet --control-port`), with the interface of the
// in-process Devnet, Ledger and VarnetNode (devnet/lib/*.h) that tests use, so the same test sources
// run where the devnet cannot be linked in (Windows, where Qt HttpServer does not exist). Every call
// is one synchronous round trip to the control API; lists come back as copies.
namespace devnet {

class RemoteDevnet;

class Ledger {
public:
    double balance(const QString& address) const;
    QList<Record> records() const;
    void setReserveUsdt(std::optional<double> usdt);
    void mint(const QString& address, double amount, const QString& type = QStringLiteral("mint"));
    void addRecord(Record record);
    Outcome transfer(const QString& from, const QString& to, double amount);
    // A hook is code of this program and cannot run in the devnet's process: the tests that set one
    // are skipped where the devnet is remote. Calling it ends the program with that message.
    void setPayoutHook(PayoutHook hook);

private:
    friend class Devnet;
    RemoteDevnet* m_net = nullptr;
};

class VarnetNode {
public:
    quint16 port() const;
    QString baseUrl() const { return m_url; }

    void setFault(const Fault& fault);
    Fault fault() const;
    void setStrict(bool strict);
    void setInfo(const NodeInfo& info);
    NodeInfo info() const;

    QList<LoggedRequest> requests() const;
    int requestCount(const QString& path = {}) const;
    void clearRequests();
    QList<QPair<QString, QString>> registrations() const;

private:
    friend class Devnet;
    QString path(const char* what) const;

    RemoteDevnet* m_net = nullptr;
    int m_index = 0;
    QString m_url;
};

class Devnet {
public:
    explicit Devnet(DevnetOptions options = {});
    ~Devnet();
    Devnet(const Devnet&) = delete;
    Devnet& operator=(const Devnet&) = delete;

    bool start(QString* error = nullptr);

    Ledger& ledger() { return m_ledger; }
    VarnetNode& node(int index) { return m_nodes.at(static_cast<std::size_t>(index)); }
    const VarnetNode& node(int index) const { return m_nodes.at(static_cast<std::size_t>(index)); }
    QStringList nodeUrls() const;

    TronSimulator* tron() const { return m_tron.get(); }
    QString tronUrl() const;

    void setStrict(bool strict);
    Config config() const;
    const DevnetOptions& options() const { return m_options; }

private:
    DevnetOptions m_options;
    std::shared_ptr<RemoteDevnet> m_net;
    Ledger m_ledger;
    std::array<VarnetNode, 3> m_nodes{};
    std::unique_ptr<TronSimulator> m_tron;
};

} // namespace devnet
