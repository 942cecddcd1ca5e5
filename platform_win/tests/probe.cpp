// The child program of the wine tests.
//   (no mode)            writes the arguments it received to the file named by PW_PROBE_RECORD
//   console-outer KIND   runs "console-inner" without a console of its own; KIND: none (plain),
//                        debug (under this process as debugger), parent-console (this process
//                        allocates a console first); exits with the inner exit code
//   console-inner        runs AttachOrCreateConsole; exit code = 10 × outcome + 2 when a line
//                        written to stdout shows on an allocated console + 1 when the engine
//                        streams were re-synchronised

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

int ConsoleOuter(const std::string& kind) {
    const std::wstring inner = L"\"" + support::ProbePath() + L"\" console-inner";
    if (kind == "debug") {
        return static_cast<int>(RunUnderDebugger(inner));
    }
    if (kind == "parent-console" && !AllocConsole()) {
        return 93;
    }
    // DETACHED_PROCESS: a console program started without it would get a console of its own.
    return static_cast<int>(support::RunAndWait(inner, DETACHED_PROCESS).value_or(94));
}

int ConsoleInner() {
    bool resynced = false;
    const auto outcome = platform_win::AttachOrCreateConsole([&resynced] { resynced = true; });
    bool wrote = false;
    if (outcome == platform_win::ConsoleAttachment::Allocated) {
        // Read the line back from the console's screen: only that proves it arrived.
        const char line[] = "console line";
        std::fputs(line, stdout);
        std::fflush(stdout);
        char shown[sizeof(line)] = {};
        DWORD read = 0;
        wrote = ReadConsoleOutputCharacterA(GetStdHandle(STD_OUTPUT_HANDLE), shown, sizeof(line) - 1,
                                            COORD{0, 0}, &read) &&
                std::string(shown, read) == line;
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
