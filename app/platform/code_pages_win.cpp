#include "app/platform/code_pages.h"

#include <windows.h>

#include <climits>
#include <utility>

namespace codePages {

namespace {

// The IANA names a server may send and the Windows code page for each (Latin-1 and the Unicode
// encodings never get here: Qt reads them itself).
constexpr std::pair<const char*, UINT> kCodePages[] = {
    {"windows-1250", 1250},
    {"windows-1251", 1251},
    {"windows-1252", 1252},
    {"windows-1253", 1253},
    {"windows-1254", 1254},
    {"windows-1255", 1255},
    {"windows-1256", 1256},
    {"windows-1257", 1257},
    {"windows-1258", 1258},
    {"cp1250", 1250},
    {"cp1251", 1251},
    {"cp1252", 1252},
    {"windows-874", 874},
    {"koi8-r", 20866},
    {"koi8-u", 21866},
    {"ibm866", 866},
    {"cp866", 866},
    {"iso-8859-2", 28592},
    {"iso-8859-3", 28593},
    {"iso-8859-4", 28594},
    {"iso-8859-5", 28595},
    {"iso-8859-6", 28596},
    {"iso-8859-7", 28597},
    {"iso-8859-8", 28598},
    {"iso-8859-9", 28599},
    {"iso-8859-13", 28603},
    {"iso-8859-15", 28605},
    {"macintosh", 10000},
    {"x-mac-cyrillic", 10007},
};

} // namespace

std::optional<QString> decode(const QByteArray& body, const QByteArray& charset) {
    const QByteArray name = charset.trimmed().toLower();
    UINT codePage = 0;
    for (const auto& [known, page] : kCodePages) {
        if (name == known)
            codePage = page;
    }
    if (codePage == 0 || body.size() > INT_MAX)
        return std::nullopt;
    if (body.isEmpty())
        return QString();
    const int length = static_cast<int>(body.size());
    // Bytes a code page leaves undefined are an error, as in Qt's own strict decoding.
    const int needed =
        MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, body.constData(), length, nullptr, 0);
    if (needed <= 0)
        return std::nullopt;
    QString text(needed, Qt::Uninitialized);
    if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, body.constData(), length,
                            reinterpret_cast<wchar_t*>(text.data()), needed) != needed)
        return std::nullopt;
    return text;
}

} // namespace codePages
