// The rule that turns a scanned code's bytes into the text the scanner hands on. Pure: vrnt_core
// holds it, and the QR reader plug-in (data/qr_reader.so) compiles its own copy, since it links
// none of vrnt_core's libraries.
#include "app/qr/qr_payload.h"

#include <QStringDecoder>

namespace qr {

QString payloadText(QByteArrayView bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

} // namespace qr
