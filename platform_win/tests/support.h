#pragma once

// Helpers shared by the wine tests: child processes, files and paths.

#include "platform_win/win.h"

#include <optional>
#include <string>
#include <vector>

namespace support {

// The directory of the running test program, with a trailing backslash.
std::wstring ProgramDirectory();
// The probe program that the tests start as a child.
std::wstring ProbePath();
// A fresh path in the temporary directory (nothing is created).
std::wstring TemporaryPath(const std::wstring& name);
// A Unix path as wine sees it.
std::wstring FromUnixPath(const std::string& path);

std::optional<std::string> ReadWholeFile(const std::wstring& path);
bool WriteWholeFile(const std::wstring& path, const std::string& bytes);
bool CopyWholeFile(const std::wstring& from, const std::wstring& to);

// Waits for a file that another process writes in one go; absent after the time-out.
std::optional<std::string> WaitForFile(const std::wstring& path, DWORD timeoutMs = 20000);

// Starts the command line and waits for its end; absent when it cannot start or times out.
std::optional<DWORD> RunAndWait(std::wstring commandLine, DWORD creationFlags = 0, DWORD timeoutMs = 30000);

// The probe's record of the arguments it received (see probe.cpp).
std::string EncodeArguments(const std::vector<std::string>& arguments);
std::optional<std::vector<std::string>> DecodeArguments(const std::string& record);

} // namespace support
