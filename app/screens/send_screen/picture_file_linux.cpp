/*
 * Answers both calls with an empty result, so only Qt's readers count.
 */
#include "app/screens/send_screen/picture_file_system.h"

namespace sending::systemPictures {

QImage read(const QString& /*path*/, qint64 /*maxBytes*/) {
    return {};
}

QStringList suffixes() {
    return {};
}

} // namespace sending::systemPictures
