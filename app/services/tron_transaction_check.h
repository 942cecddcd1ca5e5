#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The check that stands between the TRON API and the wallet's key: the transaction a node built
// for a USDT transfer is signed only when its bytes say exactly what the user confirmed. The node is
// a setting and may be anyone; it signs nothing for us and can swap any part of the transfer.
namespace tronCheck {

// The transfer as the user confirmed it.
struct Transfer {
    QString owner;     // the sender's TRON address (Base58Check)
    QString contract;  // the token contract's TRON address
    QString recipient; // TRON address
    qint64 units = 0;  // token units (millionths of a USDT)
    qint64 feeLimitSun = 0;
};

// Absent when the transaction (the object the API returned under "transaction") is that transfer
// and nothing else; otherwise the name of the first part that is not, for the diagnostic line:
//  - "txID" is the SHA-256 of the bytes of "raw_data_hex";
//  - those bytes decode as one raw transaction holding exactly one TriggerSmartContract whose
//    owner, contract, call data (transfer(recipient, units)), TRX and token value (none) and fee
//    limit are the confirmed ones, and no memo;
//  - its expiration lies ahead of nowMs by at most a day;
//  - "raw_data", from which the node rebuilds the bytes it checks the signature against, encodes to
//    the very same bytes. The wallet encodes only the fields it knows, so this also refuses bytes
//    that carry any other field (the lite runtime keeps unknown fields but does not list them).
std::optional<QString> mismatch(const QJsonObject& transaction, const Transfer& expected, qint64 nowMs);

// The ABI call data of transfer(address,uint256) to the address's 20 bytes: the selector a9059cbb,
// then the address and the amount as 32-byte words. Empty for a text that is not a TRON address.
QByteArray transferCallData(const QString& recipient, qint64 units);

} // namespace tronCheck
