/*
 * Converts between bytes and Base58 text by treating both as one large number: long multiplication
 * by 58 decodes, long division by 58 encodes. Leading zero bytes do not affect a number's value,
 * so base58Encode and base58CheckDecode count them separately, as leading "1"s. The checksum is
 * the start of a double SHA-256, which base58CheckEncode appends, base58CheckDecode compares and
 * base58ToHex only cuts off.
 */
#include "app/crypto/base58.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cstring>
#include <vector>

namespace crypto {

namespace {

int alphabetIndex(QChar c) {
    // Must come before the cast to char, which could fold a wider character onto an ASCII one.
    if (c.unicode() > 0x7f)
        return -1;
    const char* hit = std::strchr(kBase58Alphabet, static_cast<char>(c.unicode()));
    // strchr also matches the terminating zero, so a null character would otherwise come back as
    // index 58.
    if (c.unicode() == 0 || hit == nullptr)
        return -1;
    return static_cast<int>(hit - kBase58Alphabet);
}

QByteArray doubleSha256(QByteArrayView data) {
    return QCryptographicHash::hash(QCryptographicHash::hash(data, QCryptographicHash::Sha256),
                                    QCryptographicHash::Sha256);
}

// The big-endian bytes of the value of a Base58 text, without leading zero bytes.
QByteArray base58Value(QStringView text) {
    std::vector<unsigned char> value; // big-endian, grows at the front
    for (QChar c : text) {
        const int index = alphabetIndex(c);
        if (index < 0)
            throw Base58Error();
        unsigned carry = static_cast<unsigned>(index);
        // Multiplies the number by 58 and adds the new digit, lowest byte first. The carry stays
        // below 58, as (255 * 58 + 57) / 256 is 57. For "21", the "2" gives [1], then 1 * 58 + 0
        // gives [0x3a].
        for (auto it = value.rbegin(); it != value.rend(); ++it) {
            carry += *it * 58u;
            *it = static_cast<unsigned char>(carry & 0xff);
            carry >>= 8;
        }
        while (carry > 0) {
            value.insert(value.begin(), static_cast<unsigned char>(carry & 0xff));
            carry >>= 8;
        }
    }
    const auto firstNonZero =
        std::find_if(value.begin(), value.end(), [](unsigned char b) { return b != 0; });
    const auto skip = static_cast<qsizetype>(firstNonZero - value.begin());
    return QByteArray(reinterpret_cast<const char*>(value.data()) + skip,
                      static_cast<qsizetype>(value.size()) - skip);
}

} // namespace

QString base58Encode(QByteArrayView bytes) {
    if (bytes.isEmpty())
        return {};
    qsizetype zeros = 0;
    while (zeros < bytes.size() && bytes[zeros] == 0)
        ++zeros;

    // Repeated division by 58 of the remaining big-endian digits; the remainders are the Base58
    // digits, least significant first.
    std::vector<unsigned char> number(bytes.begin() + zeros, bytes.end());
    QString digits;
    qsizetype start = 0;
    // Each pass is one long division whose quotient replaces the number; moving start past new
    // zeros is what ends the loop. For 00 3a, 58 leaves remainder 0 and then 1 leaves 1, so the
    // digits are "1", "2" and a "1" for the zero byte, reversed to "121".
    while (start < static_cast<qsizetype>(number.size())) {
        unsigned remainder = 0;
        for (qsizetype i = start; i < static_cast<qsizetype>(number.size()); ++i) {
            const unsigned current = (remainder << 8) | number[i];
            number[i] = static_cast<unsigned char>(current / 58);
            remainder = current % 58;
        }
        digits.append(QLatin1Char(kBase58Alphabet[remainder]));
        while (start < static_cast<qsizetype>(number.size()) && number[start] == 0)
            ++start;
    }
    digits.append(QString(zeros, QLatin1Char('1')));
    std::reverse(digits.begin(), digits.end());
    return digits;
}

QString base58CheckEncode(QByteArrayView payload) {
    QByteArray data = payload.toByteArray();
    data.append(doubleSha256(payload).left(4));
    return base58Encode(data);
}

QString base58ToHex(QStringView text) {
    const QByteArray value = base58Value(text);
    const QString hex = value.isEmpty() ? QStringLiteral("00") : QString::fromLatin1(value.toHex());
    if (hex.size() < 8)
        throw std::range_error("RangeError: Base58 value too short for its checksum");
    return hex.chopped(8);
}

std::optional<QByteArray> base58CheckDecode(QStringView text) {
    qsizetype ones = 0;
    while (ones < text.size() && text[ones] == QLatin1Char('1'))
        ++ones;
    QByteArray decoded;
    try {
        decoded = QByteArray(ones, '\0') + base58Value(text);
    } catch (const Base58Error&) {
        return std::nullopt;
    }
    // Guards the split below: anything shorter cannot hold the 4 checksum bytes.
    if (decoded.size() < 4)
        return std::nullopt;
    const QByteArray payload = decoded.chopped(4);
    if (doubleSha256(payload).left(4) != decoded.right(4))
        return std::nullopt;
    return payload;
}

} // namespace crypto
