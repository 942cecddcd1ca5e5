#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// 8-bit charsets read through the operating system where Qt's own converters do not know them: the
// Windows build's Qt has no ICU, so besides the Unicode encodings it reads only Latin-1, while
// Windows itself has the code pages of windows-1251, koi8-r and the others.
namespace codePages {

// The body read in the named charset (a Content-Type value, any case); absent when this platform
// has no such code page or the bytes are not valid in it. On Linux always absent: Qt's ICU
// converters already know every charset the system does.
std::optional<QString> decode(const QByteArray& body, const QByteArray& charset);

} // namespace codePages
