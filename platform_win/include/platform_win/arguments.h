#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform_win {

// UTF-16 → UTF-8. A null pointer, an empty text and a text that is not valid UTF-16 (a lone
// surrogate) all give the empty text.
std::string ToUtf8(const wchar_t* argument);
std::string ToUtf8(std::wstring_view text);

// UTF-8 → UTF-16; absent when the bytes are not valid UTF-8.
std::optional<std::wstring> ToWide(std::string_view utf8);

// The arguments after the program path, in order, as UTF-8. An argument that cannot be
// converted stays in its place as the empty text; a command line that cannot be split gives
// no arguments.
std::vector<std::string> CollectArguments();
std::vector<std::string> CollectArgumentsFrom(const wchar_t* commandLine);

} // namespace platform_win
