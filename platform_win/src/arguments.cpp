/*
 * Converts text between UTF-16 and UTF-8 and turns a Windows command line into UTF-8 arguments.
 * Each conversion asks the Windows API for the needed size first and then converts into a string
 * of that size. Malformed text is refused, not repaired: the UTF-8 direction answers an empty
 * string, the wide direction an absent value. CollectArguments hands the process's own command
 * line to CollectArgumentsFrom, which converts the pieces with the pointer form of ToUtf8.
 */
#include "platform_win/arguments.h"

#include "platform_win/win.h"

#include <shellapi.h>

#include <cwchar>
#include <memory>

namespace platform_win {

std::string ToUtf8(const wchar_t* argument) {
    if (argument == nullptr) {
        return {};
    }
    // With length -1 the count includes the terminator: "ab" gives 3, an empty string 1 and a
    // failure 0, so anything up to 1 means there is no text to convert.
    const int withTerminator =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, argument, -1, nullptr, 0, nullptr, nullptr);
    if (withTerminator <= 1) {
        return {};
    }
    std::string result(static_cast<size_t>(withTerminator - 1), '\0');
    const int written =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, argument, static_cast<int>(std::wcslen(argument)),
                            result.data(), withTerminator - 1, nullptr, nullptr);
    if (written <= 0) {
        return {};
    }
    result.resize(static_cast<size_t>(written));
    return result;
}

std::string ToUtf8(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int needed =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) {
        return {};
    }
    std::string result(static_cast<size_t>(needed), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, result.data(), needed, nullptr,
                            nullptr) != needed) {
        return {};
    }
    return result;
}

std::optional<std::wstring> ToWide(std::string_view utf8) {
    // The API fails on a length of 0, so empty text is answered here; otherwise it would look like
    // invalid UTF-8.
    if (utf8.empty()) {
        return std::wstring();
    }
    const int size = static_cast<int>(utf8.size());
    const int needed = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    if (needed <= 0) {
        return std::nullopt;
    }
    std::wstring result(static_cast<size_t>(needed), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, result.data(), needed) !=
        needed) {
        return std::nullopt;
    }
    return result;
}

std::vector<std::string> CollectArgumentsFrom(const wchar_t* commandLine) {
    int count = 0;
    struct LocalDeleter {
        void operator()(wchar_t** p) const { LocalFree(p); }
    };
    std::unique_ptr<wchar_t*, LocalDeleter> split(CommandLineToArgvW(commandLine, &count));
    std::vector<std::string> arguments;
    if (!split) {
        return arguments;
    }
    // Index 0 is the program's name and is left out. An argument that cannot be converted stays in
    // the list as an empty string, so the later ones keep their positions.
    for (int i = 1; i < count; ++i) {
        arguments.push_back(ToUtf8(split.get()[i]));
    }
    return arguments;
}

std::vector<std::string> CollectArguments() {
    return CollectArgumentsFrom(GetCommandLineW());
}

} // namespace platform_win
