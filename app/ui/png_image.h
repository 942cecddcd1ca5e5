#pragma once

#include <QPixmap>
#include <QString>

namespace ui {

// A PNG file as a pixmap, read by Qt's own PNG reader alone. A reader left to guess the format
// asks every image-format plug-in first, which maps all of them and their libraries (TIFF, WebP,
// MNG, JPEG, SVG...) into the process for one picture whose format is known. Null when the file
// cannot be read as PNG.
QPixmap pngPixmap(const QString& path);

} // namespace ui
