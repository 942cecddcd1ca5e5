/*
 * Compiled everywhere but on Windows: the console, COM and title bar steps do nothing, while
 * arguments are decoded from argv as UTF-8.
 */
#include "host/host_platform.h"

#ifndef Q_OS_WIN

#include <QStringDecoder>

namespace host {

// The unique_ptr member needs a complete State where the destructor is defined; m_state itself
// stays null here.
struct ComApartment::State {};

void AttachOrCreateConsole() {}

ComApartment::ComApartment() = default;
ComApartment::~ComApartment() = default;
void ComApartment::Uninitialize() {}

QString ToUtf8(const char* argument) {
    if (argument == nullptr)
        return {};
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

void UpdateTitleBarTheme(QWidget& /*window*/) {}

} // namespace host

#endif
