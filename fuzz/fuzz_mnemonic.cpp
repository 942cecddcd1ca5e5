// Mnemonic validation: typed or pasted phrases, and phrases of list words built from the input so
// that the checksum itself is exercised.
#include "fuzz/fuzz_support.h"

#include "app/crypto/bip39.h"

#include <QCryptographicHash>
#include <QHash>
#include <QStringList>

namespace {

// The BIP39 rule written out: 12-24 words (a multiple of three) from the list, single spaces, and
// the first ENT/32 bits of SHA-256(entropy) in the last bits.
bool checksumHolds(const QString& phrase) {
    const QStringList words = phrase.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    const qsizetype count = words.size();
    if (count < 12 || count > 24 || count % 3 != 0)
        return false;
    static const QHash<QString, int> positions = [] {
        QHash<QString, int> built;
        const QStringList& list = crypto::bip39::wordList();
        for (int i = 0; i < list.size(); ++i)
            built.insert(list.at(i), i);
        return built;
    }();
    std::vector<bool> bits;
    for (const QString& word : words) {
        const int index = positions.value(word, -1);
        if (index < 0)
            return false;
        for (int b = 10; b >= 0; --b)
            bits.push_back(((index >> b) & 1) != 0);
    }
    const std::size_t checksumBits = bits.size() / 33;
    const std::size_t entropyBits = bits.size() - checksumBits;
    QByteArray entropy(static_cast<qsizetype>(entropyBits / 8), '\0');
    for (std::size_t i = 0; i < entropyBits; ++i) {
        if (bits[i])
            entropy[static_cast<qsizetype>(i / 8)] =
                static_cast<char>(entropy[static_cast<qsizetype>(i / 8)] | (0x80 >> (i % 8)));
    }
    const QByteArray digest = QCryptographicHash::hash(entropy, QCryptographicHash::Sha256);
    for (std::size_t i = 0; i < checksumBits; ++i) {
        const bool expected = (static_cast<unsigned char>(digest[0]) >> (7 - i)) & 1;
        if (bits[entropyBits + i] != expected)
            return false;
    }
    return true;
}

// Words picked by 11-bit numbers read from the input; the first byte chooses the count.
QString phraseOfListWords(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return {};
    const int count = 12 + 3 * (data[0] % 5);
    const QStringList& list = crypto::bip39::wordList();
    QStringList words;
    for (int w = 0; w < count; ++w) {
        const std::size_t at = 1 + 2 * static_cast<std::size_t>(w);
        const int high = at < size ? data[at] : 0;
        const int low = at + 1 < size ? data[at + 1] : 0;
        words.append(list.at(((high << 8) | low) % 2048));
    }
    return words.join(QLatin1Char(' '));
}

void check(const QString& phrase) {
    const bool valid = crypto::bip39::validateMnemonic(phrase);
    FUZZ_CHECK(valid == checksumHolds(phrase));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    check(fuzz::textOf(data, size));
    check(phraseOfListWords(data, size));

    // Entropy of a valid length gives a phrase that validates.
    if (size >= 16) {
        const qsizetype length = 16 + 4 * static_cast<qsizetype>(data[0] % 5);
        if (size >= static_cast<std::size_t>(length) + 1) {
            const QString phrase = crypto::bip39::mnemonicFromEntropy(fuzz::bytesOf(data + 1, length));
            FUZZ_CHECK(crypto::bip39::validateMnemonic(phrase));
        }
    }
    return 0;
}
