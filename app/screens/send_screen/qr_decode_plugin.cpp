// qr::decodeFirstText in the Linux module: the reader is the plug-in data/qr_reader.so
// (plugins/qr_reader/qr_decode.cpp), loaded when the first picture is read, so the wallet's start maps none
// of zbar's libraries. Without the plug-in no code is ever found, and standard error says why once.
#include "app/platform/log.h"
#include "app/platform/plugin_library.h"
#include "app/screens/send_screen/qr_decode.h"

namespace qr {

namespace {

using DecodeFirstText = bool (*)(const QImage*, QString*);

DecodeFirstText loadReader() {
    QString problem;
    auto decode = reinterpret_cast<DecodeFirstText>(
        plugin_library::resolve(QStringLiteral("qr_reader.so"), "vrnt_qr_decode_first_text", &problem));
    if (!decode)
        qCWarning(lcWallet).noquote() << "QR codes cannot be read:" << problem;
    return decode;
}

} // namespace

std::optional<QString> decodeFirstText(const QImage& image) {
    if (image.isNull())
        return std::nullopt;
    static const DecodeFirstText decode = loadReader();
    QString text;
    if (!decode || !decode(&image, &text))
        return std::nullopt;
    return text;
}

} // namespace qr
