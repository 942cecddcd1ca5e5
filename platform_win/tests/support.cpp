/*
 * Wraps Win32 and C file calls so that tests can start a child, wait for it and compare what it
 * left on disk. Most failures come back as an absent value or false, leaving the caller to decide
 * how to report them. EncodeArguments and DecodeArguments are the two ends of one record format
 * and must change together.
 */
#include "support.h"

#include <cstdio>

namespace support {

std::wstring ProgramDirectory() {
    wchar_t path[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    std::wstring text(path, length);
    // Adding 1 keeps the separator. With no separator found, npos + 1 wraps to 0 and the result is
    // empty.
    return text.substr(0, text.find_last_of(L"\\/") + 1);
}

std::wstring ProbePath() {
    return ProgramDirectory() + L"pw_probe.exe";
}

// The process id separates test programs running at the same time, and the counter separates calls
// within one. GetTempPathW already ends its result with a backslash.
std::wstring TemporaryPath(const std::wstring& name) {
    static unsigned counter = 0;
    wchar_t directory[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, directory);
    return std::wstring(directory) + L"pw_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
           std::to_wstring(++counter) + L"_" + name;
}

std::wstring FromUnixPath(const std::string& path) {
    std::wstring wide = L"Z:";
    for (const char c : path) {
        // The cast through unsigned char prevents sign extension: byte 0xD0 becomes 0x00D0, not
        // 0xFFD0.
        wide.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c)));
    }
    return wide;
}

std::optional<std::string> ReadWholeFile(const std::wstring& path) {
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (file == nullptr) {
        return std::nullopt;
    }
    std::string bytes;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
        bytes.append(buffer, got);
    }
    std::fclose(file);
    return bytes;
}

bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing comes first in the condition, so the file is closed even after a short write, and a
    // failed final flush counts as failure.
    return std::fclose(file) == 0 && written;
}

// FALSE lets the copy replace an existing target.
bool CopyWholeFile(const std::wstring& from, const std::wstring& to) {
    return CopyFileW(from.c_str(), to.c_str(), FALSE) != 0;
}

// Polls every 50 ms and returns whatever the first successful open yields, so the writer must make
// the file appear complete, for instance by renaming it into place. A time-out of 0 returns absent
// without looking.
std::optional<std::string> WaitForFile(const std::wstring& path, DWORD timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (GetTickCount64() < deadline) {
        if (auto bytes = ReadWholeFile(path)) {
            return bytes;
        }
        Sleep(50);
    }
    return std::nullopt;
}

// The command line is taken by value because CreateProcessW may write into the buffer it is given.
std::optional<DWORD> RunAndWait(std::wstring commandLine, DWORD creationFlags, DWORD timeoutMs) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, creationFlags, nullptr, nullptr,
                        &startup, &info)) {
        return std::nullopt;
    }
    CloseHandle(info.hThread);
    std::optional<DWORD> exitCode;
    if (WaitForSingleObject(info.hProcess, timeoutMs) == WAIT_OBJECT_0) {
        DWORD code = 0;
        GetExitCodeProcess(info.hProcess, &code);
        exitCode = code;
    } else {
        // The child is ended with code 99, but the caller sees an absent value, not 99.
        TerminateProcess(info.hProcess, 99);
    }
    CloseHandle(info.hProcess);
    return exitCode;
}

// Each length counts bytes, so an argument may itself contain ':' or ';'. The list {"a;b", ""}
// becomes "3:a;b;0:;", and an empty list becomes an empty record.
std::string EncodeArguments(const std::vector<std::string>& arguments) {
    std::string record;
    for (const auto& argument : arguments) {
        record += std::to_string(argument.size()) + ":" + argument + ";";
    }
    return record;
}

std::optional<std::vector<std::string>> DecodeArguments(const std::string& record) {
    std::vector<std::string> arguments;
    size_t at = 0;
    while (at < record.size()) {
        const size_t colon = record.find(':', at);
        if (colon == std::string::npos) {
            return std::nullopt;
        }
        const size_t length = std::stoul(record.substr(at, colon - at));
        // This index must hold the closing ';'. For "3:a;b;0:;" the first colon is at 1 and the
        // length is 3, so ';' is expected at 5 and the next entry starts at 6.
        if (colon + 1 + length >= record.size() || record[colon + 1 + length] != ';') {
            return std::nullopt;
        }
        arguments.push_back(record.substr(colon + 1, length));
        at = colon + 2 + length;
    }
    return arguments;
}

} // namespace support
