/*
 * Turns a mnemonic into addresses, keeps the wallet in the settings store, and checks or formats
 * amounts and addresses for the screens. The list of addresses is not stored: it is derived again
 * from the sealed mnemonic on each request, while the active address is kept in plain form for
 * quick reading. Saving, adding and switching derive first and then write their keys in one
 * SettingsChange, so an exception on the way leaves the stored wallet as it was. The coroutines
 * only call their Sync counterparts.
 */
#include "app/services/wallet_service.h"

#include "app/crypto/bip39.h"
#include "app/platform/sealed_storage.h"
#include "app/platform/settings_store.h"
#include "app/services/amount.h"

#include <QByteArray>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

namespace {

const QString kSeedKey = QStringLiteral("wallet_seed");
const QString kAddressKey = QStringLiteral("wallet_address");
const QString kActiveIndexKey = QStringLiteral("wallet_active_index");
const QString kCountKey = QStringLiteral("wallet_count");

// The step between neighbouring indexes, not the size of an address: index 0 reads bytes 0 to 16
// of the seed, index 1 bytes 4 to 20, so the ranges overlap.
constexpr int kBytesPerIndex = 4;
// 33 hex digits take 16 bytes and the high half of a 17th; with the leading T an address has 34
// characters.
constexpr int kAddressDigits = 33;

QString normalised(const QString& mnemonic) {
    return mnemonic.trimmed().toLower();
}

// Absent means that no phrase is stored; one that is stored but cannot be opened ends in a
// SealError instead.
std::optional<QString> storedMnemonic() {
    const std::optional<QString> stored = SettingsStore::readText(kSeedKey);
    if (!stored)
        return std::nullopt;
    return SealedStorage::unseal(*stored);
}

// Integers of the store as int; a value beyond int's range (never written by this class) is
// clamped, so it still fails the address limit instead of wrapping round to a valid index.
int storedInt(const QString& key, int fallback) {
    const qint64 value = SettingsStore::readInt(key).value_or(fallback);
    return static_cast<int>(std::clamp<qint64>(value, INT_MIN, INT_MAX));
}

// A missing count reads as 1, so a stored phrase has at least its address 0.
int storedCount() {
    return storedInt(kCountKey, 1);
}

// The whole part of a magnitude in decimal digits, grouped by three with single spaces.
QString groupedWholePart(double whole) {
    char digits[400];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, whole, std::chars_format::fixed);
    (void)error; // 400 characters hold every finite double in fixed form
    // to_chars writes no terminating zero, so the length comes from its end pointer.
    const QString plain = QString::fromLatin1(digits, end - digits);
    QString grouped;
    grouped.reserve(plain.size() + plain.size() / 3);
    for (qsizetype i = 0; i < plain.size(); ++i) {
        // A space goes in where the digits left are a multiple of three: in 1234567 before the 2
        // (six left) and the 5 (three left). The test for i > 0 keeps 123 from starting with a
        // space.
        if (i > 0 && (plain.size() - i) % 3 == 0)
            grouped.append(QLatin1Char(' '));
        grouped.append(plain.at(i));
    }
    return grouped;
}

} // namespace

// --- Wallet store and derivation -----------------------------------------------------------------

QString WalletService::deriveAddress(const QString& mnemonic, int index) {
    // Address i needs 17 seed bytes from offset 4·i, and the seed has 64: indexes 0 to 11.
    if (index < 0 || index >= kAddressLimit)
        throw WalletError("Достигнут предел: 12 адресов");
    const QByteArray seed = crypto::bip39::seed(normalised(mnemonic));
    // Index 11 starts at byte 44 and ends in byte 60. Index 12 would start at 48, find only 16
    // bytes and come out one digit short.
    const QByteArray hex = seed.mid(index * kBytesPerIndex).toHex();
    return QLatin1Char('T') + QString::fromLatin1(hex.left(kAddressDigits));
}

// Normalises as deriveAddress and saveWalletSync do, so the text checked here is the text they
// derive from and seal.
bool WalletService::validateMnemonic(const QString& phrase) {
    return crypto::bip39::validateMnemonic(normalised(phrase));
}

void WalletService::saveWalletSync(const QString& mnemonic) {
    const QString words = normalised(mnemonic);
    const QString address = deriveAddress(words, 0);
    const QString sealed = SealedStorage::seal(words);
    // Index and count are reset along with the phrase, so values left by an earlier wallet do not
    // carry over.
    SettingsStore::apply(SettingsChange()
                             .setText(kSeedKey, sealed)
                             .setText(kAddressKey, address)
                             .setInt(kActiveIndexKey, 0)
                             .setInt(kCountKey, 1));
}

// Looks only for the address, so nothing has to be unsealed.
bool WalletService::hasWalletSync() {
    return SettingsStore::contains(kAddressKey);
}

std::optional<QString> WalletService::getAddressSync() {
    return SettingsStore::readText(kAddressKey);
}

// Position in the list equals the index. Each address computes the seed anew, so twelve addresses
// cost twelve seed derivations.
QStringList WalletService::getAllAddressesSync() {
    const std::optional<QString> mnemonic = storedMnemonic();
    if (!mnemonic)
        return {};
    const int count = storedCount();
    QStringList addresses;
    for (int index = 0; index < count; ++index)
        addresses.append(deriveAddress(*mnemonic, index));
    return addresses;
}

int WalletService::getActiveIndexSync() {
    return storedInt(kActiveIndexKey, 0);
}

// Without a stored phrase this does nothing, whereas addWalletSync throws. Index and address are
// written together so that getActiveIndexSync and getAddressSync agree.
void WalletService::setActiveWalletSync(int index) {
    const std::optional<QString> mnemonic = storedMnemonic();
    if (!mnemonic)
        return;
    const QString address = deriveAddress(*mnemonic, index);
    SettingsStore::apply(SettingsChange().setInt(kActiveIndexKey, index).setText(kAddressKey, address));
}

QString WalletService::addWalletSync() {
    const std::optional<QString> mnemonic = storedMnemonic();
    if (!mnemonic)
        throw WalletError("Нет сид-фразы");
    // Indexes start at 0, so the count is the next free one: with 3 addresses the new one gets
    // index 3 and the count becomes 4. With 12, deriveAddress throws before anything is written.
    const int next = storedCount();
    const QString address = deriveAddress(*mnemonic, next);
    SettingsStore::apply(SettingsChange()
                             .setInt(kCountKey, next + 1)
                             .setInt(kActiveIndexKey, next)
                             .setText(kAddressKey, address));
    return address;
}

// The index and count stay in the store until saveWalletSync sets them again.
void WalletService::deleteWalletSync() {
    SettingsStore::apply(SettingsChange().remove(kSeedKey).remove(kAddressKey));
}

// An exception from the synchronous core is held in the task and comes out where the task is
// awaited.
QCoro::Task<void> WalletService::saveWallet(QString mnemonic) {
    saveWalletSync(mnemonic);
    co_return;
}

QCoro::Task<bool> WalletService::hasWallet() {
    co_return hasWalletSync();
}

QCoro::Task<std::optional<QString>> WalletService::getAddress() {
    co_return getAddressSync();
}

QCoro::Task<QStringList> WalletService::getAllAddresses() {
    co_return getAllAddressesSync();
}

QCoro::Task<int> WalletService::getActiveIndex() {
    co_return getActiveIndexSync();
}

QCoro::Task<void> WalletService::setActiveWallet(int index) {
    setActiveWalletSync(index);
    co_return;
}

QCoro::Task<QString> WalletService::addWallet() {
    co_return addWalletSync();
}

QCoro::Task<void> WalletService::deleteWallet() {
    deleteWalletSync();
    co_return;
}

// --- Amount and address rules --------------------------------------------------------------------

std::optional<QString> WalletService::validateAmount(const QString& text, double balance) {
    if (text.isEmpty())
        return QStringLiteral("Введите сумму");
    const std::optional<double> amount = parseAmount(text);
    if (!amount)
        return QStringLiteral("Некорректная сумма");
    // Written as a negation so that not-a-number is refused too.
    if (!(*amount > 0))
        return QStringLiteral("Сумма должна быть больше 0");
    // With a balance of 10, an amount of 9 passes and 9.5 does not.
    if (*amount + kNetworkFee > balance)
        return QStringLiteral("Недостаточно VRNT (учтите газ 1 VRNT)");
    return std::nullopt;
}

// The T must be a capital, and it counts towards the length: the shortest accepted text is T and
// 19 more characters.
std::optional<QString> WalletService::validateAddress(const QString& text) {
    if (text.isEmpty())
        return QStringLiteral("Введите адрес");
    if (!text.startsWith(QLatin1Char('T')))
        return QStringLiteral("Адрес должен начинаться с T");
    if (text.size() < 20)
        return QStringLiteral("Адрес слишком короткий");
    return std::nullopt;
}

QString WalletService::formatBalance(double amount) {
    // Not-a-number and infinities leave first, because the digit grouping below needs a finite
    // number.
    if (std::isnan(amount))
        return QStringLiteral("—");
    if (std::isinf(amount))
        return amount > 0 ? QStringLiteral("∞") : QStringLiteral("-∞");

    const double magnitude = std::fabs(amount);
    double whole = std::trunc(magnitude);
    double hundredths = std::round((magnitude - whole) * 100); // halves away from zero
    // Rounding can fill up the fraction: 12.999 gives 100 hundredths, which must become 13 and not
    // 12.100.
    if (hundredths >= 100) {
        whole += 1;
        hundredths = 0;
    }
    QString text = groupedWholePart(whole);
    // Padded to two digits, so 5 hundredths read .05; a zero fraction is left out.
    if (hundredths >= 1)
        text += QStringLiteral(".%1").arg(static_cast<int>(hundredths), 2, 10, QLatin1Char('0'));
    if (amount < 0)
        text.prepend(QLatin1Char('-'));
    return text;
}

QString WalletService::shortAddress(const QString& address) {
    // Below 12 characters the two halves would overlap and repeat some.
    if (address.size() < 12)
        return address;
    return address.left(6) + QStringLiteral("...") + address.right(6);
}
