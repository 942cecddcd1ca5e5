#pragma once

// The operating system's picture readers behind readPictureFile (picture_file.cpp): one
// implementation per platform. Linux has none beyond Qt's image plug-ins, which Qt already uses.

#include <QImage>
#include <QString>
#include <QStringList>

namespace sending::systemPictures {

// The first frame of the picture in the file as 32-bit pixels; null when no reader of the system
// knows the file, or when those pixels would take more than maxBytes.
QImage read(const QString& path, qint64 maxBytes);

// The file name suffixes the system's readers know, lower case, without the dot.
QStringList suffixes();

} // namespace sending::systemPictures
