/*
 * Checks text conversion and command-line splitting directly with tables, then end to end by
 * starting the probe program and reading the record it writes. The path to that record travels in
 * the PW_PROBE_RECORD environment variable, which the child inherits. The same program has a
 * second mode, chosen by its first argument, that checks its own command line instead of running
 * the registered cases.
 */
#include "check.h"
#include "platform_win/arguments.h"
#include "platform_win/process.h"
#include "support.h"

using platform_win::CollectArgumentsFrom;
using platform_win::ToUtf8;

TEST_CASE("ToUtf8 converts valid UTF-16 and gives the empty text for anything else") {
    // Unpaired surrogates cannot be written as universal character names, so these texts are
    // spelled out as code units with their own terminating 0. The last one holds a low surrogate
    // before a high one.
    const wchar_t loneHigh[] = {L'a', 0xD800, L'b', 0};
    const wchar_t loneLow[] = {0xDC00, 0};
    const wchar_t swapped[] = {0xDE00, 0xD83D, 0};
    const struct {
        const wchar_t* input;
        const char* expected;
    } rows[] = {
        {nullptr, ""},
        {L"", ""},
        {L"plain", "plain"},
        {L"Привет, мир", "Привет, мир"},
        {L"ёЁ—«»", "ёЁ—«»"},
        {L"\U0001F6AA exit", "🚪 exit"}, // a surrogate pair
        {L"with space", "with space"},
        {loneHigh, ""},
        {loneLow, ""},
        {swapped, ""},
    };
    for (const auto& row : rows) {
        CHECK_EQ(ToUtf8(row.input), std::string(row.expected));
    }
}

// The empty text must give a present, empty result, distinct from the absent one for broken input.
// 0xD0 opens a two-byte sequence that never continues, and 0xFF does not occur in UTF-8 at all.
TEST_CASE("ToWide reads UTF-8 back and refuses broken bytes") {
    CHECK_EQ(platform_win::ToWide("Приложение свёрнуто в трей"),
             std::optional<std::wstring>(L"Приложение свёрнуто в трей"));
    CHECK_EQ(platform_win::ToWide(""), std::optional<std::wstring>(L""));
    CHECK_EQ(platform_win::ToWide("\xD0"), std::optional<std::wstring>());
    CHECK_EQ(platform_win::ToWide("a\xFF"), std::optional<std::wstring>());
}

TEST_CASE("CollectArgumentsFrom drops the program path and keeps the order") {
    // The leading 'p' stands in the program's place and is dropped, so three arguments remain, the
    // middle one a lone surrogate.
    const wchar_t badLine[] = {L'p', L' ', L'a', L' ', 0xD800, L' ', L'c', 0};
    const struct {
        const wchar_t* commandLine;
        std::vector<std::string> expected;
    } rows[] = {
        {L"wallet.exe", {}},
        {L"wallet.exe a b", {"a", "b"}},
        {L"\"C:\\Program Files\\VRNT\\wallet.exe\" b a", {"b", "a"}},
        {L"wallet.exe \"with space\" Привет", {"with space", "Привет"}},
        {L"wallet.exe \"say \\\"hi\\\"\"", {"say \"hi\""}},
        {L"wallet.exe C:\\dir\\ \"C:\\dir two\\\\\"", {"C:\\dir\\", "C:\\dir two\\"}},
        {L"wallet.exe \"\" x", {"", "x"}},
        {L"wallet.exe   spaced\t\ttabs  ", {"spaced", "tabs"}},
        // An argument that is not valid UTF-16 becomes empty but keeps its place.
        {badLine, {"a", "", "c"}},
    };
    for (const auto& row : rows) {
        CHECK_EQ(CollectArgumentsFrom(row.commandLine), row.expected);
    }
}

TEST_CASE("a started process receives its arguments through GetCommandLineW") {
    const std::wstring record = support::TemporaryPath(L"args.txt");
    SetEnvironmentVariableW(L"PW_PROBE_RECORD", record.c_str());
    const wchar_t loneHigh[] = {L'x', 0xD800, 0};
    // The list mixes what quoting can easily lose: a space, an embedded quote, an empty argument
    // and a trailing backslash. The lone surrogate should arrive empty too, so the expected list
    // has two empty entries in a row.
    const platform_win::ProcessCommand command{
        support::ProbePath(), {L"Привет мир", L"a\"b", L"", loneHigh, L"C:\\trailing\\", L"last"}};
    const auto exitCode = support::RunAndWait(platform_win::BuildCommandLine(command));
    // Cleared before the first REQUIRE, which may throw, so that later children do not inherit the
    // variable.
    SetEnvironmentVariableW(L"PW_PROBE_RECORD", nullptr);
    REQUIRE(exitCode.has_value());
    CHECK_EQ(*exitCode, 0UL);
    const auto bytes = support::ReadWholeFile(record);
    REQUIRE(bytes.has_value());
    CHECK_EQ(support::DecodeArguments(*bytes), std::optional<std::vector<std::string>>(
                                                   {"Привет мир", "a\"b", "", "", "C:\\trailing\\", "last"}));
    DeleteFileW(record.c_str());
}

TEST_CASE("a process started without arguments receives an empty list") {
    const std::wstring record = support::TemporaryPath(L"noargs.txt");
    SetEnvironmentVariableW(L"PW_PROBE_RECORD", record.c_str());
    const auto exitCode = support::RunAndWait(L"\"" + support::ProbePath() + L"\"");
    SetEnvironmentVariableW(L"PW_PROBE_RECORD", nullptr);
    REQUIRE(exitCode.has_value());
    // An empty list encodes to zero bytes. Comparing with a present, empty text also shows that
    // the child wrote its file, since a missing one would read as absent.
    CHECK_EQ(support::ReadWholeFile(record), std::optional<std::string>(""));
    DeleteFileW(record.c_str());
}

int main() {
    const auto arguments = platform_win::CollectArguments();
    if (!arguments.empty() && arguments[0] == "--from-shell") {
        // The list the test registration passes from the Unix side through wine.
        static const std::vector<std::string> fromShell = {"--from-shell", "Привет мир",    "two  spaces",
                                                           "say \"hi\"",   "C:\\dir\\file", "ёЁ"};
        // The static registrars have already filled the list by now, so it is emptied to leave the
        // shell case alone in this run. The lambda refers to the local arguments, which stay alive
        // because RunAllCases is called before main returns.
        check::Registry().clear();
        check::Registry().push_back(
            {"arguments from the shell arrive unchanged", [&] { CHECK_EQ(arguments, fromShell); }});
    }
    return check::RunAllCases();
}
