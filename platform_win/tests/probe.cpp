// The child program of the wine tests.
//   (no mode)            writes the arguments it received to the file named by PW_PROBE_RECORD
//   console-outer KIND   runs "console-inner" without a console of its own; KIND: none (plain),
//                        debug (under this process as debugger), parent-console (this process
//                        allocates a console first), parent-console-file (as parent-console, with
//                        the inner's stdout and stderr handed a file); exits with the inner exit
//                        code + 4 when the file holds the inner's line
//   console-inner        runs AttachOrCreateConsole; exit code = 10 × outcome + 2 when a line
//                        written to stdout shows on the console + 1 when the engine streams were
//                        re-synchronised

#include "platform_win/arguments.h"
#include "platform_win/startup.h"
#include "support.h"

#include <cstdio>
#include <string>

namespace {

DWORD RunUnderDebugger(std::wstring commandLine) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE,
                        DEBUG_ONLY_THIS_PROCESS | DETACHED_PROCESS, nullptr, nullptr, &startup, &info)) {
        return 90;
    }
    DWORD exitCode = 91;
    for (bool running = true; running;) {
        DEBUG_EVENT event{};
        if (!WaitForDebugEvent(&event, 30000)) {
            TerminateProcess(info.hProcess, 92);
            exitCode = 92;
            break;
        }
        DWORD status = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT:
            if (event.u.CreateProcessInfo.hFile != nullptr) {
                CloseHandle(event.u.CreateProcessInfo.hFile);
            }
            break;
        case LOAD_DLL_DEBUG_EVENT:
            if (event.u.LoadDll.hFile != nullptr) {
                CloseHandle(event.u.LoadDll.hFile);
            }
            break;
        case EXCEPTION_DEBUG_EVENT:
            if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT) {
                status = DBG_EXCEPTION_NOT_HANDLED;
            }
            break;
        case EXIT_PROCESS_DEBUG_EVENT:
            exitCode = event.u.ExitProcess.dwExitCode;
            running = false;
            break;
        default:
            break;
        }
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
    }
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return exitCode;
}

constexpr char kConsoleLine[] = "console line";

// The inner probe on this process's console, its standard output and error handed a file.
int RunWithOutputInFile(std::wstring commandLine) {
    const std::wstring path = support::TemporaryPath(L"console_output.txt");
    SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 95;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = file;
    startup.hStdError = file;
    PROCESS_INFORMATION info{};
    const BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS,
                                        nullptr, nullptr, &startup, &info);
    CloseHandle(file);
    if (!started) {
        return 96;
    }
    DWORD exitCode = 97;
    if (WaitForSingleObject(info.hProcess, 30000) == WAIT_OBJECT_0) {
        GetExitCodeProcess(info.hProcess, &exitCode);
    } else {
        TerminateProcess(info.hProcess, 97);
    }
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    const auto written = support::ReadWholeFile(path);
    DeleteFileW(path.c_str());
    const bool lineInFile = written && written->find(kConsoleLine) != std::string::npos;
    return static_cast<int>(exitCode) + (lineInFile ? 4 : 0);
}

int ConsoleOuter(const std::string& kind) {
    const std::wstring inner = L"\"" + support::ProbePath() + L"\" console-inner";
    if (kind == "debug") {
        return static_cast<int>(RunUnderDebugger(inner));
    }
    if ((kind == "parent-console" || kind == "parent-console-file") && !AllocConsole()) {
        return 93;
    }
    if (kind == "parent-console-file") {
        return RunWithOutputInFile(inner);
    }
    // DETACHED_PROCESS: a console program started without it would get a console of its own.
    return static_cast<int>(support::RunAndWait(inner, DETACHED_PROCESS).value_or(94));
}

int ConsoleInner() {
    bool resynced = false;
    const auto outcome = platform_win::AttachOrCreateConsole([&resynced] { resynced = true; });
    bool wrote = false;
    if (outcome != platform_win::ConsoleAttachment::None) {
        std::fputs(kConsoleLine, stdout);
        std::fflush(stdout);
        // Read the line back from the console's screen: only that proves it arrived.
        const HANDLE screen =
            CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, 0, nullptr);
        char shown[sizeof(kConsoleLine)] = {};
        DWORD read = 0;
        wrote = screen != INVALID_HANDLE_VALUE &&
                ReadConsoleOutputCharacterA(screen, shown, sizeof(kConsoleLine) - 1, COORD{0, 0}, &read) &&
                std::string(shown, read) == kConsoleLine;
        if (screen != INVALID_HANDLE_VALUE) {
            CloseHandle(screen);
        }
    }
    return static_cast<int>(outcome) * 10 + (wrote ? 2 : 0) + (resynced ? 1 : 0);
}

} // namespace

int main() {
    const auto arguments = platform_win::CollectArguments();
    if (!arguments.empty() && arguments[0] == "console-outer" && arguments.size() == 2) {
        return ConsoleOuter(arguments[1]);
    }
    if (!arguments.empty() && arguments[0] == "console-inner") {
        return ConsoleInner();
    }
    wchar_t record[MAX_PATH * 4];
    const DWORD length =
        GetEnvironmentVariableW(L"PW_PROBE_RECORD", record, static_cast<DWORD>(std::size(record)));
    if (length == 0 || length >= std::size(record)) {
        return 2;
    }
    // Written under another name and renamed, so that a waiting test never reads half a record.
    const std::wstring target(record, length);
    const std::wstring partial = target + L".part";
    if (!support::WriteWholeFile(partial, support::EncodeArguments(arguments)) ||
        !MoveFileExW(partial.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        return 3;
    }
    return 0;
}
