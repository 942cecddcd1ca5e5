// QR codes the wallet draws (its receive screen's), as a camera sees them: any payload drawn by the
// wallet's own writer is read back whole by its reader.
#include "fuzz/fuzz_support.h"

#include "app/qr/qr_payload.h"
#include "app/screens/send_screen/qr_decode.h"
#include "app/ui/qr_view.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QString text = qr::payloadText(bytes);

    // Scaled as a camera would see it. Long payloads make large codes and slow runs; 120 bytes is
    // plenty for an address or a payment link.
    if (size > 0 && size <= 120 && text == QString::fromUtf8(bytes)) {
        const QImage modules = ui::QrView::render(text);
        const QImage code = modules.scaled(modules.size() * 4);
        const std::optional<QString> scanned = qr::decodeFirstText(code);
        FUZZ_CHECK(scanned.has_value());
        FUZZ_CHECK(*scanned == text);
    }
    return 0;
}
