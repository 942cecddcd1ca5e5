// Hexadecimal text: private keys, transaction ids and the TRON API's hex-coded messages.
#include "fuzz/fuzz_support.h"

#include "app/crypto/hex.h"
#include "app/services/tron_transfer_service.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = fuzz::textOf(data, size);
    const bool hexDigits = crypto::isHexDigits(text);
    try {
        const QByteArray bytes = crypto::hexToBytes(text);
        // Accepted: an even number of hex digits (or nothing), and the bytes are exactly them.
        FUZZ_CHECK(text.isEmpty() || hexDigits);
        FUZZ_CHECK(text.size() % 2 == 0);
        FUZZ_CHECK(QString::fromLatin1(bytes.toHex()) == text.toLower());
    } catch (const std::range_error&) {
        FUZZ_CHECK(text.size() % 2 == 1);
    } catch (const std::invalid_argument&) {
        FUZZ_CHECK(!hexDigits);
    }

    // A message member: decoded when it is hex, passed through otherwise; never an exception.
    const QString message = TronTransferService::decodeHexMessage(text);
    if (!hexDigits || text.size() % 2 != 0)
        FUZZ_CHECK(message == text);

    // The fixed 32-byte form keeps the lowest bytes.
    const QByteArray raw = fuzz::bytesOf(data, size);
    const QByteArray fixed = crypto::bigIntToBytes(raw);
    FUZZ_CHECK(fixed.size() == 32);
    const qsizetype kept = std::min<qsizetype>(raw.size(), 32);
    FUZZ_CHECK(fixed.right(kept) == raw.right(kept));
    FUZZ_CHECK(fixed.left(32 - kept) == QByteArray(32 - kept, '\0'));
    return 0;
}
