#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Byte and integer helpers shared by the TRON key, query and signing code. Unsigned integers of any
// size travel as their big-endian bytes; only the fixed 32-byte form needs a routine of its own.
namespace crypto {

// Pairs of hexadecimal digits to bytes, L div 2 of them. An odd length throws std::range_error at the
// last pair; a pair that is not hexadecimal throws std::invalid_argument. Both messages name only the
// position, never the text, since a private key passes through here.
QByteArray hexToBytes(QStringView text);

// Exactly 32 bytes of the integer given by its big-endian bytes: shorter values get leading zero bytes,
// bytes above the lowest 32 are dropped.
QByteArray bigIntToBytes(QByteArrayView bigEndian);

// The value of one hexadecimal digit (0-9, a-f, A-F), or -1 for any other character.
int hexDigitValue(QChar c);

// True when the text is one or more of 0-9, a-f, A-F.
bool isHexDigits(QStringView text);

} // namespace crypto
