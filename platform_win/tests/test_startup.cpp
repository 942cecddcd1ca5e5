#include "check.h"
#include "platform_win/startup.h"
#include "platform_win/theme.h"
#include "support.h"

#include <objbase.h>

using platform_win::ConsoleAttachment;

namespace {

// The probe's console exit code, 10 × outcome + 4 × line in the handed file + 2 × line on the
// console + resynced (see probe.cpp).
struct ConsoleReport {
    ConsoleAttachment outcome;
    bool resynced;
    bool onConsole;
    bool inFile;
};

std::optional<ConsoleReport> Decode(std::optional<DWORD> code) {
    if (!code || *code >= 30 || *code % 10 > 7) {
        return std::nullopt;
    }
    const DWORD flags = *code % 10;
    return ConsoleReport{static_cast<ConsoleAttachment>(*code / 10), (flags & 1) != 0, (flags & 2) != 0,
                         (flags & 4) != 0};
}

std::optional<DWORD> RunConsoleScenario(const wchar_t* kind) {
    // The outer probe must start without a console, whatever this test process has.
    return support::RunAndWait(L"\"" + support::ProbePath() + L"\" console-outer " + kind, DETACHED_PROCESS);
}

// Sets "AppsUseLightTheme" for the current user (in the test's own wine prefix).
enum class Stored { Missing, Dword, Text };
void StoreThemeValue(Stored kind, DWORD value = 0) {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, platform_win::kPersonalizeKey, platform_win::kAppsUseLightTheme);
    if (kind == Stored::Dword) {
        RegSetKeyValueW(HKEY_CURRENT_USER, platform_win::kPersonalizeKey, platform_win::kAppsUseLightTheme,
                        REG_DWORD, &value, sizeof(value));
    } else if (kind == Stored::Text) {
        const wchar_t text[] = L"0";
        RegSetKeyValueW(HKEY_CURRENT_USER, platform_win::kPersonalizeKey, platform_win::kAppsUseLightTheme,
                        REG_SZ, text, sizeof(text));
    }
}

} // namespace

TEST_CASE("COM is a single-threaded apartment for the thread and is balanced") {
    {
        platform_win::ComApartment com;
        CHECK_EQ(com.InitializeResult(), S_OK);
        // The thread's apartment is taken: asking for the multithreaded one is refused.
        CHECK_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
        {
            platform_win::ComApartment nested;
            CHECK_EQ(nested.InitializeResult(), S_FALSE);
        }
        CHECK_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
        com.Uninitialize();
        com.Uninitialize(); // a second call must not unbalance COM
    }
    // Fully uninitialised: the thread may now choose another apartment.
    const HRESULT again = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    CHECK_EQ(again, S_OK);
    if (SUCCEEDED(again)) {
        CoUninitialize();
    }
}

TEST_CASE("a thread already in another apartment keeps it and is not uninitialised") {
    REQUIRE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    {
        platform_win::ComApartment com;
        CHECK_EQ(com.InitializeResult(), RPC_E_CHANGED_MODE);
    }
    // Still initialised once (ours): a new multithreaded request only counts up.
    CHECK_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
    CoUninitialize();
    CoUninitialize();
}

TEST_CASE("console: attached to the parent's, allocated only under a debugger, else none") {
    const struct {
        const wchar_t* scenario;
        ConsoleAttachment outcome;
        bool reopened; // the C streams belong on the console (wine leaves them, see below)
        bool inFile;   // the line reached the file the parent handed over
    } rows[] = {
        {L"parent-console", ConsoleAttachment::Attached, true, false},
        // A pipe or a file given by the parent stays: the console does not take the output.
        {L"parent-console-file", ConsoleAttachment::Attached, false, true},
        {L"none", ConsoleAttachment::None, false, false},
        {L"debug", ConsoleAttachment::Allocated, true, false},
    };
    for (const auto& row : rows) {
        const auto code = RunConsoleScenario(row.scenario);
        const auto report = Decode(code);
        std::printf("     %-20s exit code %s\n", platform_win::ToUtf8(row.scenario).c_str(),
                    code ? std::to_string(*code).c_str() : "none");
        REQUIRE(report.has_value());
        CHECK_EQ(report->outcome, row.outcome);
        // wine's freopen refuses CONOUT$ for a stream that never had a descriptor, so there the
        // streams of a program started without them stay where they were; on Windows they move.
        if (row.outcome == ConsoleAttachment::Allocated) {
            // A new console always gets the streams, by descriptor where reopening fails.
            CHECK(report->resynced);
        }
        if (row.reopened) {
            std::printf("     streams reopened on the console: %s; a line on stdout shows there: %s\n",
                        report->resynced ? "yes" : "no", report->onConsole ? "yes" : "no");
        } else {
            CHECK_EQ(report->resynced, false);
            CHECK_EQ(report->onConsole, false);
        }
        CHECK_EQ(report->inFile, row.inFile);
    }
}

TEST_CASE("title bar theme follows AppsUseLightTheme: 0 dark, other DWORDs light, else unchanged") {
    const struct {
        Stored kind;
        DWORD value;
        std::optional<bool> dark;
    } rows[] = {
        {Stored::Missing, 0, std::nullopt}, {Stored::Dword, 0, true},        {Stored::Dword, 1, false},
        {Stored::Dword, 2, false},          {Stored::Text, 0, std::nullopt},
    };
    const HWND window = CreateWindowExW(0, L"STATIC", L"theme", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                        nullptr, GetModuleHandleW(nullptr), nullptr);
    REQUIRE(window != nullptr);
    DWORD original = 0;
    DWORD size = sizeof(original);
    const bool hadValue =
        RegGetValueW(HKEY_CURRENT_USER, platform_win::kPersonalizeKey, platform_win::kAppsUseLightTheme,
                     RRF_RT_REG_DWORD, nullptr, &original, &size) == ERROR_SUCCESS;
    for (const auto& row : rows) {
        StoreThemeValue(row.kind, row.value);
        CHECK_EQ(platform_win::TitleBarDarkMode(), row.dark);
        const auto update = platform_win::UpdateTitleBarTheme(window);
        CHECK_EQ(update.applied, row.dark.has_value());
        if (update.applied) {
            CHECK_EQ(update.dark, static_cast<BOOL>(*row.dark));
            std::printf("     DwmSetWindowAttribute(20, %d) answered 0x%08lX\n",
                        static_cast<int>(update.dark), static_cast<unsigned long>(update.result));
        }
    }
    StoreThemeValue(hadValue ? Stored::Dword : Stored::Missing, original);
    DestroyWindow(window);
}

int main() {
    return check::RunAllCases();
}
