/*
 * Decodes one image file into a pixmap through a reader fixed to PNG.
 */
#include "app/ui/png_image.h"

#include <QImageReader>

namespace ui {

QPixmap pngPixmap(const QString& path) {
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

} // namespace ui
