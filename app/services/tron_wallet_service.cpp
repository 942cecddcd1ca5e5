/*
 * Derives a TRON wallet in one chain, from phrase to seed, private key, public key and address,
 * and keeps the result in the settings store. createWallet runs the chain but writes nothing, so
 * its record is lost unless the caller passes it on to be saved. The task-returning operations
 * only wrap their Sync counterparts and never suspend, so sealing and settings access run on the
 * calling thread.
 */
#include "app/services/tron_wallet_service.h"

#include "app/crypto/base58.h"
#include "app/crypto/bip39.h"
#include "app/crypto/secp256k1_signer.h"
#include "app/platform/sealed_storage.h"
#include "app/platform/settings_store.h"

#include <QCryptographicHash>

#include <openssl/crypto.h>

namespace {

const QString kSeedKey = QStringLiteral("tron_wallet_seed");
const QString kAddressKey = QStringLiteral("tron_wallet_address");
const QString kPrivateKeyKey = QStringLiteral("tron_wallet_private_key");

// OPENSSL_cleanse is used because a compiler may drop a plain memset on a buffer about to be
// freed. data() detaches a shared QByteArray, so only this object's own copy is wiped.
void cleanse(QByteArray& secret) {
    if (!secret.isEmpty())
        OPENSSL_cleanse(secret.data(), static_cast<size_t>(secret.size()));
}

} // namespace

TronWalletRecord TronWalletService::createWallet() {
    TronWalletRecord record;
    record.mnemonic = crypto::bip39::generateMnemonic();
    QByteArray privateKey = privateKeyFromMnemonic(record.mnemonic);
    record.address = addressFromPublicKey(publicKeyFromPrivateKey(privateKey));
    // Must come before the wipe, which overwrites the bytes the hexadecimal text is made from.
    record.privateKey = QString::fromLatin1(privateKey.toHex());
    cleanse(privateKey);
    return record;
}

void TronWalletService::saveWalletSync(const QString& phrase, const QString& address,
                                       const QString& privateKey) {
    // Seal both secrets before the first write, so a sealing failure leaves the old wallet whole.
    const QString sealedPhrase = SealedStorage::seal(phrase);
    const QString sealedKey = SealedStorage::seal(privateKey);
    // All three values go in one change, so the address, which hasWalletSync tests, is not written
    // apart from its secrets.
    SettingsStore::apply(SettingsChange()
                             .setText(kSeedKey, sealedPhrase)
                             .setText(kAddressKey, address)
                             .setText(kPrivateKeyKey, sealedKey));
}

bool TronWalletService::hasWalletSync() {
    return SettingsStore::contains(kAddressKey);
}

std::optional<QString> TronWalletService::getAddressSync() {
    return SettingsStore::readText(kAddressKey);
}

std::optional<QString> TronWalletService::getPrivateKeySync() {
    const std::optional<QString> stored = SettingsStore::readText(kPrivateKeyKey);
    if (!stored)
        return std::nullopt;
    return SealedStorage::unseal(*stored);
}

// The texts are taken by value so that the coroutine owns them. An exception from the core is kept
// in the task and rethrown when it is awaited.
QCoro::Task<void> TronWalletService::saveWallet(QString phrase, QString address, QString privateKey) {
    saveWalletSync(phrase, address, privateKey);
    co_return;
}

QCoro::Task<bool> TronWalletService::hasWallet() {
    co_return hasWalletSync();
}

QCoro::Task<std::optional<QString>> TronWalletService::getAddress() {
    co_return getAddressSync();
}

QCoro::Task<std::optional<QString>> TronWalletService::getPrivateKey() {
    co_return getPrivateKeySync();
}

QByteArray TronWalletService::privateKeyFromMnemonic(const QString& phrase) {
    // Capitals and outer spaces are removed first, since any difference in the text would give
    // another seed and so another address.
    QByteArray seed = crypto::bip39::seed(phrase.trimmed().toLower());
    QByteArray key = seed.left(32);
    cleanse(seed);
    return key;
}

QByteArray TronWalletService::publicKeyFromPrivateKey(const QByteArray& privateKey) {
    return crypto::secp256k1::publicKey(privateKey);
}

QString TronWalletService::addressFromPublicKey(const QByteArray& publicKey) {
    QByteArray payload(1, '\x41');
    // Keccak-256 gives 32 bytes; dropping the first 12 leaves 20, and with the prefix byte the
    // payload is 21 bytes.
    payload.append(keccak256(publicKey).right(20));
    return crypto::base58CheckEncode(payload);
}

QByteArray TronWalletService::keccak256(const QByteArray& data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Keccak_256);
}
