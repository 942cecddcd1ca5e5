#pragma once

#include <QString>
#include <QStringView>

namespace crypto {

// Whether the text is a TRON address that can hold funds: Base58Check with a valid checksum over
// exactly 21 bytes, the first of them 0x41. A mistyped character almost always breaks the checksum;
// sending to such a text would pay 20 bytes that belong to nobody.
bool isTronAddress(QStringView text);

// A TRON address as a contract call's address parameter: its 20 bytes (the Base58 form's bytes
// without the leading 0x41) as 40 hexadecimal digits, zero-padded on the left to 64. Throws as
// base58ToHex does for a character outside the Base58 alphabet, std::range_error for a text too
// short to hold the leading byte.
QString tronAddressParameter(QStringView address);

} // namespace crypto
