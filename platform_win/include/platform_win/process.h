#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform_win {

// A program and its arguments, kept apart until the moment of the start so that quoting happens
// in exactly one place.
struct ProcessCommand {
    std::wstring program;
    std::vector<std::wstring> arguments;

    bool operator==(const ProcessCommand&) const = default;
};

// Windows PowerShell by its full path under the system folder
// (%SystemRoot%\System32\WindowsPowerShell\v1.0\powershell.exe): never found by a search, which
// would try the program's folder and the current folder first.
std::wstring PowerShellPath();

// powershell -Command "echo ready", started once at start-up; its output and exit are ignored.
ProcessCommand PowerShellReadyCommand();

// powershell -Command "[System.Media.SystemSounds]::Asterisk.Play()": the system's asterisk sound
// when the window goes to the notification area.
ProcessCommand PowerShellAsteriskCommand();

// The notification script started on scriptPath with the fixed title and message.
ProcessCommand TrayNotificationCommand(std::wstring_view scriptPath);

// One argument quoted so that CommandLineToArgvW (and the C runtime) read it back unchanged.
std::wstring QuoteArgument(std::wstring_view argument);

// The full command line: the program (quoted when it contains white space) and every argument.
std::wstring BuildCommandLine(const ProcessCommand& command);

// Starts the command without a console window and without handing over any handle; the
// process is not waited for. The program is a full path, started as it is (no search). False when
// CreateProcessW fails.
bool StartDetached(const ProcessCommand& command);

// Starts the downloaded installer as a process of its own, without arguments and not waited
// for. The path is given to CreateProcessW as the application name, so no search path is
// consulted. False when CreateProcessW fails.
bool StartInstaller(const std::wstring& installerPath);

} // namespace platform_win
