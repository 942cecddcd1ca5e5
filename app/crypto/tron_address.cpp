/*
 * Recognises TRON addresses by their decoded bytes and turns them into contract call parameters;
 * isTronAddress checks the checksum and leading byte, while tronAddressParameter only converts.
 */
#include "app/crypto/tron_address.h"

#include "app/crypto/base58.h"

#include <stdexcept>

namespace crypto {

bool isTronAddress(QStringView text) {
    const std::optional<QByteArray> payload = base58CheckDecode(text);
    return payload && payload->size() == 21 && static_cast<unsigned char>(payload->at(0)) == 0x41;
}

QString tronAddressParameter(QStringView address) {
    const QString hex = base58ToHex(address);
    // A 4-byte value is all checksum and leaves an empty text here.
    if (hex.size() < 2)
        throw std::range_error("RangeError: address too short");
    return hex.sliced(2).rightJustified(64, QLatin1Char('0'));
}

} // namespace crypto
