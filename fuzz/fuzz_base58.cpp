// Base58 and Base58Check as TRON addresses use them: decoding typed or scanned text, encoding bytes,
// the checksum-dropping hex form the contract calls take, and the TRON address check.
#include "fuzz/fuzz_support.h"

#include "app/crypto/base58.h"
#include "app/crypto/tron_address.h"

#include <cstring>
#include <stdexcept>

namespace {

// The oracle for base58ToHex of an encoded byte string: its value's hex digits (no leading zero
// bytes, "00" for zero) less the last eight; too short a value is a range error.
void checkHexForm(const QByteArray& bytes) {
    qsizetype zeros = 0;
    while (zeros < bytes.size() && bytes.at(zeros) == 0)
        ++zeros;
    const QByteArray value = bytes.mid(zeros);
    const QString hex = value.isEmpty() ? QStringLiteral("00") : QString::fromLatin1(value.toHex());
    const QString encoded = crypto::base58Encode(bytes);
    try {
        const QString got = crypto::base58ToHex(encoded);
        FUZZ_CHECK(hex.size() >= 8 && got == hex.chopped(8));
    } catch (const std::range_error&) {
        FUZZ_CHECK(hex.size() < 8);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = fuzz::textOf(data, size);

    // Text: a Base58Check text that decodes is the canonical encoding of what it decodes to.
    const std::optional<QByteArray> payload = crypto::base58CheckDecode(text);
    if (payload)
        FUZZ_CHECK(crypto::base58CheckEncode(*payload) == text);
    FUZZ_CHECK(crypto::isTronAddress(text) ==
               (payload && payload->size() == 21 && static_cast<unsigned char>(payload->at(0)) == 0x41));
    try {
        const QString hex = crypto::base58ToHex(text);
        FUZZ_CHECK(hex.size() % 2 == 0);
    } catch (const crypto::Base58Error&) {
    } catch (const std::range_error&) {
    }

    // Bytes: encoding and decoding round trip, with and without the checksum.
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QString checked = crypto::base58CheckEncode(bytes);
    const std::optional<QByteArray> back = crypto::base58CheckDecode(checked);
    FUZZ_CHECK(back && *back == bytes);
    const QString plain = crypto::base58Encode(bytes);
    FUZZ_CHECK(plain.isEmpty() == bytes.isEmpty());
    for (const QChar c : plain)
        FUZZ_CHECK(c.unicode() < 0x80 &&
                   std::strchr(crypto::kBase58Alphabet, static_cast<char>(c.unicode())));
    checkHexForm(bytes);
    return 0;
}
