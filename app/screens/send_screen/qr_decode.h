#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QString>

#include <optional>

namespace qr {

// A code's bytes as text: UTF-8, which is what wallets write; anything that is not valid UTF-8 is
// read as ISO-8859-1, the standard's default for byte mode, so no byte is lost.
QString payloadText(QByteArrayView bytes);

// The raw text of the first code found in the image (camera frame, clipboard picture or file), as
// read: no trimming or parsing. Absent when no code is found or the first one carries no text.
std::optional<QString> decodeFirstText(const QImage& image);

} // namespace qr
