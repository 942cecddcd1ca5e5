/*
 * Turns argv into Qt strings, decoding the entries after the program path strictly as UTF-8.
 */
#include "host/arguments.h"

#include <QStringDecoder>

namespace host {

QString ToUtf8(const char* argument) {
    if (argument == nullptr)
        return {};
    // Stateless makes a sequence cut off at the end an error instead of waiting for more bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(QByteArrayView(argument));
    if (decoder.hasError())
        return {};
    return text;
}

QStringList CollectArguments(int argc, const char* const* argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << ToUtf8(argv[i]);
    return arguments;
}

} // namespace host
