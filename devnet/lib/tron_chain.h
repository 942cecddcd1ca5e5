#pragma once

#include "devnet/lib/types.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace devnet {

// The state and rules behind the TRON API simulator: TRX and USDT balances, transactions that were
// built and wait for their signature, and the ones already broadcast. Each call takes the request's
// JSON object and gives the JSON object the real API would answer with status 200, errors included.
class TronChain {
public:
    static inline const QString usdtContract = tron::usdtContract;
    // Burnt for the energy of every USDT transfer, from the sender's TRX.
    static constexpr qint64 transferFeeSun = tron::transferFeeSun;

    // The 21-byte payload (0x41 + 20 bytes) of a Base58Check TRON address with a valid checksum.
    static std::optional<QByteArray> addressPayload(const QString& address);
    static QString hexMessage(const QString& text);

    qint64 trxSun(const QString& address) const { return m_trx.value(address); }
    qint64 usdtUnits(const QString& address) const { return m_usdt.value(address); }
    void setTrxSun(const QString& address, qint64 sun);
    void setUsdtUnits(const QString& address, qint64 units);

    // Every valid address the API is asked about for the first time gets this much; zero amounts
    // switch it off.
    void setFaucet(qint64 trxSun, qint64 usdtUnits);

    QJsonObject getAccount(const QJsonObject& request);
    QJsonObject triggerConstantContract(const QJsonObject& request);
    QJsonObject triggerSmartContract(const QJsonObject& request);
    QJsonObject broadcastTransaction(const QJsonObject& request);

    // Pays USDT from the operator's reserve, for redemptions of VRNT.
    PayoutResult payUsdt(const QString& address, double usdt);

    const QList<TronTransfer>& transfers() const { return m_transfers; }
    int pendingCount() const { return static_cast<int>(m_pending.size()); }

    QJsonObject toJson() const;
    bool fromJson(const QJsonObject& object, QString* error);
    bool save(const QString& path, QString* error) const;
    bool load(const QString& path, QString* error);
    void setChangedCallback(std::function<void()> callback) { m_changed = std::move(callback); }

private:
    struct Pending {
        QString owner;
        QString to;
        qint64 units = 0;
        QString rawDataHex;
    };

    void noticeAddress(const QString& address);
    void changed();

    QHash<QString, qint64> m_trx;
    QHash<QString, qint64> m_usdt;
    QSet<QString> m_known;
    QSet<QString> m_fauceted;
    qint64 m_faucetTrx = 0;
    qint64 m_faucetUsdt = 0;
    QHash<QString, Pending> m_pending;
    QSet<QString> m_broadcast;
    QList<TronTransfer> m_transfers;
    quint64 m_counter = 0;
    std::function<void()> m_changed;
};

} // namespace devnet
