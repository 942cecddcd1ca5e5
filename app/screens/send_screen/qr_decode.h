#pragma once

#include <QImage>
#include <QString>

#include <optional>

namespace qr {

// The raw text of the first code found in the image (camera frame, clipboard picture or file), as
// read: no trimming or parsing. Absent when no code is found or the first one carries no text.
std::optional<QString> decodeFirstText(const QImage& image);

} // namespace qr
