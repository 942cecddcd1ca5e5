/*
 * Turns entropy into a word phrase, checks such phrases and stretches them into a seed. Entropy
 * followed by the first bits of its SHA-256 is read as one bit string, most significant bit first,
 * and cut into 11-bit word positions; validateMnemonic runs the same mapping backwards and
 * compares the checksum. Both directions share one word index, loaded on first use. seed works on
 * the text alone: it neither validates the phrase nor needs the word list.
 */
#include "app/crypto/bip39.h"

#include <QFile>
#include <QHash>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>
#include <stdexcept>

// vrnt_core is a static library: its resources are registered only when someone references them.
static void initWordListResource() {
    // The macro declares a function that must be in the global namespace, so this wrapper has to
    // stay outside crypto::bip39.
    Q_INIT_RESOURCE(resources);
}

namespace crypto::bip39 {

namespace {

constexpr int kWordCount = 2048;
constexpr int kBitsPerWord = 11;
constexpr int kSeedBytes = 64;
// Equal to kWordCount only by coincidence; the two must not be merged, and changing this one
// changes every seed.
constexpr int kSeedIterations = 2048;

struct WordIndex {
    QStringList words;
    QHash<QString, int> positions;
};

const WordIndex& wordIndex() {
    // A static local is initialised once, even with several threads calling. If the lambda throws,
    // the static stays uninitialised and the next call tries the load again.
    static const WordIndex index = [] {
        initWordListResource();
        QFile file(QStringLiteral(":/bip39_en.txt"));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("BIP39 word list resource :/bip39_en.txt is missing");
        WordIndex built;
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (const QByteArray& line : lines) {
            // Trimming removes the "\r" of CRLF line ends, and the empty test skips the piece
            // after a final newline.
            const QString word = QString::fromUtf8(line).trimmed();
            if (!word.isEmpty())
                built.words.append(word);
        }
        if (built.words.size() != kWordCount)
            throw std::runtime_error("BIP39 word list resource does not hold 2048 words");
        for (int i = 0; i < built.words.size(); ++i)
            built.positions.insert(built.words.at(i), i);
        // Inserting an existing key replaces its value, so a duplicate word leaves fewer positions
        // than words.
        if (built.positions.size() != kWordCount)
            throw std::runtime_error("BIP39 word list resource holds duplicate words");
        return built;
    }();
    return index;
}

std::array<unsigned char, SHA256_DIGEST_LENGTH> sha256(const QByteArray& data) {
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(reinterpret_cast<const unsigned char*>(data.constData()), static_cast<size_t>(data.size()),
           digest.data());
    return digest;
}

// Bit 0 is the highest bit of byte 0, so bit 9 is the second highest of byte 1. setBit must use
// the same order, or packed phrases would not match their checksum.
bool bitAt(const unsigned char* bytes, int bit) {
    return (bytes[bit / 8] >> (7 - bit % 8)) & 1;
}

void setBit(unsigned char* bytes, int bit) {
    bytes[bit / 8] = static_cast<unsigned char>(bytes[bit / 8] | (0x80 >> (bit % 8)));
}

bool isValidWordCount(qsizetype count) {
    return count == 12 || count == 15 || count == 18 || count == 21 || count == 24;
}

} // namespace

const QStringList& wordList() {
    return wordIndex().words;
}

QString mnemonicFromEntropy(const QByteArray& entropy) {
    const auto size = entropy.size();
    if (size < 16 || size > 32 || size % 4 != 0)
        throw std::invalid_argument("BIP39 entropy must be 16, 20, 24, 28 or 32 bytes");

    const int entropyBits = static_cast<int>(size) * 8;
    // One checksum bit per 32 entropy bits makes the total a multiple of 11: 16 bytes give 128 + 4
    // = 132 bits, 12 words; 32 bytes give 256 + 8 = 264 bits, 24 words.
    const int checksumBits = entropyBits / 32;
    const auto digest = sha256(entropy);
    const auto* bytes = reinterpret_cast<const unsigned char*>(entropy.constData());
    const QStringList& words = wordList();

    QStringList chosen;
    const int wordTotal = (entropyBits + checksumBits) / kBitsPerWord;
    for (int w = 0; w < wordTotal; ++w) {
        int position = 0;
        for (int b = 0; b < kBitsPerWord; ++b) {
            const int bit = w * kBitsPerWord + b;
            // Past the entropy, reading continues at bit 0 of the digest. With 128 entropy bits,
            // the last word covers bits 121 to 131: 7 of entropy and 4 of checksum.
            const bool set = bit < entropyBits ? bitAt(bytes, bit) : bitAt(digest.data(), bit - entropyBits);
            position = (position << 1) | (set ? 1 : 0);
        }
        chosen.append(words.at(position));
    }
    return chosen.join(QLatin1Char(' '));
}

QString generateMnemonic() {
    std::array<unsigned char, 16> entropy{};
    if (RAND_bytes(entropy.data(), static_cast<int>(entropy.size())) != 1)
        throw std::runtime_error("the random source (RAND_bytes) failed");
    QByteArray buffer(reinterpret_cast<const char*>(entropy.data()), static_cast<qsizetype>(entropy.size()));
    // The stack copy is wiped as soon as buffer holds the entropy.
    OPENSSL_cleanse(entropy.data(), entropy.size());
    QString mnemonic = mnemonicFromEntropy(buffer);
    OPENSSL_cleanse(buffer.data(), static_cast<size_t>(buffer.size()));
    return mnemonic;
}

bool validateMnemonic(const QString& phrase) {
    try {
        // Split on single spaces and keep empty parts: a doubled space makes an empty "word",
        // which is not in the list, as in the reference implementation.
        const QStringList words = phrase.split(QLatin1Char(' '), Qt::KeepEmptyParts);
        if (!isValidWordCount(words.size()))
            return false;

        const auto& positions = wordIndex().positions;
        const int totalBits = static_cast<int>(words.size()) * kBitsPerWord;
        // Every 33 bits hold 32 of entropy and 1 of checksum, so 12 words, 132 bits, split into
        // 128 and 4. This relies on the word count check above.
        const int checksumBits = totalBits / 33;
        const int entropyBits = totalBits - checksumBits;

        QByteArray packed((totalBits + 7) / 8, '\0');
        auto* bits = reinterpret_cast<unsigned char*>(packed.data());
        for (qsizetype w = 0; w < words.size(); ++w) {
            const auto found = positions.constFind(words.at(w));
            if (found == positions.constEnd())
                return false;
            for (int b = 0; b < kBitsPerWord; ++b) {
                if ((found.value() >> (kBitsPerWord - 1 - b)) & 1)
                    setBit(bits, static_cast<int>(w) * kBitsPerWord + b);
            }
        }

        // Only the entropy bytes are hashed. For 12 words packed has 17 bytes: the first 16 go in,
        // and the top 4 bits of the last are the checksum compared below.
        const auto digest = sha256(packed.left(entropyBits / 8));
        bool matches = true;
        for (int b = 0; b < checksumBits; ++b)
            matches = matches && bitAt(bits, entropyBits + b) == bitAt(digest.data(), b);
        OPENSSL_cleanse(packed.data(), static_cast<size_t>(packed.size()));
        return matches;
    } catch (...) {
        // A word list that fails to load also ends here, so its error reads as an invalid phrase;
        // wordList() is the call that reports it.
        return false;
    }
}

QByteArray seed(const QString& mnemonic, const QString& passphrase) {
    QByteArray password = mnemonic.toUtf8();
    QByteArray salt = QByteArrayLiteral("mnemonic") + passphrase.toUtf8();
    QByteArray out(kSeedBytes, '\0');
    const int ok = PKCS5_PBKDF2_HMAC(password.constData(), static_cast<int>(password.size()),
                                     reinterpret_cast<const unsigned char*>(salt.constData()),
                                     static_cast<int>(salt.size()), kSeedIterations, EVP_sha512(), kSeedBytes,
                                     reinterpret_cast<unsigned char*>(out.data()));
    // Both buffers are wiped before the result is tested, so a failed derivation clears them too.
    OPENSSL_cleanse(password.data(), static_cast<size_t>(password.size()));
    OPENSSL_cleanse(salt.data(), static_cast<size_t>(salt.size()));
    if (ok != 1)
        throw std::runtime_error("PBKDF2-HMAC-SHA512 failed");
    return out;
}

} // namespace crypto::bip39
