// The zbar side of the QR reader. On Linux it is the plug-in data/qr_reader.so (zbar brings the
// video, JPEG and system libraries it was built with), loaded by screens/send_screen/qr_decode_plugin.cpp
// when the first picture is read; the Windows module links it directly.
#include "app/screens/send_screen/qr_decode.h"
#include "app/qr/qr_payload.h"

#include <algorithm>
#include <memory>

#include <zbar.h>

namespace qr {

namespace {

struct ScannerDeleter {
    void operator()(zbar::zbar_image_scanner_t* scanner) const { zbar::zbar_image_scanner_destroy(scanner); }
};
struct ImageDeleter {
    void operator()(zbar::zbar_image_t* image) const { zbar::zbar_image_destroy(image); }
};

} // namespace

std::optional<QString> decodeFirstText(const QImage& image) {
    if (image.isNull())
        return std::nullopt;
    // Luminance is all the reader looks at; converting here also copes with every source format
    // (camera frames come as ARGB or YUV-derived images, pasted pictures as anything). zbar wants
    // the rows packed, without the padding a QImage may carry.
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const int width = grey.width();
    const int height = grey.height();
    QByteArray packed(static_cast<qsizetype>(width) * height, Qt::Uninitialized);
    for (int y = 0; y < height; ++y)
        std::copy_n(grey.constScanLine(y), width, packed.data() + static_cast<qsizetype>(y) * width);

    std::unique_ptr<zbar::zbar_image_scanner_t, ScannerDeleter> scanner(zbar::zbar_image_scanner_create());
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    // The bytes as they are in the code; the text is decoded here, not guessed by zbar.
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY, 1);
    // Light modules on a dark ground, as some wallets and dark themes draw them.
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_NONE, zbar::ZBAR_CFG_TEST_INVERTED, 1);

    std::unique_ptr<zbar::zbar_image_t, ImageDeleter> frame(zbar::zbar_image_create());
    zbar::zbar_image_set_format(frame.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar::zbar_image_set_size(frame.get(), static_cast<unsigned>(width), static_cast<unsigned>(height));
    zbar::zbar_image_set_data(frame.get(), packed.constData(), static_cast<unsigned long>(packed.size()),
                              nullptr);
    if (zbar::zbar_scan_image(scanner.get(), frame.get()) <= 0)
        return std::nullopt;
    const zbar::zbar_symbol_t* first = zbar::zbar_image_first_symbol(frame.get());
    if (!first || zbar::zbar_symbol_get_data_length(first) == 0)
        return std::nullopt;
    return payloadText(QByteArrayView(zbar::zbar_symbol_get_data(first),
                                      static_cast<qsizetype>(zbar::zbar_symbol_get_data_length(first))));
}

} // namespace qr
