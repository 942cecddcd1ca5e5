// The entry point of the plug-in data/qr_reader.so, called through screens/send_screen/qr_decode_plugin.cpp.
#include "app/screens/send_screen/qr_decode.h"

// True with `text` set when the picture holds a code with text (qr::decodeFirstText).
extern "C" __attribute__((visibility("default"))) bool vrnt_qr_decode_first_text(const QImage* image,
                                                                                 QString* text) {
    std::optional<QString> found = qr::decodeFirstText(*image);
    if (!found)
        return false;
    *text = std::move(*found);
    return true;
}
