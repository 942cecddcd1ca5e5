#pragma once

#include "devnet/lib/fault.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <array>
#include <functional>
#include <optional>

// The plain data of the devnet: what its servers log and hold, and the options it starts with. None
// of it needs the servers' code, so test programs that steer a devnet in another process (the Windows
// tests, through the control API) use the same types.
namespace devnet {

// A request as it reached a Varnet node.
struct LoggedRequest {
    QByteArray method;
    QString path;
    QString query;                        // as it arrived, percent-encoding kept
    QList<QPair<QString, QString>> items; // decoded, in order
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QString value(const QString& key) const;
    int count(const QString& key) const;
    QByteArray header(const QByteArray& name) const; // case-insensitive; empty when absent
};

// What "/version" tells; the update check reads app_version and download_url.
struct NodeInfo {
    QString version = QStringLiteral("1.0.0");
    QString appVersion = QStringLiteral("1.0.0");
    QString downloadUrl;
};

// One entry of the shared history, as "/transactions" serves it.
struct Record {
    QString type; // "transfer", "mint", "admin_mint", "redeem"
    QString from;
    QString to;
    double amount = 0;
    QDateTime timestamp; // UTC
    double fee = 0;
    QString txId;

    QJsonObject toJson() const;
    static std::optional<Record> fromJson(const QJsonObject& object);
};

// What the TRON side answers when the network pays out USDT for redeemed VRNT.
struct PayoutResult {
    bool ok = false;
    QString txId;  // TRON transaction ID on success
    QString error; // for the user otherwise
};
using PayoutHook = std::function<PayoutResult(const QString& tronAddress, double usdt)>;

struct Outcome {
    bool ok = false;
    QString error;
    QString txId;
};

// A request as it reached the TRON API simulator, body bytes exactly as sent.
struct TronRequest {
    QString path;
    QByteArray contentType;
    QByteArray body;
};

// A USDT movement that the simulated chain carried out.
struct TronTransfer {
    QString txId;
    QString from; // empty for a payout from the operator's reserve
    QString to;
    qint64 units = 0; // millionths of a USDT
};

namespace tron {
inline const QString usdtContract = QStringLiteral("TR7NHqjeKQxGTCi8q8ZY4pL8otSzgjLj6t");
// The network makes a block every 3 s; the simulator does too unless told otherwise.
inline constexpr int blockIntervalMs = 3'000;
// A built transaction expires this long after the head block it was built on.
inline constexpr qint64 transactionLifetimeMs = 60'000;
// Farther ahead than this an expiration is refused as if it had passed.
inline constexpr qint64 maxExpirationAheadMs = 24LL * 60 * 60 * 1'000;
// The chain parameter getEnergyFee: sun burnt per unit of energy that no stake covers.
inline constexpr qint64 defaultEnergyFeeSun = 100;
// The chain parameter getMaxFeeLimit: no transaction may offer to burn more.
inline constexpr qint64 maxFeeLimitSun = 15'000'000'000;
// Energy a USDT transfer uses: to an address whose balance slot already holds a value, and to one whose
// slot is still empty (writing a fresh storage slot costs the difference). A zero balance is an empty
// slot, so an address that spent all its USDT costs the second figure again.
inline constexpr qint64 usdtTransferEnergy = 64'285;
inline constexpr qint64 usdtTransferToNewHolderEnergy = 130'285;
// Energy a USDT transfer uses when it reverts (amount above the sender's balance, or TRX sent to the
// non-payable function): the dispatch and the storage reads before the balance check fails. A model
// figure in the range reverted TRC-20 transfers are reported to use on TRON, not a measurement; nothing
// may depend on its exact value.
inline constexpr qint64 usdtTransferRevertEnergy = 14'000;
// What the demo faucet gives a new address: 100 TRX and 1000 USDT.
inline constexpr qint64 demoFaucetTrxSun = 100'000'000;
inline constexpr qint64 demoFaucetUsdtUnits = 1'000'000'000;
} // namespace tron

struct DevnetOptions {
    std::array<quint16, 3> nodePorts{0, 0, 0}; // 0: an ephemeral port
    quint16 tronPort = 0;
    double faucetAmount = 0; // VRNT given once to every address a node is asked about
    QString stateFile;       // loaded at start when it exists, written after every change
    NodeInfo info;           // what "/version" tells
    std::array<Fault, 3> faults{};
    bool strict = false; // nodes and simulator answer a POST without its length with 411
};

} // namespace devnet
