#pragma once

#include "devnet/lib/types.h"

#include "app/services/tron_protocol.pb.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace devnet {

// The state and rules behind the TRON API simulator, as a java-tron full node keeps them: TRX and
// USDT balances, a pool of accepted transactions and the blocks that carry them out. Broadcasting
// only admits a transaction to the pool; its outcome (energy burnt, USDT moved or not) exists once
// produceBlock() has executed it. Each API call takes the request's JSON object and gives the JSON
// object java-tron answers with status 200, refusals included.
//
// Time is the chain's own: the wall clock, moved ahead by advanceClock(), and never behind the head
// block. Expirations are set and checked against it, so tests let time pass without waiting.
//
// Only balances and accounts go to the state file; the pool and the blocks live in memory.
class TronChain {
public:
    static inline const QString usdtContract = tron::usdtContract;

    // The 21-byte payload (0x41 + 20 bytes) of a Base58Check TRON address with a valid checksum.
    static std::optional<QByteArray> addressPayload(const QString& address);
    static QString hexMessage(const QString& text);

    TronChain();

    qint64 trxSun(const QString& address) const { return m_trx.value(address); }
    qint64 usdtUnits(const QString& address) const { return m_usdt.value(address); }
    // Gives TRX, which also makes the account exist on the chain.
    void setTrxSun(const QString& address, qint64 sun);
    // Sets the USDT contract's balance; an address with USDT but no TRX still has no account.
    void setUsdtUnits(const QString& address, qint64 units);

    // Every valid address the API is asked about for the first time gets this much; zero amounts
    // switch it off.
    void setFaucet(qint64 trxSun, qint64 usdtUnits);

    // The chain parameter getEnergyFee: sun burnt per unit of energy.
    qint64 energyFeeSun() const { return m_energyFeeSun; }
    void setEnergyFeeSun(qint64 sun);

    // Makes the next block: every pooled transaction still unexpired at its time is executed in the
    // order it arrived, the expired ones are dropped. Returns the new block's number.
    qint64 produceBlock();
    qint64 headBlockNumber() const { return m_head.number; }
    qint64 headBlockTimestamp() const { return m_head.timestamp; }
    // Moves the chain's clock ahead (ms >= 0): built transactions expire without anyone waiting.
    void advanceClock(qint64 ms);
    // The chain's present, in ms since the epoch.
    qint64 now() const;

    QJsonObject getAccount(const QJsonObject& request);
    QJsonObject triggerConstantContract(const QJsonObject& request);
    QJsonObject triggerSmartContract(const QJsonObject& request);
    QJsonObject broadcastTransaction(const QJsonObject& request);
    QJsonObject getTransactionById(const QJsonObject& request) const;
    QJsonObject getTransactionInfoById(const QJsonObject& request) const;
    QJsonObject getChainParameters() const;

    // Pays USDT from the operator's reserve, for redemptions of VRNT.
    PayoutResult payUsdt(const QString& address, double usdt);

    // Successful USDT movements and payouts, oldest first.
    const QList<TronTransfer>& transfers() const { return m_transfers; }
    // Transactions accepted and waiting for a block.
    int pendingCount() const { return static_cast<int>(m_pool.size()); }

    QJsonObject toJson() const;
    bool fromJson(const QJsonObject& object, QString* error);
    bool save(const QString& path, QString* error) const;
    bool load(const QString& path, QString* error);
    void setChangedCallback(std::function<void()> callback) { m_changed = std::move(callback); }

private:
    // A transfer(address,uint256) call on the USDT contract, as the contract's data says it.
    struct UsdtCall {
        QString owner;
        QString to;
        qint64 units = 0;
        qint64 callValue = 0;
    };
    struct Pooled {
        QString txId;
        protocol::Transaction::raw raw;
        QStringList signatures;
        UsdtCall call;
    };
    // What a block made of a transaction: the receipt java-tron reports.
    struct Executed {
        Pooled transaction;
        qint64 blockNumber = 0;
        qint64 blockTimestamp = 0;
        QString result; // "SUCCESS", "REVERT", "OUT_OF_ENERGY"
        qint64 energy = 0;
        qint64 feeSun = 0;
        qint64 netUsage = 0;
        QString resMessage;
    };
    struct Block {
        qint64 number = 0;
        QByteArray id; // 8 bytes of the number, then 24 of the header's hash
        qint64 timestamp = 0;
    };
    // Energy a call would use and whether it reverts, before any limit applies.
    struct Plan {
        qint64 energy = 0;
        bool reverts = false;
    };

    static std::optional<UsdtCall> usdtCallOf(const QByteArray& data, const QString& owner);
    Plan plan(const UsdtCall& call) const;
    Executed execute(const Pooled& transaction, const Block& block);
    void appendBlock(qint64 timestamp, const QByteArray& contents);
    bool taposMatches(const protocol::Transaction::raw& raw) const;
    QJsonObject transactionJson(const QString& txId, const protocol::Transaction::raw& raw,
                                const QStringList& signatures, bool visible) const;
    void noticeAddress(const QString& address);
    void changed();

    QHash<QString, qint64> m_trx;
    QHash<QString, qint64> m_usdt;
    QSet<QString> m_known;
    QSet<QString> m_fauceted;
    qint64 m_faucetTrx = 0;
    qint64 m_faucetUsdt = 0;
    qint64 m_energyFeeSun = tron::defaultEnergyFeeSun;
    qint64 m_clockOffsetMs = 0;
    Block m_head;
    // The last 65536 blocks by the two low bytes of their number, as a transaction's reference
    // block is checked: each entry is bytes 8 to 16 of the block's ID.
    QHash<QByteArray, QByteArray> m_recentBlocks;
    QList<Pooled> m_pool;
    QHash<QString, Executed> m_executed;
    QList<TronTransfer> m_transfers;
    quint64 m_payouts = 0;
    std::function<void()> m_changed;
};

} // namespace devnet
