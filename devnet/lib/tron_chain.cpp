#include "devnet/lib/tron_chain.h"

#include "app/crypto/base58.h"
#include "app/crypto/hex.h"
#include "app/crypto/secp256k1_signer.h"
#include "app/services/tron_wallet_service.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

#include <cmath>
#include <limits>

namespace devnet {

namespace {

const QString kTransferSelector = QStringLiteral("transfer(address,uint256)");
const QString kBalanceSelector = QStringLiteral("balanceOf(address)");
// The first four bytes of Keccak-256("transfer(address,uint256)"), as the real contract data carries.
const QString kTransferMethodId = QStringLiteral("a9059cbb");

QJsonObject callError(const QString& message) {
    return QJsonObject{{QStringLiteral("result"),
                        QJsonObject{{QStringLiteral("code"), QStringLiteral("CONTRACT_VALIDATE_ERROR")},
                                    {QStringLiteral("message"), TronChain::hexMessage(message)}}}};
}

QJsonObject broadcastError(const QString& code, const QString& txId, const QString& message) {
    return QJsonObject{{QStringLiteral("code"), code},
                       {QStringLiteral("txid"), txId},
                       {QStringLiteral("message"), TronChain::hexMessage(message)}};
}

// The address whose 20 bytes are the last 40 digits of a 64-digit contract argument.
std::optional<QString> addressArgument(const QString& argument) {
    if (argument.size() != 64 || !crypto::isHexDigits(argument) ||
        argument.left(24) != QString(24, QLatin1Char('0')))
        return std::nullopt;
    QByteArray payload(1, '\x41');
    payload.append(crypto::hexToBytes(argument.mid(24)));
    return crypto::base58CheckEncode(payload);
}

// A uint256 argument that fits the ledger's signed 64-bit units.
std::optional<qint64> amountArgument(const QString& argument) {
    if (argument.size() != 64 || !crypto::isHexDigits(argument) ||
        argument.left(48) != QString(48, QLatin1Char('0')))
        return std::nullopt;
    bool ok = false;
    const quint64 value = argument.mid(48).toULongLong(&ok, 16);
    if (!ok || value > static_cast<quint64>(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return static_cast<qint64>(value);
}

QJsonObject countsToJson(const QHash<QString, qint64>& counts) {
    QJsonObject object;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

} // namespace

std::optional<QByteArray> TronChain::addressPayload(const QString& address) {
    const std::optional<QByteArray> payload = crypto::base58CheckDecode(address);
    if (!payload || payload->size() != 21 || payload->at(0) != '\x41')
        return std::nullopt;
    return payload;
}

QString TronChain::hexMessage(const QString& text) {
    return QString::fromLatin1(text.toUtf8().toHex());
}

void TronChain::setTrxSun(const QString& address, qint64 sun) {
    m_known.insert(address);
    m_trx.insert(address, sun);
    changed();
}

void TronChain::setUsdtUnits(const QString& address, qint64 units) {
    m_known.insert(address);
    m_usdt.insert(address, units);
    changed();
}

void TronChain::setFaucet(qint64 trxSun, qint64 usdtUnits) {
    m_faucetTrx = trxSun;
    m_faucetUsdt = usdtUnits;
}

void TronChain::noticeAddress(const QString& address) {
    if ((m_faucetTrx <= 0 && m_faucetUsdt <= 0) || m_known.contains(address) || m_fauceted.contains(address))
        return;
    m_fauceted.insert(address);
    m_known.insert(address);
    m_trx[address] += m_faucetTrx;
    m_usdt[address] += m_faucetUsdt;
    changed();
}

QJsonObject TronChain::getAccount(const QJsonObject& request) {
    const QString address = request.value(QStringLiteral("address")).toString();
    if (!addressPayload(address))
        return QJsonObject{{QStringLiteral("Error"), QStringLiteral("Invalid address provided")}};
    noticeAddress(address);
    // Like the real API: an account never seen answers {}, and a zero balance is left out.
    if (!m_known.contains(address))
        return {};
    QJsonObject account{{QStringLiteral("address"), address}};
    if (const qint64 sun = m_trx.value(address); sun != 0)
        account.insert(QStringLiteral("balance"), sun);
    return account;
}

QJsonObject TronChain::triggerConstantContract(const QJsonObject& request) {
    const QString owner = request.value(QStringLiteral("owner_address")).toString();
    if (!addressPayload(owner))
        return callError(QStringLiteral("Invalid ownerAddress"));
    if (request.value(QStringLiteral("contract_address")).toString() != usdtContract)
        return callError(QStringLiteral("No contract or not a smart contract"));
    if (request.value(QStringLiteral("function_selector")).toString() != kBalanceSelector)
        return callError(QStringLiteral("This simulator answers only balanceOf(address)"));
    const std::optional<QString> holder =
        addressArgument(request.value(QStringLiteral("parameter")).toString());
    if (!holder)
        return callError(QStringLiteral("Invalid parameter"));
    noticeAddress(owner);
    noticeAddress(*holder);
    const QString balance = QString::number(m_usdt.value(*holder), 16).rightJustified(64, QLatin1Char('0'));
    return QJsonObject{{QStringLiteral("result"), QJsonObject{{QStringLiteral("result"), true}}},
                       {QStringLiteral("energy_used"), 935},
                       {QStringLiteral("constant_result"), QJsonArray{balance}}};
}

QJsonObject TronChain::triggerSmartContract(const QJsonObject& request) {
    const QString owner = request.value(QStringLiteral("owner_address")).toString();
    if (!addressPayload(owner))
        return callError(QStringLiteral("Invalid ownerAddress"));
    if (request.value(QStringLiteral("contract_address")).toString() != usdtContract)
        return callError(QStringLiteral("No contract or not a smart contract"));
    if (request.value(QStringLiteral("function_selector")).toString() != kTransferSelector)
        return callError(QStringLiteral("This simulator builds only transfer(address,uint256)"));
    const QString parameter = request.value(QStringLiteral("parameter")).toString();
    const std::optional<QString> to = addressArgument(parameter.left(64));
    const std::optional<qint64> units =
        parameter.size() == 128 ? amountArgument(parameter.mid(64)) : std::nullopt;
    if (!to || !units)
        return callError(QStringLiteral("Invalid parameter"));
    const QJsonValue feeLimit = request.value(QStringLiteral("fee_limit"));
    if (!feeLimit.isDouble() || feeLimit.toDouble() < 0)
        return callError(QStringLiteral("fee_limit must be a non-negative number"));
    if (!m_known.contains(owner))
        return callError(QStringLiteral("Validate TriggerSmartContract error, no OwnerAccount."));

    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const quint64 block = ++m_counter;
    const QJsonObject value{{QStringLiteral("data"), kTransferMethodId + parameter},
                            {QStringLiteral("owner_address"), owner},
                            {QStringLiteral("contract_address"), usdtContract}};
    const QJsonObject contract{
        {QStringLiteral("parameter"),
         QJsonObject{{QStringLiteral("value"), value},
                     {QStringLiteral("type_url"),
                      QStringLiteral("type.googleapis.com/protocol.TriggerSmartContract")}}},
        {QStringLiteral("type"), QStringLiteral("TriggerSmartContract")}};
    const QJsonObject rawData{
        {QStringLiteral("contract"), QJsonArray{contract}},
        {QStringLiteral("ref_block_bytes"),
         QString::number(block & 0xffff, 16).rightJustified(4, QLatin1Char('0'))},
        {QStringLiteral("ref_block_hash"), QString::number(block, 16).rightJustified(16, QLatin1Char('0'))},
        {QStringLiteral("expiration"), now + 60'000},
        {QStringLiteral("fee_limit"), feeLimit.toInteger()},
        {QStringLiteral("timestamp"), now}};
    // The real chain serialises raw_data as protobuf; the simulator's raw bytes are the compact JSON
    // of the same object. The wallet never reads them; the ID is their SHA-256 either way.
    const QByteArray rawBytes = QJsonDocument(rawData).toJson(QJsonDocument::Compact);
    const QString txId =
        QString::fromLatin1(QCryptographicHash::hash(rawBytes, QCryptographicHash::Sha256).toHex());
    const QString rawDataHex = QString::fromLatin1(rawBytes.toHex());
    m_pending.insert(txId, Pending{owner, *to, *units, rawDataHex});

    const QJsonObject transaction{{QStringLiteral("visible"), true},
                                  {QStringLiteral("txID"), txId},
                                  {QStringLiteral("raw_data"), rawData},
                                  {QStringLiteral("raw_data_hex"), rawDataHex}};
    return QJsonObject{{QStringLiteral("result"), QJsonObject{{QStringLiteral("result"), true}}},
                       {QStringLiteral("transaction"), transaction}};
}

QJsonObject TronChain::broadcastTransaction(const QJsonObject& request) {
    const QString txId = request.value(QStringLiteral("txID")).toString();
    const QString rawDataHex = request.value(QStringLiteral("raw_data_hex")).toString();
    const QJsonArray signatures = request.value(QStringLiteral("signature")).toArray();
    if (txId.isEmpty() || rawDataHex.isEmpty() || signatures.size() != 1 || !signatures.first().isString())
        return broadcastError(QStringLiteral("OTHER_ERROR"), txId,
                              QStringLiteral("Transaction needs txID, raw_data_hex and one signature"));
    if (m_broadcast.contains(txId))
        return broadcastError(QStringLiteral("DUP_TRANSACTION_ERROR"), txId,
                              QStringLiteral("Dup transaction."));
    const auto pending = m_pending.constFind(txId);
    if (pending == m_pending.cend())
        return broadcastError(QStringLiteral("OTHER_ERROR"), txId,
                              QStringLiteral("Transaction unknown to this node"));
    if (pending->rawDataHex != rawDataHex)
        return broadcastError(QStringLiteral("SIGERROR"), txId,
                              QStringLiteral("Raw data does not match the txID"));

    const QString signature = signatures.first().toString();
    std::optional<QByteArray> publicKey;
    if (signature.size() == 130 && crypto::isHexDigits(signature))
        publicKey =
            crypto::secp256k1::recoverPublicKey(crypto::hexToBytes(txId), crypto::hexToBytes(signature));
    if (!publicKey || TronWalletService::addressFromPublicKey(*publicKey) != pending->owner)
        return broadcastError(
            QStringLiteral("SIGERROR"), txId,
            QStringLiteral("Validate signature error: the signature does not belong to the owner"));
    if (m_trx.value(pending->owner) < transferFeeSun)
        return broadcastError(
            QStringLiteral("BANDWITH_ERROR"), txId,
            QStringLiteral("Account resource insufficient error: not enough TRX for the fee"));
    if (m_usdt.value(pending->owner) < pending->units)
        return broadcastError(QStringLiteral("CONTRACT_VALIDATE_ERROR"), txId,
                              QStringLiteral("REVERT opcode executed: transfer amount exceeds balance"));

    const Pending done = *pending;
    m_pending.erase(pending);
    m_broadcast.insert(txId);
    m_known.insert(done.to);
    m_trx[done.owner] -= transferFeeSun;
    m_usdt[done.owner] -= done.units;
    m_usdt[done.to] += done.units;
    m_transfers.append(TronTransfer{txId, done.owner, done.to, done.units});
    changed();
    return QJsonObject{{QStringLiteral("result"), true}, {QStringLiteral("txid"), txId}};
}

PayoutResult TronChain::payUsdt(const QString& address, double usdt) {
    if (!addressPayload(address))
        return {false, {}, QStringLiteral("Некорректный TRON-адрес")};
    const double scaled = std::round(usdt * 1'000'000.0);
    if (!std::isfinite(scaled) || scaled <= 0 || scaled >= 9.0e18)
        return {false, {}, QStringLiteral("Некорректная сумма USDT")};
    const QString txId = QString::fromLatin1(
        QCryptographicHash::hash(QByteArray("payout ") + QByteArray::number(++m_counter) + ' ' +
                                     QByteArray::number(QDateTime::currentMSecsSinceEpoch()),
                                 QCryptographicHash::Sha256)
            .toHex());
    m_known.insert(address);
    m_usdt[address] += static_cast<qint64>(scaled);
    m_broadcast.insert(txId);
    m_transfers.append(TronTransfer{txId, {}, address, static_cast<qint64>(scaled)});
    changed();
    return {true, txId, {}};
}

QJsonObject TronChain::toJson() const {
    QJsonArray known;
    for (const QString& address : m_known)
        known.append(address);
    QJsonArray fauceted;
    for (const QString& address : m_fauceted)
        fauceted.append(address);
    return QJsonObject{{QStringLiteral("trx_sun"), countsToJson(m_trx)},
                       {QStringLiteral("usdt_units"), countsToJson(m_usdt)},
                       {QStringLiteral("known"), known},
                       {QStringLiteral("fauceted"), fauceted}};
}

bool TronChain::fromJson(const QJsonObject& object, QString* error) {
    QHash<QString, qint64> trx;
    QHash<QString, qint64> usdt;
    for (const auto& [member, target] :
         {std::pair{QStringLiteral("trx_sun"), &trx}, std::pair{QStringLiteral("usdt_units"), &usdt}}) {
        const QJsonObject counts = object.value(member).toObject();
        for (auto it = counts.begin(); it != counts.end(); ++it) {
            if (!it.value().isDouble() || !addressPayload(it.key())) {
                if (error)
                    *error = QStringLiteral("bad TRON balance entry under %1").arg(member);
                return false;
            }
            target->insert(it.key(), it.value().toInteger());
        }
    }
    m_trx = trx;
    m_usdt = usdt;
    m_known.clear();
    for (const QJsonValue& address : object.value(QStringLiteral("known")).toArray())
        m_known.insert(address.toString());
    m_fauceted.clear();
    for (const QJsonValue& address : object.value(QStringLiteral("fauceted")).toArray())
        m_fauceted.insert(address.toString());
    return true;
}

bool TronChain::save(const QString& path, QString* error) const {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(toJson()).toJson()) < 0 ||
        !file.commit()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool TronChain::load(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!document.isObject()) {
        if (error)
            *error = QStringLiteral("%1 is not a TRON state file: %2").arg(path, parseError.errorString());
        return false;
    }
    return fromJson(document.object(), error);
}

void TronChain::changed() {
    if (m_changed)
        m_changed();
}

} // namespace devnet
