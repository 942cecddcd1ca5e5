/*
 * Translates hexadecimal text to bytes and brings big-endian integers to a fixed 32-byte width,
 * with hexDigitValue as the single definition of a digit for both the parser and the isHexDigits
 * test.
 */
#include "app/crypto/hex.h"

#include <stdexcept>
#include <string>

namespace crypto {

int hexDigitValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

QByteArray hexToBytes(QStringView text) {
    const qsizetype length = text.size();
    QByteArray bytes(length / 2, '\0');
    for (qsizetype i = 0; i < length; i += 2) {
        // Tested per pair rather than up front, so a bad digit in an earlier pair is reported
        // before the odd length. It also keeps the write below inside the L div 2 buffer.
        if (i + 1 >= length)
            throw std::range_error("RangeError: odd number of hexadecimal digits at position " +
                                   std::to_string(i));
        const int high = hexDigitValue(text[i]);
        const int low = hexDigitValue(text[i + 1]);
        if (high < 0 || low < 0)
            throw std::invalid_argument("FormatError: invalid hexadecimal digit at position " +
                                        std::to_string(high < 0 ? i : i + 1));
        bytes[i / 2] = static_cast<char>((high << 4) | low);
    }
    return bytes;
}

QByteArray bigIntToBytes(QByteArrayView bigEndian) {
    QByteArray out(32, '\0');
    const qsizetype take = std::min<qsizetype>(bigEndian.size(), 32);
    for (qsizetype i = 0; i < take; ++i)
        out[31 - i] = bigEndian[bigEndian.size() - 1 - i];
    return out;
}

bool isHexDigits(QStringView text) {
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (hexDigitValue(c) < 0)
            return false;
    }
    return true;
}

} // namespace crypto
