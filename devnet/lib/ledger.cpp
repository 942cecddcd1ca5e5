/*
 * Keeps VRNT balances in step with a list of records and checks transfers and redemptions before
 * they enter it. Minting, transfers, redemptions and the replay of a state file all end in
 * addRecord(), which moves the balances, appends the record and then reports the change. Because
 * the change callback may save the ledger at that moment, other state belonging to the same
 * operation has to be updated before addRecord() is called. Balances are not written to the state
 * file; loading rebuilds them from the records.
 */
#include "devnet/lib/ledger.h"

#include "app/services/amount.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace devnet {

namespace {

QString vrnt(double amount) {
    return amountText(amount) + QStringLiteral(" VRNT");
}

} // namespace

QString randomTxId() {
    QByteArray bytes(32, Qt::Uninitialized);
    // fillRange() counts 32-bit words, not bytes: 32 bytes are 8 words and give 64 hex digits.
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    return QString::fromLatin1(bytes.toHex());
}

bool Ledger::isVrntAddress(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^T[0-9a-f]{33}$"));
    return pattern.match(text).hasMatch();
}

double Ledger::balance(const QString& address) const {
    // value() does not insert, so asking about an unknown address does not raise totalAddresses().
    return m_balances.value(address, 0.0);
}

QList<Record> Ledger::history(const QString& address, int limit) const {
    QList<Record> found;
    for (auto it = m_records.crbegin(); it != m_records.crend(); ++it) {
        if (it->from == address || it->to == address)
            found.append(*it);
    }
    // Seeded records may be older than ones already kept; among equal times the later one leads.
    std::stable_sort(found.begin(), found.end(),
                     [](const Record& a, const Record& b) { return a.timestamp > b.timestamp; });
    // Cut only after sorting, or a seeded record with a late timestamp could be lost. A negative
    // limit returns everything, 0 nothing.
    if (limit >= 0 && found.size() > limit)
        found.resize(limit);
    return found;
}

// A transfer lowers the supply by its fee, because addRecord() takes the fee from the sender and
// credits it to nobody.
double Ledger::totalSupply() const {
    double supply = 0;
    for (double value : m_balances)
        supply += value;
    return supply;
}

int Ledger::totalAddresses() const {
    return static_cast<int>(m_balances.size());
}

double Ledger::reserveUsdt() const {
    // Without a set reserve the figure follows the supply: 5000 VRNT need 500 USDT. A set reserve
    // stays put when VRNT are minted and falls only with redemptions.
    return m_reserveUsdt ? *m_reserveUsdt : totalSupply() / vrntPerUsdt;
}

void Ledger::noticeAddress(const QString& address) {
    if (m_faucetAmount <= 0 || !isVrntAddress(address) || m_fauceted.contains(address))
        return;
    // Marked before minting, because mint() runs the change callback: a state saved there without
    // the mark would let the address draw the faucet again after a reload.
    m_fauceted.insert(address);
    mint(address, m_faucetAmount, QStringLiteral("admin_mint"));
}

void Ledger::mint(const QString& address, double amount, const QString& type) {
    Record record;
    record.type = type;
    // An empty sender means that no balance is debited, so the amount is new supply.
    record.from = QString();
    record.to = address;
    record.amount = amount;
    record.timestamp = QDateTime::currentDateTimeUtc();
    record.txId = randomTxId();
    addRecord(record);
}

// Applies the record as it is, without checking funds; transfer() and redeem() do that beforehand.
// The sender pays the fee on top: sending 50 with a fee of 1 takes 51 and credits 50.
void Ledger::addRecord(Record record) {
    if (!record.from.isEmpty())
        m_balances[record.from] -= record.amount + record.fee;
    // A recipient that is not a VRNT address, such as the TRON address of a redemption, gets no
    // balance here, so those VRNT leave the supply.
    if (!record.to.isEmpty() && isVrntAddress(record.to))
        m_balances[record.to] += record.amount;
    if (!record.timestamp.isValid())
        record.timestamp = QDateTime::currentDateTimeUtc();
    m_records.append(std::move(record));
    changed();
}

Outcome Ledger::transfer(const QString& from, const QString& to, double amount) {
    if (!isVrntAddress(from))
        return {false, QStringLiteral("Некорректный адрес отправителя"), {}};
    if (!isVrntAddress(to))
        return {false, QStringLiteral("Некорректный адрес получателя"), {}};
    // NaN compares false with everything and would slip past "amount <= 0", so finiteness is
    // tested first.
    if (!std::isfinite(amount) || amount <= 0)
        return {false, QStringLiteral("Сумма должна быть больше 0"), {}};
    // The fee must be covered too: a balance of 100 can send at most 99.
    const double needed = amount + transferFee;
    if (balance(from) < needed) {
        return {false,
                QStringLiteral("Недостаточно средств: доступно %1, нужно %2 (с комиссией %3)")
                    .arg(vrnt(balance(from)), vrnt(needed), vrnt(transferFee)),
                {}};
    }
    Record record{QStringLiteral("transfer"),      from,        to,          amount,
                  QDateTime::currentDateTimeUtc(), transferFee, randomTxId()};
    // Copied before the record is moved away, since the outcome still needs it.
    const QString txId = record.txId;
    addRecord(std::move(record));
    return {true, {}, txId};
}

Outcome Ledger::redeem(const QString& address, const QString& tronAddress, double amount) {
    if (!isVrntAddress(address))
        return {false, QStringLiteral("Некорректный VRNT-адрес"), {}};
    // Looks only at the first letter and the length; the payout hook may still refuse the address.
    if (!tronAddress.startsWith(QLatin1Char('T')) || tronAddress.size() != 34)
        return {false, QStringLiteral("Некорректный TRON-адрес"), {}};
    if (!std::isfinite(amount) || amount < minRedeem)
        return {false, QStringLiteral("Минимальная сумма продажи — %1").arg(vrnt(minRedeem)), {}};
    // Checked before the payout, which this method has no way to take back. Redeeming carries no
    // fee, so the whole balance may go.
    if (balance(address) < amount)
        return {false, QStringLiteral("Недостаточно VRNT: доступно %1").arg(vrnt(balance(address))), {}};
    // At 10 VRNT per USDT, the minimum of 100 VRNT pays out 10 USDT.
    const double usdt = amount / vrntPerUsdt;
    // The VRNT are taken only once the USDT went out, so a failed payout leaves the balance alone.
    PayoutResult payout = m_payout ? m_payout(tronAddress, usdt) : PayoutResult{true, randomTxId(), {}};
    if (!payout.ok)
        return {false, payout.error.isEmpty() ? QStringLiteral("Выплата USDT не удалась") : payout.error, {}};
    // Lowered before addRecord(), so that a state saved from the callback holds both the new
    // reserve and the redemption. An unset reserve needs no change, as it is derived from the
    // supply.
    if (m_reserveUsdt)
        *m_reserveUsdt -= usdt;
    addRecord(Record{QStringLiteral("redeem"), address, tronAddress, amount, QDateTime::currentDateTimeUtc(),
                     0, payout.txId});
    return {true, {}, payout.txId};
}

void Ledger::changed() {
    if (m_changed)
        m_changed();
}

QJsonObject Ledger::toJson() const {
    QJsonArray records;
    for (const Record& record : m_records)
        records.append(record.toJson());
    QJsonArray fauceted;
    // A QSet has no fixed order; sorting gives equal ledgers equal files.
    QStringList sorted(m_fauceted.cbegin(), m_fauceted.cend());
    sorted.sort();
    for (const QString& address : sorted)
        fauceted.append(address);
    QJsonObject object;
    object.insert(QStringLiteral("records"), records);
    object.insert(QStringLiteral("fauceted"), fauceted);
    // Left out when unset, which fromJson() reads back as a reserve derived from the supply.
    if (m_reserveUsdt)
        object.insert(QStringLiteral("reserve_usdt"), *m_reserveUsdt);
    return object;
}

bool Ledger::fromJson(const QJsonObject& object, QString* error) {
    // All records are parsed into a local list first, so a malformed one leaves the current ledger
    // untouched.
    QList<Record> records;
    for (const QJsonValue value : object.value(QStringLiteral("records")).toArray()) {
        const std::optional<Record> record = Record::fromJson(value.toObject());
        if (!record) {
            if (error)
                *error = QStringLiteral("state file: malformed record");
            return false;
        }
        records.append(*record);
    }
    m_records.clear();
    m_balances.clear();
    m_fauceted.clear();
    // Detached during the replay, since addRecord() would otherwise report each record and a save
    // could overwrite the file with a half-loaded ledger. Loading itself reports no change.
    const std::function<void()> callback = std::exchange(m_changed, nullptr);
    for (Record& record : records)
        addRecord(std::move(record));
    m_changed = callback;
    for (const QJsonValue value : object.value(QStringLiteral("fauceted")).toArray())
        m_fauceted.insert(value.toString());
    const QJsonValue reserve = object.value(QStringLiteral("reserve_usdt"));
    m_reserveUsdt = reserve.isDouble() ? std::optional<double>(reserve.toDouble()) : std::nullopt;
    return true;
}

bool Ledger::save(const QString& path, QString* error) const {
    // QSaveFile writes to a temporary file and replaces the target in commit(), so a failed save
    // keeps the previous state file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(toJson()).toJson()) < 0 ||
        !file.commit()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool Ledger::load(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    // A parse error yields a null document, so this one test covers both broken JSON and JSON that
    // is not an object.
    if (!document.isObject()) {
        if (error)
            *error = QStringLiteral("%1 is not a state file: %2").arg(path, parseError.errorString());
        return false;
    }
    return fromJson(document.object(), error);
}

} // namespace devnet
