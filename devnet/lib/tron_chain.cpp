/*
 * Simulates a TRON chain with TRX and USDT balances, a pool of waiting transactions and a head
 * block. produceBlock() empties the pool, runs each unexpired transaction through execute() and
 * chains the result on with appendBlock(), which also records the reference that taposMatches()
 * looks up. execute() asks plan() for the energy and the outcome before it moves any balance.
 * Faucet grants and USDT payouts bypass the pool and change balances directly. The balances and
 * faucet marks survive in the state file, the chain does not.
 */
#include "devnet/lib/tron_chain.h"

#include "app/crypto/base58.h"
#include "devnet/lib/tron_transaction.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace devnet {

namespace {

// java-tron keeps the IDs of this many recent blocks for the reference-block check.
constexpr qint64 kRecentBlocks = 65'536;

QByteArray bigEndian64(qint64 value) {
    QByteArray bytes(8, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QJsonObject countsToJson(const QHash<QString, qint64>& counts) {
    QJsonObject object;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

// Protobuf varints carry 7 bits per byte: 127 takes one byte, 128 takes two.
int varintSize(quint64 value) {
    int size = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++size;
    }
    return size;
}

// Bandwidth a transaction takes: its encoded size with the signatures, plus the 64 bytes java-tron
// reserves for the result of a contract call.
qint64 bandwidthOf(const protocol::Transaction::raw& raw, qsizetype signatures) {
    // With a raw part of 130 bytes and one signature: 1 tag byte, 2 length bytes, 130, then 67 for
    // the signature field (tag, length, 65 bytes) and 64 for the result, 264 in all.
    const qint64 rawSize = static_cast<qint64>(raw.ByteSizeLong());
    constexpr qint64 signatureField = 1 + 1 + 65;
    return 1 + varintSize(quint64(rawSize)) + rawSize + signatures * signatureField + 64;
}

} // namespace

std::optional<QByteArray> TronChain::addressPayload(const QString& address) {
    return tron_transaction::addressBytes(address, true);
}

QString TronChain::hexMessage(const QString& text) {
    return QString::fromLatin1(text.toUtf8().toHex());
}

TronChain::TronChain() {
    // The first block makes sure that there is a head to build on and to refer to before any block
    // is produced.
    appendBlock(QDateTime::currentMSecsSinceEpoch(), QByteArrayLiteral("genesis"));
}

// Replaces the balance instead of adding to it, and marks the address as known, so the faucet
// passes it over too.
void TronChain::setTrxSun(const QString& address, qint64 sun) {
    m_known.insert(address);
    m_trx.insert(address, sun);
    changed();
}

void TronChain::setUsdtUnits(const QString& address, qint64 units) {
    // Set by hand: the faucet passes it over from now on.
    m_fauceted.insert(address);
    m_usdt.insert(address, units);
    changed();
}

void TronChain::setFaucet(qint64 trxSun, qint64 usdtUnits) {
    m_faucetTrx = trxSun;
    m_faucetUsdt = usdtUnits;
}

void TronChain::setEnergyFeeSun(qint64 sun) {
    // A negative price becomes 0, at which energy is free.
    m_energyFeeSun = std::max<qint64>(0, sun);
}

qint64 TronChain::now() const {
    // Never earlier than the head block, even if the system clock is set back.
    return std::max(QDateTime::currentMSecsSinceEpoch() + m_clockOffsetMs, m_head.timestamp);
}

void TronChain::advanceClock(qint64 ms) {
    // The offset only grows; a negative step is ignored.
    m_clockOffsetMs += std::max<qint64>(0, ms);
}

void TronChain::noticeAddress(const QString& address) {
    if ((m_faucetTrx <= 0 && m_faucetUsdt <= 0) || m_known.contains(address) || m_fauceted.contains(address))
        return;
    m_fauceted.insert(address);
    // A grant of USDT alone does not make the address known.
    if (m_faucetTrx > 0)
        m_known.insert(address);
    // Added rather than set, because the address may already hold USDT from a payout or a
    // transfer.
    m_trx[address] += m_faucetTrx;
    m_usdt[address] += m_faucetUsdt;
    changed();
}

void TronChain::appendBlock(qint64 timestamp, const QByteArray& contents) {
    // Only the first block finds an empty head ID, and it gets number 0.
    const qint64 number = m_head.id.isEmpty() ? 0 : m_head.number + 1;
    // The previous ID is part of the hashed data, so each ID depends on the whole chain before it.
    const QByteArray header = bigEndian64(number) + bigEndian64(timestamp) + m_head.id + contents;
    QByteArray id = QCryptographicHash::hash(header, QCryptographicHash::Sha256);
    // As on TRON, the first 8 bytes of the ID are the block number and only the rest comes from
    // the hash.
    id.replace(0, 8, bigEndian64(number));
    m_head = Block{number, id, timestamp};
    // Bytes 6 and 7 are the low 16 bits of the number, bytes 8 to 15 the start of the hash part.
    // Block 65,537 has the key 00 01 and replaces block 1, so the map never outgrows the recent
    // blocks.
    m_recentBlocks.insert(id.mid(6, 2), id.mid(8, 8));
    static_assert(kRecentBlocks == 0x10000, "two reference bytes name one of the recent blocks");
}

bool TronChain::taposMatches(const protocol::Transaction::raw& raw) const {
    const QByteArray refBytes = QByteArray::fromStdString(raw.ref_block_bytes());
    const auto found = m_recentBlocks.constFind(refBytes);
    // The hash must match as well: a reference to a block that has dropped out finds the newer
    // block under the same key and fails here.
    return found != m_recentBlocks.cend() && *found == QByteArray::fromStdString(raw.ref_block_hash());
}

std::optional<TronChain::UsdtCall> TronChain::usdtCallOf(const QByteArray& data, const QString& owner) {
    // transfer(address,uint256): the selector, the address in the low 20 of 32 bytes, the amount.
    static const QByteArray selector = QByteArray::fromHex("a9059cbb");
    // The 12 padding bytes before the address must be zero, and data that is longer or shorter
    // than the 68 bytes is not taken as a transfer.
    if (data.size() != 4 + 32 + 32 || !data.startsWith(selector) || data.mid(4, 12) != QByteArray(12, '\0'))
        return std::nullopt;
    // Amounts beyond the ledger's signed 64 bits are refused rather than wrapped.
    const QByteArray amount = data.mid(36, 32);
    // The upper 24 bytes and the top bit of the last 8 must be clear, which leaves amounts up to
    // 2^63 - 1.
    if (amount.left(24) != QByteArray(24, '\0') || (quint8(amount.at(24)) & 0x80) != 0)
        return std::nullopt;
    // The call data carries 20 address bytes; TRON addresses put 0x41 before them.
    const QByteArray to = QByteArray(1, '\x41') + data.mid(16, 20);
    return UsdtCall{owner, crypto::base58CheckEncode(to), qFromBigEndian<qint64>(amount.constData() + 24), 0};
}

TronChain::Plan TronChain::plan(const UsdtCall& call) const {
    // transfer() is not payable, and it checks the sender's balance before it writes anything.
    if (call.callValue > 0 || call.units > m_usdt.value(call.owner))
        return {tron::usdtTransferRevertEnergy, true};
    // Filling an empty balance costs more energy than changing an existing one. A recipient whose
    // balance has dropped to 0 counts as new again.
    return {m_usdt.value(call.to) > 0 ? tron::usdtTransferEnergy : tron::usdtTransferToNewHolderEnergy,
            false};
}

TronChain::Executed TronChain::execute(const Pooled& transaction, const Block& block) {
    const UsdtCall& call = transaction.call;
    Executed done{transaction, block.number, block.timestamp, {}, 0, 0, 0, {}};
    done.netUsage = bandwidthOf(transaction.raw, transaction.signatures.size());
    // Planned against the balances as they are now, so transfers earlier in the same block already
    // count.
    const Plan planned = plan(call);
    // Without staked energy, every unit is bought with TRX burnt, up to what fee_limit allows.
    const qint64 payable =
        std::max<qint64>(0, std::min<qint64>(m_trx.value(call.owner), transaction.raw.fee_limit()));
    const qint64 cost = planned.energy * m_energyFeeSun;
    // Tested before the revert, so a reverting call that cannot pay its energy ends as
    // OUT_OF_ENERGY. With 1,000 energy at 100 sun the cost is 100,000; if 50,000 is payable, the
    // limit is 500 energy, all 50,000 is burnt and no USDT moves.
    if (cost > payable) {
        const qint64 energyLimit = m_energyFeeSun > 0 ? payable / m_energyFeeSun : 0;
        done.result = QStringLiteral("OUT_OF_ENERGY");
        done.energy = energyLimit;
        done.feeSun = payable;
        done.resMessage =
            QStringLiteral("Not enough energy for 'SSTORE' operation executing: curInvokeEnergyLimit[%1], "
                           "curOpEnergy[%2], usedEnergy[%3]")
                .arg(energyLimit)
                .arg(planned.energy - energyLimit)
                .arg(energyLimit);
    } else if (planned.reverts) {
        // A revert moves no USDT but still costs its energy.
        done.result = QStringLiteral("REVERT");
        done.energy = planned.energy;
        done.feeSun = cost;
        done.resMessage = QStringLiteral("REVERT opcode executed");
    } else {
        done.result = QStringLiteral("SUCCESS");
        done.energy = planned.energy;
        done.feeSun = cost;
        m_usdt[call.owner] -= call.units;
        m_usdt[call.to] += call.units;
        m_transfers.append(TronTransfer{transaction.txId, call.owner, call.to, call.units});
    }
    // Charged whatever the result. The fee never exceeds payable, so it cannot push the sender's
    // TRX below 0. Bandwidth is recorded in netUsage but not charged.
    m_trx[call.owner] -= done.feeSun;
    return done;
}

qint64 TronChain::produceBlock() {
    // now() may equal the head's time, so one millisecond is added where needed to keep timestamps
    // strictly rising.
    const qint64 timestamp = std::max(now(), m_head.timestamp + 1);
    // The block is not the head yet, so its number is worked out here and must agree with the one
    // appendBlock() assigns. Its ID is still empty, as it depends on the transactions.
    const Block next{m_head.number + 1, {}, timestamp};
    QByteArray contents;
    const QList<Pooled> pool = std::exchange(m_pool, {});
    for (const Pooled& transaction : pool) {
        // Expired while it waited: no block may carry it, and it leaves no trace.
        if (transaction.raw.expiration() <= timestamp)
            continue;
        // Runs in pool order: a transaction can spend USDT that an earlier one in this block
        // delivered.
        m_executed.insert(transaction.txId, execute(transaction, next));
        contents += transaction.txId.toLatin1();
    }
    appendBlock(timestamp, contents);
    // Empty blocks change no balance and are not reported, which spares the callback a run for
    // each of them.
    if (!contents.isEmpty())
        changed();
    return m_head.number;
}

PayoutResult TronChain::payUsdt(const QString& address, double usdt) {
    if (!addressPayload(address))
        return {false, {}, QStringLiteral("Некорректный TRON-адрес")};
    // Rounded to whole units of a millionth USDT, since a product just below an integer would lose
    // a unit when truncated. 12.34 USDT become 12,340,000 units.
    const double scaled = std::round(usdt * 1'000'000.0);
    // The upper bound keeps the conversion to qint64 in range. Amounts that round to 0 units are
    // refused as well.
    if (!std::isfinite(scaled) || scaled <= 0 || scaled >= 9.0e18)
        return {false, {}, QStringLiteral("Некорректная сумма USDT")};
    const QString txId = QString::fromLatin1(
        QCryptographicHash::hash(QByteArray("payout ") + QByteArray::number(++m_payouts) + ' ' +
                                     QByteArray::number(QDateTime::currentMSecsSinceEpoch()),
                                 QCryptographicHash::Sha256)
            .toHex());
    m_usdt[address] += static_cast<qint64>(scaled);
    // The sender is empty because the units come from no account; the payout enters no block and
    // costs no fee.
    m_transfers.append(TronTransfer{txId, {}, address, static_cast<qint64>(scaled)});
    changed();
    return {true, txId, {}};
}

// The pool and the blocks stay out of the state file: a restarted devnet starts a new chain over the
// same balances, and transactions built before the restart name blocks it never had.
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
    // Both maps are filled before any member changes, so a bad entry leaves the current balances
    // in place. A missing member counts as an empty map.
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
    // The old file stays until commit() succeeds, so a failed write does not damage it.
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
    // Also true for unparsable text, which gives a null document.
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
