#pragma once

#include <QByteArrayView>
#include <QString>

namespace qr {

// A code's bytes as text: UTF-8, which is what wallets write; anything that is not valid UTF-8 is
// read as ISO-8859-1, the standard's default for byte mode, so no byte is lost.
QString payloadText(QByteArrayView bytes);

} // namespace qr
