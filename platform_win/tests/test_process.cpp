/*
 * Checks how command lines are built, quoted and launched, partly by comparing text and partly by
 * starting a probe program that records the arguments it received. The comparing cases flatten a
 * ProcessCommand into one list and hold it against fixed expectations or against what
 * CommandLineToArgvW reads back. The launching cases name the probe's record file in the
 * environment variable PW_PROBE_RECORD, which belongs to the whole test process, so it is set just
 * before a start and cleared right after. The last case looks in the repository's notification
 * script for the parameter names that the tray command passes.
 */
#include "check.h"
#include "platform_win/process.h"
#include "support.h"

#include <shellapi.h>

#include <algorithm>
#include <cctype>

using platform_win::BuildCommandLine;
using platform_win::ProcessCommand;

namespace {

// What CommandLineToArgvW makes of a command line: the program and its arguments.
std::vector<std::wstring> Split(const std::wstring& commandLine) {
    int count = 0;
    // The array and its strings are one block that the caller frees with LocalFree. On failure the
    // pointer is null: the loop is skipped, LocalFree accepts null, and the empty list cannot
    // equal a flattened command, which holds at least the program.
    wchar_t** split = CommandLineToArgvW(commandLine.c_str(), &count);
    std::vector<std::wstring> parts;
    for (int i = 0; split != nullptr && i < count; ++i) {
        parts.emplace_back(split[i]);
    }
    LocalFree(split);
    return parts;
}

// The program comes first, where CommandLineToArgvW puts it too, so the result compares directly
// with that of Split. A command without arguments gives a list of one.
std::vector<std::wstring> Flatten(const ProcessCommand& command) {
    std::vector<std::wstring> parts{command.program};
    parts.insert(parts.end(), command.arguments.begin(), command.arguments.end());
    return parts;
}

std::vector<std::string> Utf8(const std::vector<std::wstring>& texts) {
    std::vector<std::string> converted;
    for (const auto& text : texts) {
        converted.push_back(platform_win::ToUtf8(text));
    }
    return converted;
}

// Runs the probe in place of the command's program and returns the arguments it received.
std::optional<std::vector<std::string>> ArgumentsSeenBy(ProcessCommand command, bool asInstaller) {
    const std::wstring record = support::TemporaryPath(L"record.txt");
    // A child process inherits a copy of the environment as it is created, so the variable must be
    // set before the start and can be cleared afterwards without the probe losing it.
    SetEnvironmentVariableW(L"PW_PROBE_RECORD", record.c_str());
    // StartInstaller takes only a path, so with asInstaller the command's arguments are not used.
    const bool started =
        asInstaller ? platform_win::StartInstaller(command.program) : platform_win::StartDetached(command);
    SetEnvironmentVariableW(L"PW_PROBE_RECORD", nullptr);
    if (!CHECK(started)) {
        return std::nullopt;
    }
    const auto bytes = support::WaitForFile(record);
    DeleteFileW(record.c_str());
    // No value means that no readable record came; an empty list means that the probe ran and
    // received no arguments. The callers rely on this difference.
    return bytes ? support::DecodeArguments(*bytes) : std::nullopt;
}

std::string Lower(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // UTF-8 bytes above 127 would be in a signed char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The names declared in the script's top-level param( ... ) block, lower-cased.
std::vector<std::string> DeclaredParameters(const std::string& script) {
    // PowerShell ignores case in parameter names, so the search works on a lower-cased copy and
    // callers must ask for lower-case names.
    const std::string text = Lower(script);
    size_t at = 0;
    while ((at = text.find("param", at)) != std::string::npos) {
        // The 5 is the length of "param". Only white space may stand before the parenthesis, so in
        // "[parameter(" the next character is "e" and the search moves on.
        size_t open = text.find_first_not_of(" \t\r\n", at + 5);
        if (open != std::string::npos && text[open] == '(') {
            std::vector<std::string> names;
            int depth = 0;
            // The depth tells the block's own closing parenthesis from inner ones: in
            // "param([parameter(mandatory)]$title)" it goes 1, 2, 1, then "title" is taken, and
            // the last parenthesis brings it to 0 and ends the loop.
            for (size_t i = open; i < text.size(); ++i) {
                if (text[i] == '(') {
                    ++depth;
                } else if (text[i] == ')' && --depth == 0) {
                    break;
                } else if (text[i] == '$') {
                    size_t end = i + 1;
                    while (end < text.size() &&
                           (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) {
                        ++end;
                    }
                    // For "$title" end stops at i + 6, so the 5 characters after the dollar sign
                    // are kept.
                    names.push_back(text.substr(i + 1, end - i - 1));
                }
            }
            return names;
        }
        at += 5;
    }
    return {};
}

} // namespace

TEST_CASE("the PowerShell commands are exactly the fixed argument lists") {
    const std::wstring powershell = platform_win::PowerShellPath();
    CHECK_EQ(Flatten(platform_win::PowerShellReadyCommand()),
             std::vector<std::wstring>({powershell, L"-Command", L"echo ready"}));
    CHECK_EQ(Flatten(platform_win::PowerShellAsteriskCommand()),
             std::vector<std::wstring>(
                 {powershell, L"-Command", L"[System.Media.SystemSounds]::Asterisk.Play()"}));
    // The path has a space and Cyrillic letters, yet is expected as one element without quotes:
    // quoting belongs to BuildCommandLine, not to the argument list.
    const std::wstring script = L"C:\\Users\\Иван Петров\\AppData\\Local\\Temp\\tray_notify.ps1";
    const auto tray = platform_win::TrayNotificationCommand(script);
    CHECK_EQ(tray.program, powershell);
    CHECK_EQ(tray.arguments,
             std::vector<std::wstring>({L"-WindowStyle", L"Hidden", L"-ExecutionPolicy", L"Bypass",
                                        L"-NonInteractive", L"-NoProfile", L"-File", script, L"-title",
                                        L"VRNT Wallet", L"-message", L"Приложение свёрнуто в трей"}));
}

TEST_CASE("PowerShell is the system folder's, never one found by a search") {
    wchar_t system[MAX_PATH];
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    REQUIRE(length > 0);
    CHECK_EQ(platform_win::PowerShellPath(),
             std::wstring(system, length) + L"\\WindowsPowerShell\\v1.0\\powershell.exe");

    // A powershell.exe planted in the current folder (the probe, which records its start) is not
    // the one that starts.
    wchar_t previous[MAX_PATH];
    REQUIRE(GetCurrentDirectoryW(MAX_PATH, previous) > 0);
    const std::wstring folder = support::TemporaryPath(L"planted");
    REQUIRE(CreateDirectoryW(folder.c_str(), nullptr));
    REQUIRE(support::CopyWholeFile(support::ProbePath(), folder + L"\\powershell.exe"));
    REQUIRE(SetCurrentDirectoryW(folder.c_str()));
    const std::wstring record = support::TemporaryPath(L"planted_record.txt");
    SetEnvironmentVariableW(L"PW_PROBE_RECORD", record.c_str());
    // The result is not looked at, since the case depends only on whether the probe in the planted
    // folder leaves a record.
    platform_win::StartDetached(platform_win::PowerShellReadyCommand());
    SetEnvironmentVariableW(L"PW_PROBE_RECORD", nullptr);
    // Restored before the clean-up, because Windows does not remove a folder that is a process's
    // current one.
    SetCurrentDirectoryW(previous);
    CHECK(!support::WaitForFile(record, 2000));
    DeleteFileW((folder + L"\\powershell.exe").c_str());
    RemoveDirectoryW(folder.c_str());
}

TEST_CASE("built command lines split back into the same program and arguments") {
    // The last row gathers the hard cases of the splitting rules. For example a\"b has to be
    // written as "a\\\"b", where three backslashes before a quote read back as one backslash and a
    // literal quote.
    const ProcessCommand rows[] = {
        platform_win::PowerShellReadyCommand(),
        platform_win::PowerShellAsteriskCommand(),
        platform_win::TrayNotificationCommand(L"C:\\Users\\Иван Петров\\Temp\\tray_notify.ps1"),
        {L"C:\\Program Files\\App\\setup.exe", {}},
        {L"prog",
         {L"", L"a b", L"\"", L"\\", L"\\\\", L"a\\\"b", L"C:\\dir\\", L"C:\\dir with space\\", L"tab\there",
          L"new\nline", L"\\\\server\\share", L"\"quoted\""}},
    };
    for (const auto& command : rows) {
        CHECK_EQ(Split(BuildCommandLine(command)), Flatten(command));
    }
}

// An empty argument needs quotes or it would vanish from the line. A backslash before the closing
// quote is doubled, as a single one would turn that quote into a literal character; without
// quotes, backslashes stay as they are.
TEST_CASE("arguments are quoted only when they need it") {
    const struct {
        const wchar_t* argument;
        const wchar_t* expected;
    } rows[] = {
        {L"-Command", L"-Command"},
        {L"C:\\dir\\file.ps1", L"C:\\dir\\file.ps1"},
        {L"", L"\"\""},
        {L"echo ready", L"\"echo ready\""},
        {L"a\"b", L"\"a\\\"b\""},
        {L"C:\\dir with space\\", L"\"C:\\dir with space\\\\\""},
    };
    for (const auto& row : rows) {
        CHECK_EQ(platform_win::QuoteArgument(row.argument), std::wstring(row.expected));
    }
}

TEST_CASE("StartDetached hands the notification arguments over unchanged") {
    auto command = platform_win::TrayNotificationCommand(L"C:\\Temp dir\\tray_notify.ps1");
    // Taken before the program is replaced by the probe; the arguments themselves stay those of
    // the real notification command.
    const auto expected = Utf8(command.arguments);
    command.program = support::ProbePath();
    CHECK_EQ(ArgumentsSeenBy(command, false), std::optional(expected));
}

TEST_CASE("StartInstaller starts the file without arguments, even from a path with spaces") {
    const std::wstring directory = support::TemporaryPath(L"update dir");
    REQUIRE(CreateDirectoryW(directory.c_str(), nullptr));
    const std::wstring installer = directory + L"\\vrnt_wallet_1.2.0_setup.exe";
    REQUIRE(support::CopyWholeFile(support::ProbePath(), installer));
    CHECK_EQ(ArgumentsSeenBy({installer, {}}, true), std::optional(std::vector<std::string>{}));
    // The started process may still hold its image for a moment.
    for (int i = 0; i < 100 && !DeleteFileW(installer.c_str()); ++i) {
        // With up to 100 tries 50 ms apart this waits about 5 seconds at most. The file has to go
        // first, since RemoveDirectoryW removes only empty folders.
        Sleep(50);
    }
    RemoveDirectoryW(directory.c_str());
}

TEST_CASE("starts that cannot happen report false") {
    const std::wstring missing = support::TemporaryPath(L"missing_setup.exe");
    CHECK(!platform_win::StartInstaller(missing));
    CHECK(!platform_win::StartDetached({missing, {L"-Command", L"echo ready"}}));
    const std::wstring notProgram = support::TemporaryPath(L"not_a_program.exe");
    // The file exists and is named like a program but holds a web page's text, so this start fails
    // on the content and not on the path.
    REQUIRE(support::WriteWholeFile(notProgram, "<html>502</html>"));
    CHECK(!platform_win::StartInstaller(notProgram));
    DeleteFileW(notProgram.c_str());
}

TEST_CASE("the notification script declares the parameters title and message") {
    const auto script =
        support::ReadWholeFile(support::FromUnixPath(VRNT_REPO_DIR "/assets/tray_notify.ps1"));
    REQUIRE(script.has_value());
    const auto names = DeclaredParameters(*script);
    // These are the names behind the -title and -message arguments of TrayNotificationCommand.
    CHECK(std::find(names.begin(), names.end(), "title") != names.end());
    CHECK(std::find(names.begin(), names.end(), "message") != names.end());
    if (names.empty()) {
        std::printf("     the script has no param( ... ) block (%zu bytes)\n", script->size());
    }
}

int main() {
    return check::RunAllCases();
}
