#include "platform_win/process.h"

#include "platform_win/win.h"

namespace platform_win {

namespace {

// Windows PowerShell's fixed place under the system folder.
constexpr std::wstring_view kPowerShellBelowSystem = L"\\WindowsPowerShell\\v1.0\\powershell.exe";

bool NeedsQuotes(std::wstring_view argument) {
    return argument.empty() || argument.find_first_of(L" \t\n\v\"") != std::wstring_view::npos;
}

bool Start(const wchar_t* applicationName, std::wstring commandLine, DWORD flags) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    // CreateProcessW may write into the command line, so it gets its own buffer.
    if (!CreateProcessW(applicationName, commandLine.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr,
                        &startup, &info)) {
        return false;
    }
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return true;
}

} // namespace

std::wstring PowerShellPath() {
    wchar_t system[MAX_PATH];
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring folder = length > 0 && length < MAX_PATH ? std::wstring(system, length)
                                                                : std::wstring(L"C:\\Windows\\System32");
    return folder + std::wstring(kPowerShellBelowSystem);
}

ProcessCommand PowerShellReadyCommand() {
    return {PowerShellPath(), {L"-Command", L"echo ready"}};
}

ProcessCommand PowerShellAsteriskCommand() {
    return {PowerShellPath(), {L"-Command", L"[System.Media.SystemSounds]::Asterisk.Play()"}};
}

ProcessCommand TrayNotificationCommand(std::wstring_view scriptPath) {
    return {PowerShellPath(),
            {L"-WindowStyle", L"Hidden", L"-ExecutionPolicy", L"Bypass", L"-NonInteractive", L"-NoProfile",
             L"-File", std::wstring(scriptPath), L"-title", L"VRNT Wallet", L"-message",
             L"Приложение свёрнуто в трей"}};
}

std::wstring QuoteArgument(std::wstring_view argument) {
    if (!NeedsQuotes(argument)) {
        return std::wstring(argument);
    }
    // Backslashes are literal except in front of a quote, where each one needs a partner; the
    // closing quote counts as such a place.
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            quoted.append(backslashes * 2 + 1, L'\\');
        } else {
            quoted.append(backslashes, L'\\');
        }
        backslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(backslashes * 2, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

std::wstring BuildCommandLine(const ProcessCommand& command) {
    // The program name follows simpler rules than the arguments: quotes delimit it and nothing
    // inside escapes, which is fine because a path cannot contain a quote.
    std::wstring line = command.program.find_first_of(L" \t") == std::wstring::npos
                            ? command.program
                            : L"\"" + command.program + L"\"";
    for (const auto& argument : command.arguments) {
        line.push_back(L' ');
        line += QuoteArgument(argument);
    }
    return line;
}

bool StartDetached(const ProcessCommand& command) {
    // The program as the application name: without it CreateProcessW would look for a bare name in
    // the program's own folder and the current folder before System32.
    return Start(command.program.c_str(), BuildCommandLine(command), CREATE_NO_WINDOW);
}

bool StartInstaller(const std::wstring& installerPath) {
    return Start(installerPath.c_str(), BuildCommandLine({installerPath, {}}), DETACHED_PROCESS);
}

} // namespace platform_win
