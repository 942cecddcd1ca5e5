#include "app/widgets/qr_decode.h"

#include <ZXing/DecodeHints.h>
#include <ZXing/ImageView.h>
#include <ZXing/ReadBarcode.h>

namespace qr {

std::optional<QString> decodeFirstText(const QImage& image) {
    if (image.isNull())
        return std::nullopt;
    // Luminance is all the reader looks at; converting here also copes with every source format
    // (camera frames come as ARGB or YUV-derived images, pasted pictures as anything).
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    const ZXing::Results results = ZXing::ReadBarcodes(view, hints);
    if (results.empty())
        return std::nullopt;
    const std::string text = results.front().text();
    if (text.empty())
        return std::nullopt;
    return QString::fromStdString(text);
}

} // namespace qr
