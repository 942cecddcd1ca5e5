#pragma once

#include "devnet/lib/types.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace devnet {

// The one ledger behind all three nodes: balances follow from the records, so a node restart or a
// state file can never disagree with the history it serves.
class Ledger {
public:
    static constexpr double transferFee = 1.0;
    static constexpr double vrntPerUsdt = 10.0;
    static constexpr double minRedeem = 100.0;

    static bool isVrntAddress(const QString& text);

    double balance(const QString& address) const;
    // Records in which the address sends or receives, newest first.
    QList<Record> history(const QString& address, int limit) const;
    const QList<Record>& records() const { return m_records; }

    double totalSupply() const;
    int totalAddresses() const;

    // USDT held against the supply; by default exactly what full backing needs.
    void setReserveUsdt(std::optional<double> usdt) { m_reserveUsdt = usdt; }
    double reserveUsdt() const;

    // Every valid address that a node is asked about gets this much once, as an "admin_mint".
    void setFaucetAmount(double amount) { m_faucetAmount = amount; }
    double faucetAmount() const { return m_faucetAmount; }
    void noticeAddress(const QString& address);

    void mint(const QString& address, double amount, const QString& type = QStringLiteral("mint"));
    void addRecord(Record record);
    Outcome transfer(const QString& from, const QString& to, double amount);
    Outcome redeem(const QString& address, const QString& tronAddress, double amount);

    // Pays the USDT of a redemption; without one, payouts succeed with a made-up TRON ID.
    void setPayoutHook(PayoutHook hook) { m_payout = std::move(hook); }

    // Called after every change (the program saves its state file from here).
    void setChangedCallback(std::function<void()> callback) { m_changed = std::move(callback); }

    QJsonObject toJson() const;
    bool fromJson(const QJsonObject& object, QString* error);
    bool save(const QString& path, QString* error) const;
    bool load(const QString& path, QString* error);

private:
    void changed();

    QList<Record> m_records; // oldest first
    QHash<QString, double> m_balances;
    QSet<QString> m_fauceted;
    double m_faucetAmount = 0;
    std::optional<double> m_reserveUsdt;
    PayoutHook m_payout;
    std::function<void()> m_changed;
};

QString randomTxId();

} // namespace devnet
