#pragma once

#include "devnet/lib/types.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// The TRON side of a devnet in another process, with the interface of the in-process TronChain and
// TronSimulator (devnet/lib/tron_*.h) that tests use. Built instead of them where the devnet cannot
// run in-process (Windows).
namespace devnet {

class RemoteDevnet;
class TronSimulator;

class TronChain {
public:
    static inline const QString usdtContract = tron::usdtContract;

    static std::optional<QByteArray> addressPayload(const QString& address);
    static QString hexMessage(const QString& text);

    // A chain of its own: the control API makes a devnet for it at its first use, whose blocks come
    // only from produceBlock(), as for the in-process chain, which has no timer.
    TronChain();
    ~TronChain();
    TronChain(const TronChain&) = delete;
    TronChain& operator=(const TronChain&) = delete;

    qint64 trxSun(const QString& address) const;
    qint64 usdtUnits(const QString& address) const;
    void setTrxSun(const QString& address, qint64 sun);
    void setUsdtUnits(const QString& address, qint64 units);
    void setFaucet(qint64 trxSun, qint64 usdtUnits);

    qint64 energyFeeSun() const;
    void setEnergyFeeSun(qint64 sun);
    qint64 produceBlock();
    qint64 headBlockNumber() const;
    qint64 headBlockTimestamp() const;
    void advanceClock(qint64 ms);
    qint64 now() const;

    // Straight to the chain, as the in-process one is called: not logged, no fault applies.
    QJsonObject getAccount(const QJsonObject& request);
    QJsonObject triggerConstantContract(const QJsonObject& request);
    QJsonObject triggerSmartContract(const QJsonObject& request);
    QJsonObject broadcastTransaction(const QJsonObject& request);
    QJsonObject getTransactionById(const QJsonObject& request) const;
    QJsonObject getTransactionInfoById(const QJsonObject& request) const;
    QJsonObject getChainParameters() const;

    QList<TronTransfer> transfers() const;
    int pendingCount() const;

    // The state goes through the control API; the file is this program's.
    QJsonObject toJson() const;
    bool fromJson(const QJsonObject& object, QString* error);
    bool save(const QString& path, QString* error) const;
    bool load(const QString& path, QString* error);

private:
    friend class TronSimulator;
    explicit TronChain(TronSimulator* simulator);
    RemoteDevnet& net() const;
    QJsonObject chainCall(const char* name, const QJsonObject& request) const;
    QJsonValue account(const QString& address) const;
    QJsonObject head() const;

    TronSimulator* m_simulator = nullptr;
    mutable std::shared_ptr<RemoteDevnet> m_own;
};

class TronSimulator {
public:
    static constexpr qint64 demoFaucetTrxSun = tron::demoFaucetTrxSun;
    static constexpr qint64 demoFaucetUsdtUnits = tron::demoFaucetUsdtUnits;

    // A simulator of its own: listen() has the control API make a devnet for it.
    TronSimulator();
    ~TronSimulator();
    TronSimulator(const TronSimulator&) = delete;
    TronSimulator& operator=(const TronSimulator&) = delete;

    bool listen(quint16 port = 0);
    quint16 port() const;
    QString baseUrl() const;

    TronChain& chain() { return m_chain; }
    const TronChain& chain() const { return m_chain; }

    void setFault(const Fault& fault);
    Fault fault() const;
    void setStrict(bool strict);
    bool strict() const { return m_strict; }
    void setBlockIntervalMs(int ms);
    int blockIntervalMs() const;

    QList<TronRequest> requests() const;
    int requestCount(const QString& path = {}) const;
    void clearRequests();

private:
    friend class Devnet;
    friend class TronChain;
    explicit TronSimulator(std::shared_ptr<RemoteDevnet> net);
    // The devnet this simulator belongs to; a simulator of its own gets one at the first call.
    RemoteDevnet& net() const;

    mutable std::shared_ptr<RemoteDevnet> m_net;
    bool m_strict = false;
    TronChain m_chain;
};

} // namespace devnet
