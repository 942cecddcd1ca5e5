#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

// A wallet operation failed; what() is the Russian text for the user (UTF-8), e.g. "Нет сид-фразы".
class WalletError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    QString text() const { return QString::fromUtf8(what()); }
};

// The wallet store and address derivation, and the amount and address rules.
// No state of its own: everything lives in the settings store under wallet_seed (sealed),
// wallet_address, wallet_active_index and wallet_count.
//
// The asynchronous operations complete at once; each has a synchronous core (suffix "Sync") that
// does the same work for callers without an event loop. Failures are exceptions: WalletError for
// the rules of this class, SealError when a sealed wallet_seed cannot be opened or written,
// SettingsError when a change cannot be stored (then nothing of it is stored).
class WalletService {
public:
    // One mnemonic gives exactly this many addresses, indexes 0 to 11.
    static constexpr int kAddressLimit = 12;
    static constexpr double kNetworkFee = 1.0;

    // --- Wallet store, asynchronous ---------------------------------------------------------
    static QCoro::Task<void> saveWallet(QString mnemonic);
    static QCoro::Task<bool> hasWallet();
    static QCoro::Task<std::optional<QString>> getAddress();
    static QCoro::Task<QStringList> getAllAddresses();
    static QCoro::Task<int> getActiveIndex();
    static QCoro::Task<void> setActiveWallet(int index);
    static QCoro::Task<QString> addWallet();
    static QCoro::Task<void> deleteWallet();

    // --- Wallet store, synchronous ----------------------------------------------------------
    // The address of the trimmed, lower-cased mnemonic at an index; WalletError for an index
    // outside 0..11.
    static QString deriveAddress(const QString& mnemonic, int index);
    // Trimmed and lower-cased, then checked as an English BIP39 mnemonic. Never throws.
    static bool validateMnemonic(const QString& phrase);

    // The synchronous cores of the asynchronous operations above (same effects, same errors).
    static void saveWalletSync(const QString& mnemonic);
    static bool hasWalletSync();
    static std::optional<QString> getAddressSync();
    static QStringList getAllAddressesSync();
    static int getActiveIndexSync();
    static void setActiveWalletSync(int index);
    static QString addWalletSync();
    static void deleteWalletSync();

    // --- Amount and address rules ------------------------------------------------------------
    // Absent when acceptable, else the message for the field. The amount plus the fee of 1 VRNT
    // must not exceed the balance. The text is read with parseAmount (app/services/amount.h).
    static std::optional<QString> validateAmount(const QString& text, double balance);
    static std::optional<QString> validateAddress(const QString& text);
    // "1 234.57", "12.50", "2", "-12.50"; not-a-number is "—" and infinities "∞" / "-∞".
    static QString formatBalance(double amount);
    // First six characters, "...", last six; texts under 12 characters unchanged.
    static QString shortAddress(const QString& address);
};
