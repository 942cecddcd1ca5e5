#pragma once

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// A freshly made TRON wallet: the phrase, the address and the private key as 64 lower-case
// hexadecimal digits, in this order.
struct TronWalletRecord {
    QString mnemonic;
    QString address;
    QString privateKey;
};

// The user's one TRON wallet, separate from the VRNT wallet: key derivation, the TRON address and the
// three settings keys. The phrase and the private key are kept sealed; the address in clear.
//
// The storing and reading operations complete at once; each has a synchronous core (suffix "Sync")
// for callers without an event loop. A sealing failure is a SealError; a store that cannot be
// written throws SettingsError, and then none of phrase, address and key is stored.
class TronWalletService {
public:
    // A new twelve-word phrase from 128 bits of secure entropy and the key and address derived from
    // it. Stores nothing.
    static TronWalletRecord createWallet();

    // Writes "tron_wallet_seed", "tron_wallet_address" and "tron_wallet_private_key" in this order,
    // the phrase and the key sealed.
    static QCoro::Task<void> saveWallet(QString phrase, QString address, QString privateKey);
    // True when "tron_wallet_address" is stored, whatever its value.
    static QCoro::Task<bool> hasWallet();
    static QCoro::Task<std::optional<QString>> getAddress();
    // The key text; a clear value stored by an earlier version is returned as it is. SealError for a
    // sealed value that cannot be opened.
    static QCoro::Task<std::optional<QString>> getPrivateKey();

    static void saveWalletSync(const QString& phrase, const QString& address, const QString& privateKey);
    static bool hasWalletSync();
    static std::optional<QString> getAddressSync();
    static std::optional<QString> getPrivateKeySync();

    // The first 32 bytes of the BIP39 seed (empty passphrase) of the trimmed, lower-cased phrase; no
    // derivation path, no checksum check.
    static QByteArray privateKeyFromMnemonic(const QString& phrase);
    // X‖Y, 64 bytes, no format byte. Throws std::invalid_argument for a key outside [1, n-1].
    static QByteArray publicKeyFromPrivateKey(const QByteArray& privateKey);
    // Base58Check of 0x41 and the last 20 bytes of Keccak-256 of the 64-byte public key.
    static QString addressFromPublicKey(const QByteArray& publicKey);
    // Keccak-256 with Keccak's own padding (as Ethereum and TRON use it), not SHA3-256.
    static QByteArray keccak256(const QByteArray& data);
};
