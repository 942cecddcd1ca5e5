// Scanned QR codes, as the send screen's scanner turns them into the recipient field: any payload
// drawn by the wallet's own QR writer is read back whole, and its bytes become text without loss.
#include "fuzz/fuzz_support.h"

#include "app/screens/send_screen/qr_decode.h"
#include "app/services/wallet_service.h"
#include "app/ui/qr_view.h"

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

    // A code the wallet draws (its receive screen's), scaled as a camera would see it, reads back
    // as the text it holds. Long payloads make large codes and slow runs; 120 bytes is plenty for
    // an address or a payment link.
    if (size > 0 && size <= 120 && text == QString::fromUtf8(bytes)) {
        const QImage modules = ui::QrView::render(text);
        const QImage code = modules.scaled(modules.size() * 4);
        const std::optional<QString> scanned = qr::decodeFirstText(code);
        FUZZ_CHECK(scanned.has_value());
        FUZZ_CHECK(*scanned == text);
    }
    return 0;
}
