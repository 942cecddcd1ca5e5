#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// BIP39 with the English word list: mnemonics from entropy, their validation and the seed.
// Phrases are used exactly as given: callers trim and lower-case them first (WalletService does).
namespace crypto::bip39 {

// Twelve words from 128 bits of RAND_bytes entropy, joined by single spaces.
// Throws std::runtime_error when the random source fails.
QString generateMnemonic();

// True when the phrase is 12, 15, 18, 21 or 24 words separated by single spaces, every word is
// in the English list and the checksum matches. Any other input (extra spaces, capitals, a word
// outside the list) is false. Never throws.
bool validateMnemonic(const QString& phrase);

// The 64-byte BIP39 seed: PBKDF2-HMAC-SHA512, 2048 iterations, password = the mnemonic's UTF-8,
// salt = "mnemonic" + passphrase in UTF-8. No other normalisation is applied.
// Throws std::runtime_error when OpenSSL fails.
QByteArray seed(const QString& mnemonic, const QString& passphrase = {});

// The 2048 English words in list order, loaded once from the resource ":/bip39_en.txt".
// Throws std::runtime_error when the resource is missing or is not a 2048-word list.
const QStringList& wordList();

// The mnemonic of given entropy: 16, 20, 24, 28 or 32 bytes (12 to 24 words).
// generateMnemonic() uses it; tests use it for the published vectors.
// Throws std::invalid_argument for any other length.
QString mnemonicFromEntropy(const QByteArray& entropy);

} // namespace crypto::bip39
