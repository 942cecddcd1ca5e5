#pragma once

#include <QImage>
#include <QString>

namespace sending {

// The picture in an image file the user chose for the scanner: Qt's own readers first, then the
// operating system's where it has some (on Windows the Imaging Component, which reads the JPEG and
// GIF that the Windows build's Qt leaves out). Null when nothing here reads the file or the picture
// is larger than the readers' memory limit allows.
QImage readPictureFile(const QString& path);

// The file dialog's filter, "Изображения (*.png *.jpg ...)", naming exactly the kinds of file that
// readPictureFile reads on this machine.
QString pictureFileFilter();

} // namespace sending
