// The host program (host/main_win.cpp with its module loader) started the way a user starts it,
// from a folder of its own whose data\app.so is missing, not a library or not the wallet's module.
// Needs a display (Xvfb) for the message box. (Console events cannot be tested this way: wine
// delivers none to a GUI program that attached to its parent's console.)

#include "check.h"
#include "platform_win/startup.h"
#include "support.h"

#include <functional>

namespace {

constexpr DWORD kNotStarted = 0xFFFF'FFFF;

std::wstring ProgramIn(const std::wstring& directory) {
    return directory + L"\\vrnt_wallet.exe";
}

std::wstring ErrorPathIn(const std::wstring& directory) {
    return directory + L"\\stderr.txt";
}

// Starts the program of the folder with its standard output and error in the folder's
// stderr.txt, lets whileRunning act on it, and waits for its end: the exit code, or kNotStarted.
DWORD RunProgram(const std::wstring& directory,
                 const std::function<void(const PROCESS_INFORMATION&)>& whileRunning) {
    SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
    const HANDLE errors =
        CreateFileW(ErrorPathIn(directory).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (errors == INVALID_HANDLE_VALUE) {
        return kNotStarted;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = errors;
    startup.hStdError = errors;
    PROCESS_INFORMATION info{};
    std::wstring commandLine = L"\"" + ProgramIn(directory) + L"\"";
    const BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        directory.c_str(), &startup, &info);
    CloseHandle(errors);
    if (!started) {
        return kNotStarted;
    }
    if (whileRunning) {
        whileRunning(info);
    }
    DWORD exitCode = kNotStarted;
    if (WaitForSingleObject(info.hProcess, 30000) == WAIT_OBJECT_0) {
        GetExitCodeProcess(info.hProcess, &exitCode);
    } else {
        TerminateProcess(info.hProcess, kNotStarted);
    }
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return exitCode;
}

// A copy of the host program alone in a fresh folder, as an unpacked download without its data.
class HostFolder {
public:
    HostFolder()
        : directory_(support::TemporaryPath(L"host")) {
        CreateDirectoryW(directory_.c_str(), nullptr);
        copied_ = support::CopyWholeFile(support::ProgramDirectory() + L"pw_host.exe", Program());
    }
    ~HostFolder() {
        DeleteFileW(ModulePath().c_str());
        RemoveDirectoryW((directory_ + L"\\data").c_str());
        DeleteFileW(Program().c_str());
        DeleteFileW(ErrorPath().c_str());
        RemoveDirectoryW(directory_.c_str());
    }
    HostFolder(const HostFolder&) = delete;
    HostFolder& operator=(const HostFolder&) = delete;

    bool Copied() const { return copied_; }
    std::wstring Program() const { return ProgramIn(directory_); }
    std::wstring ModulePath() const { return directory_ + L"\\data\\app.so"; }
    std::wstring ErrorPath() const { return ErrorPathIn(directory_); }

    bool PutModule(const std::string& bytes) const {
        CreateDirectoryW((directory_ + L"\\data").c_str(), nullptr);
        return support::WriteWholeFile(ModulePath(), bytes);
    }
    bool PutModuleCopyOf(const std::wstring& library) const {
        CreateDirectoryW((directory_ + L"\\data").c_str(), nullptr);
        return support::CopyWholeFile(library, ModulePath());
    }

    // Starts the program with its standard output and error in ErrorPath (see RunProgram).
    DWORD Run(const std::function<void(const PROCESS_INFORMATION&)>& whileRunning = {}) const {
        return RunProgram(directory_, whileRunning);
    }

    std::string ErrorOutput() const { return support::ReadWholeFile(ErrorPath()).value_or(""); }

private:
    std::wstring directory_;
    bool copied_ = false;
};

class Environment {
public:
    Environment(const wchar_t* name, const wchar_t* value)
        : name_(name) {
        SetEnvironmentVariableW(name, value);
    }
    ~Environment() { SetEnvironmentVariableW(name_, nullptr); }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

private:
    const wchar_t* name_;
};

// The message box (dialog class #32770) of the process, once shown (its texts are then in
// place), or null after the time-out.
HWND WaitForMessageBox(DWORD processId, DWORD timeoutMs = 20000) {
    struct Search {
        DWORD processId;
        HWND found;
    } search{processId, nullptr};
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (search.found == nullptr && GetTickCount64() < deadline) {
        EnumWindows(
            [](HWND window, LPARAM context) -> BOOL {
                auto* wanted = reinterpret_cast<Search*>(context);
                DWORD owner = 0;
                GetWindowThreadProcessId(window, &owner);
                wchar_t className[16] = {};
                GetClassNameW(window, className, 16);
                if (owner == wanted->processId && std::wstring(className) == L"#32770" &&
                    IsWindowVisible(window)) {
                    wanted->found = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        if (search.found == nullptr) {
            Sleep(50);
        }
    }
    return search.found;
}

std::wstring WindowText(HWND window) {
    wchar_t text[1024] = {};
    GetWindowTextW(window, text, 1024);
    return text;
}

bool Contains(const std::string& text, const std::wstring& part) {
    return text.find(platform_win::ToUtf8(part)) != std::string::npos;
}

} // namespace

TEST_CASE("without a usable module the program says why on stderr in unattended runs and ends with 1") {
    const Environment unattended(platform_win::kNoMessageBoxVariable, L"1");
    const Environment instance(L"VRNT_INSTANCE_NAME", L"host-test-unattended");
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    enum class Layout { NoDataFolder, NotALibrary, ForeignLibrary };
    const struct {
        Layout layout;
        const wchar_t* headline;
        const wchar_t* detail; // besides the module's path
    } rows[] = {
        {Layout::NoDataFolder, L"Кошелёк не запущен: не найден модуль приложения.", L""},
        {Layout::NotALibrary, L"Кошелёк не запущен: модуль приложения не загружается.", L"Ошибка 193: "},
        {Layout::ForeignLibrary, L"Кошелёк не запущен: модуль приложения не подходит к этой программе.", L""},
    };
    for (const auto& row : rows) {
        const HostFolder folder;
        REQUIRE(folder.Copied());
        if (row.layout == Layout::NotALibrary) {
            REQUIRE(folder.PutModule("not a library\r\n"));
        } else if (row.layout == Layout::ForeignLibrary) {
            REQUIRE(folder.PutModuleCopyOf(std::wstring(system) + L"\\version.dll"));
        }
        CHECK_EQ(folder.Run(), DWORD{1});
        const std::string errors = folder.ErrorOutput();
        std::printf("%s", errors.c_str());
        CHECK(Contains(errors, row.headline));
        CHECK(Contains(errors, folder.ModulePath()));
        CHECK(Contains(errors, row.detail));
        CHECK(errors.find("%1") == std::string::npos); // the system's words name the file
        // The line for a log reader stays as well.
        CHECK(errors.find("vrnt_wallet: ") != std::string::npos);
    }
}

TEST_CASE("a missing module is shown in a message box that waits for the user; OK ends with 1") {
    const Environment instance(L"VRNT_INSTANCE_NAME", L"host-test-box");
    SetEnvironmentVariableW(platform_win::kNoMessageBoxVariable, nullptr);
    const HostFolder folder;
    REQUIRE(folder.Copied());
    std::wstring title;
    std::wstring text;
    bool waited = false;
    const DWORD exitCode = folder.Run([&](const PROCESS_INFORMATION& info) {
        const HWND box = WaitForMessageBox(info.dwProcessId);
        if (box == nullptr) {
            return;
        }
        title = WindowText(box);
        wchar_t shown[1024] = {};
        GetDlgItemTextW(box, 0xFFFF, shown, 1024); // the box's text control
        text = shown;
        waited = WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT;
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    CHECK_EQ(title, std::wstring(L"VRNT Wallet"));
    CHECK_EQ(text, L"Кошелёк не запущен: не найден модуль приложения.\n\n" + folder.ModulePath());
    CHECK(waited);
    CHECK_EQ(exitCode, DWORD{1});
}

int main() {
    return check::RunAllCases();
}
