#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>
#include <stdexcept>

// Base58 and Base58Check with the Bitcoin alphabet, as TRON uses them for addresses.
namespace crypto {

inline constexpr char kBase58Alphabet[] = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

// Raised for a character outside the alphabet. Its message is shown to users (after "Exception: ")
// when it ends a transfer, so it stays exactly this text.
class Base58Error : public std::runtime_error {
public:
    Base58Error()
        : std::runtime_error("Invalid Base58 character") {}
};

// Leading zero bytes become leading "1"s; an empty input gives the empty text.
QString base58Encode(QByteArrayView bytes);

// The input followed by the first 4 bytes of SHA-256(SHA-256(input)), Base58-encoded.
QString base58CheckEncode(QByteArrayView payload);

// The decoded value in lower-case hexadecimal (no leading zeros, then padded to an even length) with
// the last 8 digits, the checksum, dropped and not verified. Leading "1"s leave no digits. Throws
// Base58Error for a character outside the alphabet and std::range_error when fewer than 8 digits remain.
QString base58ToHex(QStringView text);

// The payload of a Base58Check text when every character is valid and the checksum matches; the
// strict form that servers use to refuse a mistyped address.
std::optional<QByteArray> base58CheckDecode(QStringView text);

} // namespace crypto
