// Scanned QR codes' bytes, as the send screen's scanner turns them into the recipient field: they
// become text without loss, and the field's check answers any of it.
#include "fuzz/fuzz_support.h"

#include "app/qr/qr_payload.h"
#include "app/services/wallet_service.h"

#include <QStringDecoder>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzz::bytesOf(data, size);

    // Bytes to text: valid UTF-8 is read as such, anything else byte for byte as ISO-8859-1.
    const QString text = qr::payloadText(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString strict = utf8.decode(bytes);
    if (utf8.hasError())
        FUZZ_CHECK(text.size() == bytes.size() && text.toLatin1() == bytes);
    else
        FUZZ_CHECK(text == strict);
    // The field's check answers any text.
    (void)WalletService::validateAddress(text);
    return 0;
}
