#pragma once

#include <QStringView>

namespace crypto {

// Whether the text is a TRON address that can hold funds: Base58Check with a valid checksum over
// exactly 21 bytes, the first of them 0x41. A mistyped character almost always breaks the checksum;
// sending to such a text would pay 20 bytes that belong to nobody.
bool isTronAddress(QStringView text);

} // namespace crypto
