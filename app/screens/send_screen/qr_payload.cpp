/*
 * Turns a code's bytes into text: UTF-8 if wholly valid, otherwise all of it as Latin-1.
 */
#include "app/screens/send_screen/qr_decode.h"

#include <QStringDecoder>

namespace qr {

QString payloadText(QByteArrayView bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

} // namespace qr
