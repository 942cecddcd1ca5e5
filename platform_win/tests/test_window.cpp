// Window rules with a plain child window standing in for the engine's view. Needs a display
// (Xvfb): the script runs the suite with DISPLAY set.

#include "check.h"
#include "platform_win/arguments.h"
#include "platform_win/engine_window.h"
#include "platform_win/startup.h"
#include "platform_win/theme.h"

#include <memory>
#include <thread>
#include <utility>

using platform_win::EngineHooks;
using platform_win::EngineProject;
using platform_win::EngineWindow;
using platform_win::ViewController;
using platform_win::Win32Window;

namespace {

constexpr UINT kEngineOwnedMessage = WM_APP + 7;
constexpr LRESULT kEngineAnswer = 4242;
// The module's "quit for real" request, as the console's handler posts it.
constexpr UINT kModuleQuitMessage = WM_APP + 8;

// What the fake engine saw, kept outside the controller so that it survives its destruction.
struct EngineLog {
    std::vector<std::string> calls;
    int fontReloads = 0;
    bool destroyed = false;
    bool viewAliveAtDestroy = false;
    HWND view = nullptr;
    HWND parent = nullptr;
    std::function<void()> nextFrame;
    EngineProject project;
    int width = 0;
    int height = 0;
    bool frameFromLoop = false;
    bool visibleAfterFrame = false;
    // Like the module: a close hides the window while preventClose is on; the quit request turns it
    // off and closes, unless the module is one that does not know the request.
    bool preventClose = false;
    bool knowsQuit = true;
    bool logCloses = false;
};

// The log of the engine whose frame is due from the message loop (one at a time).
EngineLog* loopFrameLog = nullptr;

// The frame the fake engine "draws": runs the one-shot callback.
void ProduceFrame(EngineLog& log) {
    if (auto callback = std::exchange(log.nextFrame, nullptr)) {
        callback();
    }
}

void CALLBACK FrameFromLoop(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    EngineLog& log = *std::exchange(loopFrameLog, nullptr);
    log.calls.push_back("frame");
    ProduceFrame(log);
    const HWND top = GetAncestor(log.view, GA_ROOT);
    log.visibleAfterFrame = IsWindowVisible(top) != 0;
    PostMessageW(top, WM_CLOSE, 0, 0);
}

enum class Failure { None, NoController, NoEngine, NoView, ModuleRefuses };

class FakeController : public ViewController {
public:
    FakeController(EngineLog& log, bool withEngine, bool withView)
        : log_(log)
        , engine_(withEngine) {
        if (withView) {
            // Created under a message-only parent, as the engine keeps its view until the host
            // adopts it.
            view_ = CreateWindowExW(0, L"STATIC", L"engine view", WS_CHILD | WS_VISIBLE, 0, 0, log.width,
                                    log.height, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
        }
        log_.view = view_;
    }
    ~FakeController() override {
        log_.destroyed = true;
        log_.viewAliveAtDestroy = view_ != nullptr && IsWindow(view_);
        if (view_ != nullptr) {
            DestroyWindow(view_);
        }
    }
    bool HasEngine() const override { return engine_; }
    HWND ViewWindow() const override { return view_; }
    std::optional<LRESULT> HandleTopLevelMessage(HWND window, UINT message, WPARAM, LPARAM) override {
        if (message == kEngineOwnedMessage) {
            return kEngineAnswer;
        }
        if (message == kModuleQuitMessage && log_.knowsQuit) {
            log_.calls.push_back("quit");
            log_.preventClose = false;
            PostMessageW(window, WM_CLOSE, 0, 0);
            return 0;
        }
        if (message == WM_CLOSE) {
            if (log_.logCloses) {
                log_.calls.push_back(log_.preventClose ? "close-prevented" : "close");
            }
            if (log_.preventClose) {
                ShowWindow(window, SW_HIDE);
                return 0;
            }
        }
        return std::nullopt;
    }
    void ReloadSystemFonts() override { ++log_.fontReloads; }
    void SetNextFrameCallback(std::function<void()> callback) override {
        log_.calls.push_back("next-frame");
        log_.nextFrame = std::move(callback);
    }
    void ForceRedraw() override {
        log_.calls.push_back("redraw");
        if (log_.frameFromLoop) {
            loopFrameLog = &log_;
            SetTimer(nullptr, 0, 10, FrameFromLoop);
        }
    }

private:
    EngineLog& log_;
    bool engine_;
    HWND view_ = nullptr;
};

EngineHooks FakeEngine(EngineLog& log, Failure failure = Failure::None) {
    EngineHooks hooks;
    hooks.createController = [&log, failure](const EngineProject& project, HWND parent, int width,
                                             int height) -> std::unique_ptr<ViewController> {
        log.parent = parent;
        log.calls.push_back("create");
        log.project = project;
        log.width = width;
        log.height = height;
        if (failure == Failure::NoController) {
            return nullptr;
        }
        return std::make_unique<FakeController>(log, failure != Failure::NoEngine,
                                                failure != Failure::NoView);
    };
    hooks.registerFacilities = [&log](ViewController&) { log.calls.push_back("facilities"); };
    hooks.startModule = [&log, failure](ViewController&) {
        log.calls.push_back("start");
        return failure == Failure::ModuleRefuses ? 2 : 0;
    };
    return hooks;
}

RECT WindowBounds(HWND window) {
    RECT bounds{};
    GetWindowRect(window, &bounds);
    return bounds;
}

// The child's rectangle in its parent's client coordinates.
RECT ChildBounds(HWND child) {
    RECT bounds = WindowBounds(child);
    MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&bounds), 2);
    return bounds;
}

std::vector<long> Parts(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}

bool QuitPosted() {
    MSG message{};
    return PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
}

void PumpPending() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            break;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Ends a message loop that nothing else would end, so that a broken quit path fails the case
// instead of hanging the suite.
constexpr int kLoopGaveUp = 99;
class LoopGuard {
public:
    LoopGuard()
        : timer_(SetTimer(nullptr, 0, 20000, GiveUp)) {
        fired_ = false;
    }
    ~LoopGuard() { KillTimer(nullptr, timer_); }
    LoopGuard(const LoopGuard&) = delete;
    LoopGuard& operator=(const LoopGuard&) = delete;
    bool Fired() const { return fired_; }

private:
    static void CALLBACK GiveUp(HWND, UINT, UINT_PTR, DWORD) {
        fired_ = true;
        PostQuitMessage(kLoopGaveUp);
    }
    static inline bool fired_ = false;
    UINT_PTR timer_;
};

struct DpiOverride {
    explicit DpiOverride(UINT dpi) {
        Win32Window::SetMonitorDpiQuery([dpi](HMONITOR) { return dpi; });
    }
    ~DpiOverride() { Win32Window::SetMonitorDpiQuery(nullptr); }
};

// Holds "AppsUseLightTheme" for the current user and puts the earlier state back afterwards.
class ThemeChoice {
public:
    ThemeChoice() {
        DWORD size = sizeof(original_);
        hadValue_ =
            RegGetValueW(HKEY_CURRENT_USER, platform_win::kPersonalizeKey, platform_win::kAppsUseLightTheme,
                         RRF_RT_REG_DWORD, nullptr, &original_, &size) == ERROR_SUCCESS;
    }
    ~ThemeChoice() {
        if (hadValue_) {
            Set(original_);
        } else {
            RegDeleteKeyValueW(HKEY_CURRENT_USER, platform_win::kPersonalizeKey,
                               platform_win::kAppsUseLightTheme);
        }
    }
    ThemeChoice(const ThemeChoice&) = delete;
    ThemeChoice& operator=(const ThemeChoice&) = delete;

    static void Set(DWORD appsUseLightTheme) {
        RegSetKeyValueW(HKEY_CURRENT_USER, platform_win::kPersonalizeKey, platform_win::kAppsUseLightTheme,
                        REG_DWORD, &appsUseLightTheme, sizeof(appsUseLightTheme));
    }

private:
    DWORD original_ = 0;
    bool hadValue_ = false;
};

} // namespace

TEST_CASE("the title bar follows a light/dark switch announced while the window is open") {
    const ThemeChoice restore;
    ThemeChoice::Set(1);
    Win32Window window;
    REQUIRE(window.Open(L"VRNT Wallet", {10, 10}, {400, 300}));
    const HWND top = window.GetHandle();
    CHECK(window.TitleBarTheme().applied);
    CHECK_EQ(window.TitleBarTheme().dark, FALSE);

    // Each row: the value the user's choice now holds, the message Windows sends, its lParam, and
    // whether the title bar is dark afterwards.
    const struct {
        DWORD appsUseLightTheme;
        UINT message;
        const wchar_t* area;
        BOOL darkAfter;
    } rows[] = {
        {0, WM_SETTINGCHANGE, L"ImmersiveColorSet", TRUE},
        {1, WM_SETTINGCHANGE, L"intl", TRUE},               // another setting: not looked at
        {1, WM_SETTINGCHANGE, nullptr, TRUE},               // a system parameter without a name
        {1, WM_SETTINGCHANGE, L"Environment", TRUE},        // nor here
        {1, WM_SETTINGCHANGE, L"immersivecolorset", FALSE}, // Windows compares names without case
        {0, WM_DWMCOLORIZATIONCOLORCHANGED, nullptr, TRUE}, // the accent colour's change as well
        {1, WM_SETTINGCHANGE, L"ImmersiveColorSet", FALSE},
    };
    for (const auto& row : rows) {
        ThemeChoice::Set(row.appsUseLightTheme);
        SendMessageW(top, row.message, 0, reinterpret_cast<LPARAM>(row.area));
        CHECK(window.TitleBarTheme().applied);
        CHECK_EQ(window.TitleBarTheme().dark, row.darkAfter);
    }
    // A choice that cannot be read leaves the title bar as it was.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, platform_win::kPersonalizeKey, platform_win::kAppsUseLightTheme);
    SendMessageW(top, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"ImmersiveColorSet"));
    CHECK(window.TitleBarTheme().applied);
    CHECK_EQ(window.TitleBarTheme().dark, FALSE);
    // Sent the way Windows announces it, to every top-level window.
    ThemeChoice::Set(0);
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"ImmersiveColorSet"),
                        SMTO_ABORTIFHUNG, 5000, &answer);
    CHECK_EQ(window.TitleBarTheme().dark, TRUE);
    std::printf("     DwmSetWindowAttribute(20) after the switch answered 0x%08lX\n",
                static_cast<unsigned long>(window.TitleBarTheme().result));
}

TEST_CASE("the frame around a client area is measured at the window's DPI") {
    const DWORD style = WS_OVERLAPPEDWINDOW;
    const SIZE at96 = platform_win::OuterSizeForDpi(400, 700, style, 0, 96);
    const SIZE at192 = platform_win::OuterSizeForDpi(800, 1400, style, 0, 192);
    const LONG frame96 = at96.cy - 700;
    const LONG frame192 = at192.cy - 1400;
    REQUIRE(frame96 > 0);
    // Caption and borders grow with the DPI; measured at the system DPI they would stay as at 96.
    CHECK(frame192 >= frame96 * 3 / 2);
    CHECK(at192.cx - 800 > at96.cx - 400);
}

TEST_CASE("Open creates the window hidden, scaled for the monitor's DPI") {
    const struct {
        UINT dpi;
        std::vector<long> bounds; // left, top, right, bottom
    } rows[] = {
        {96, {10, 10, 1290, 730}},
        {120, {12, 12, 1612, 912}},
        {144, {15, 15, 1935, 1095}},
    };
    for (const auto& row : rows) {
        const DpiOverride dpi(row.dpi);
        Win32Window window;
        REQUIRE(window.Open(L"VRNT Wallet", {10, 10}, {1280, 720}));
        CHECK_EQ(Parts(WindowBounds(window.GetHandle())), row.bounds);
        CHECK(!IsWindowVisible(window.GetHandle()));
        wchar_t title[32] = {};
        GetWindowTextW(window.GetHandle(), title, 32);
        CHECK_EQ(std::wstring(title), std::wstring(L"VRNT Wallet"));
        CHECK_EQ(GetWindowLongPtrW(window.GetHandle(), GWL_STYLE) & WS_OVERLAPPEDWINDOW,
                 static_cast<LONG_PTR>(WS_OVERLAPPEDWINDOW));
    }
}

TEST_CASE("the window class lives exactly as long as some window object") {
    CHECK_EQ(Win32Window::LiveCount(), 0);
    CHECK(!Win32Window::ClassRegistered());
    auto first = std::make_unique<Win32Window>();
    CHECK_EQ(Win32Window::LiveCount(), 1);
    CHECK(!Win32Window::ClassRegistered()); // registered on the first Open, not before
    REQUIRE(first->Open(L"first", {0, 0}, {200, 200}));
    CHECK(Win32Window::ClassRegistered());
    WNDCLASSW registered{};
    CHECK(GetClassInfoW(GetModuleHandleW(nullptr), Win32Window::ClassName(), &registered));
    CHECK_EQ(registered.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));

    auto second = std::make_unique<Win32Window>();
    REQUIRE(second->Open(L"second", {0, 0}, {200, 200}));
    CHECK_EQ(Win32Window::LiveCount(), 2);
    // Reopening destroys the earlier native window of the same object.
    const HWND before = second->GetHandle();
    REQUIRE(second->Open(L"second again", {0, 0}, {200, 200}));
    CHECK(!IsWindow(before));

    first.reset();
    CHECK_EQ(Win32Window::LiveCount(), 1);
    CHECK(Win32Window::ClassRegistered());
    second.reset();
    CHECK_EQ(Win32Window::LiveCount(), 0);
    CHECK(!Win32Window::ClassRegistered());
    CHECK(!GetClassInfoW(GetModuleHandleW(nullptr), Win32Window::ClassName(), &registered));
}

TEST_CASE("the engine's view fills the client area and follows WM_SIZE and WM_DPICHANGED") {
    EngineLog log;
    EngineWindow window(EngineProject{}, FakeEngine(log));
    REQUIRE(window.Open(L"VRNT Wallet", {10, 10}, {1280, 720}));
    const HWND top = window.GetHandle();
    REQUIRE(log.view != nullptr);
    CHECK_EQ(log.parent, top); // the engine knows its view's parent from the start
    CHECK_EQ(window.GetContent(), log.view);
    CHECK_EQ(GetParent(log.view), top);
    const RECT client = window.ClientBounds();
    CHECK_EQ(log.width, static_cast<int>(client.right - client.left));
    CHECK_EQ(log.height, static_cast<int>(client.bottom - client.top));
    CHECK_EQ(Parts(ChildBounds(log.view)), Parts(client));

    SetWindowPos(top, nullptr, 0, 0, 640, 480, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    CHECK_EQ(Parts(ChildBounds(log.view)), Parts(window.ClientBounds()));

    RECT suggested{100, 50, 100 + 1500, 50 + 1000};
    CHECK_EQ(SendMessageW(top, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested)), 0);
    CHECK_EQ(Parts(WindowBounds(top)), Parts(suggested));
    CHECK_EQ(Parts(ChildBounds(log.view)), Parts(window.ClientBounds()));
    CHECK(window.ClientBounds().right > 1000);
}

TEST_CASE("the window stays hidden until the engine's first frame") {
    EngineLog log;
    EngineWindow window(EngineProject{}, FakeEngine(log));
    REQUIRE(window.Open(L"VRNT Wallet", {10, 10}, {1280, 720}));
    CHECK_EQ(log.calls, std::vector<std::string>({"create", "facilities", "start", "next-frame", "redraw"}));
    PumpPending();
    CHECK(!IsWindowVisible(window.GetHandle()));
    ProduceFrame(log);
    CHECK(IsWindowVisible(window.GetHandle()));
    CHECK(!IsIconic(window.GetHandle()));
    // One-shot: a later frame does not call again.
    CHECK(!log.nextFrame);
    // Activation hands the keyboard to the engine's view.
    SendMessageW(window.GetHandle(), WM_ACTIVATE, WA_ACTIVE, 0);
    CHECK_EQ(GetFocus(), log.view);
}

TEST_CASE("top-level messages go to the engine first; WM_FONTCHANGE reloads its fonts") {
    EngineLog log;
    EngineWindow window(EngineProject{}, FakeEngine(log));
    REQUIRE(window.Open(L"VRNT Wallet", {10, 10}, {1280, 720}));
    CHECK_EQ(SendMessageW(window.GetHandle(), kEngineOwnedMessage, 0, 0), kEngineAnswer);
    CHECK_EQ(log.fontReloads, 0);
    SendMessageW(window.GetHandle(), WM_FONTCHANGE, 0, 0);
    CHECK_EQ(log.fontReloads, 1);
}

TEST_CASE("Open fails when the engine has no controller, no engine or no view") {
    const Failure rows[] = {Failure::NoController, Failure::NoEngine, Failure::NoView};
    for (const auto failure : rows) {
        EngineLog log;
        {
            EngineWindow window(EngineProject{}, FakeEngine(log, failure));
            CHECK(!window.Open(L"VRNT Wallet", {10, 10}, {1280, 720}));
            CHECK(window.GetHandle() != nullptr); // the object, when destroyed, takes it along
        }
        CHECK(!IsWindowVisible(FindWindowW(Win32Window::ClassName(), nullptr)));
        CHECK_EQ(FindWindowW(Win32Window::ClassName(), nullptr), static_cast<HWND>(nullptr));
        CHECK(!Win32Window::ClassRegistered());
        CHECK_EQ(log.destroyed, failure != Failure::NoController);
    }
}

TEST_CASE("closing the window ends the message loop with code 0 and shuts the engine down first") {
    EngineLog log;
    EngineWindow window(EngineProject{}, FakeEngine(log));
    REQUIRE(window.Open(L"VRNT Wallet", {10, 10}, {1280, 720}));
    window.SetQuitOnDestroy(true);
    ProduceFrame(log);
    PostMessageW(window.GetHandle(), WM_CLOSE, 0, 0);
    const LoopGuard guard;
    CHECK_EQ(platform_win::RunMessageLoop(), 0);
    CHECK_EQ(window.GetHandle(), static_cast<HWND>(nullptr));
    CHECK(log.destroyed);
    CHECK(log.viewAliveAtDestroy); // the engine went while its view still existed
    CHECK_EQ(window.Controller(), static_cast<ViewController*>(nullptr));
    CHECK(!IsWindow(log.view));
}

TEST_CASE("without quit-on-destroy, destroying the window posts no quit message") {
    EngineLog log;
    auto window = std::make_unique<EngineWindow>(EngineProject{}, FakeEngine(log));
    REQUIRE(window->Open(L"VRNT Wallet", {10, 10}, {1280, 720}));
    DestroyWindow(window->GetHandle());
    CHECK(log.destroyed);
    CHECK(!QuitPosted());
    window.reset();
    CHECK(!QuitPosted());
    CHECK(!Win32Window::ClassRegistered());
}

TEST_CASE("RunHost: exit code 0 after the window closes, 1 when the engine cannot start") {
    EngineLog log;
    log.frameFromLoop = true; // the first frame arrives from the message loop, then the user closes
    int exitCode = -1;
    {
        const LoopGuard guard;
        exitCode = platform_win::RunHost({FakeEngine(log), nullptr});
        CHECK(!guard.Fired()); // the loop ended through the window, not the guard
    }
    CHECK_EQ(exitCode, 0);
    CHECK_EQ(log.calls,
             std::vector<std::string>({"create", "facilities", "start", "next-frame", "redraw", "frame"}));
    CHECK(log.visibleAfterFrame);
    CHECK(log.destroyed);
    CHECK_EQ(log.project.assetDirectory, std::wstring(L"data\\assets_bundle"));
    CHECK_EQ(log.project.icuDataPath, std::wstring(L"data\\icudtl.dat"));
    CHECK_EQ(log.project.modulePath, std::wstring(L"data\\app.so"));
    CHECK_EQ(log.project.entryPoint, std::string());
    CHECK_EQ(log.project.entryArguments, platform_win::CollectArguments());
    CHECK(!Win32Window::ClassRegistered());
    CHECK_EQ(Win32Window::LiveCount(), 0);

    EngineLog failing;
    CHECK_EQ(platform_win::RunHost({FakeEngine(failing, Failure::NoView), nullptr}), 1);
    CHECK(!Win32Window::ClassRegistered());
    CHECK(!QuitPosted());

    // A module that refuses to start (a bad configuration) ends the process with its own code,
    // after its engine is gone and without the window ever showing.
    EngineLog refused;
    CHECK_EQ(platform_win::RunHost({FakeEngine(refused, Failure::ModuleRefuses), nullptr}), 2);
    CHECK(refused.destroyed);
    CHECK_EQ(refused.calls, std::vector<std::string>({"create", "facilities", "start"}));
    CHECK(!Win32Window::ClassRegistered());
    CHECK(!QuitPosted());
}

TEST_CASE("Ctrl+C, Ctrl+Break and closing the console end the program through the window's close") {
    const struct {
        DWORD event;
        bool moduleKnowsQuit;
        BOOL answer;
        std::vector<std::string> calls; // after the first frame
    } rows[] = {
        {CTRL_C_EVENT, true, TRUE, {"close-prevented", "quit", "close"}},
        {CTRL_BREAK_EVENT, true, TRUE, {"close-prevented", "quit", "close"}},
        {CTRL_CLOSE_EVENT, true, TRUE, {"close-prevented", "quit", "close"}},
        // A module without the request: the loop ends and the window goes down with the host.
        {CTRL_C_EVENT, false, TRUE, {"close-prevented"}},
    };
    for (const auto& row : rows) {
        EngineLog log;
        log.preventClose = true;
        log.knowsQuit = row.moduleKnowsQuit;
        log.logCloses = true;
        auto window = std::make_unique<EngineWindow>(EngineProject{}, FakeEngine(log));
        REQUIRE(window->Open(L"VRNT Wallet", {10, 10}, {1280, 720}));
        window->SetQuitOnDestroy(true);
        ProduceFrame(log);
        log.calls.clear();
        // The title bar's close button only hides the window while the module prevents it.
        SendMessageW(window->GetHandle(), WM_CLOSE, 0, 0);
        REQUIRE(IsWindow(window->GetHandle()));

        platform_win::InstallConsoleQuitHandler(window->GetHandle(), kModuleQuitMessage, 2000);
        BOOL answer = -1;
        // The console calls its handler on a thread of its own.
        std::thread console(
            [&answer, event = row.event] { answer = platform_win::ConsoleQuitHandler(event); });
        int loopCode = -1;
        {
            const LoopGuard guard;
            loopCode = platform_win::RunMessageLoop();
            CHECK(!guard.Fired());
        }
        CHECK_EQ(loopCode, 0);
        window.reset(); // what the host does once its loop has ended
        QuitPosted();   // the destroyed window's own quit, due to no loop here
        console.join();
        CHECK_EQ(answer, row.answer);
        CHECK_EQ(log.calls, row.calls);
        CHECK(log.destroyed);
        CHECK(log.viewAliveAtDestroy); // the engine went before its view, on the window's thread
        CHECK(!Win32Window::ClassRegistered());
    }
}

TEST_CASE("the console's other events and a program without a window are left to Windows") {
    EngineLog log;
    auto window = std::make_unique<EngineWindow>(EngineProject{}, FakeEngine(log));
    REQUIRE(window->Open(L"VRNT Wallet", {10, 10}, {1280, 720}));
    platform_win::InstallConsoleQuitHandler(window->GetHandle(), kModuleQuitMessage, 2000);
    for (const DWORD event :
         {static_cast<DWORD>(CTRL_LOGOFF_EVENT), static_cast<DWORD>(CTRL_SHUTDOWN_EVENT)}) {
        CHECK_EQ(platform_win::ConsoleQuitHandler(event), FALSE);
    }
    MSG posted{};
    CHECK(!PeekMessageW(&posted, nullptr, 0, 0, PM_NOREMOVE | PM_QS_POSTMESSAGE));
    window.reset();
    // The window is gone: Windows' own handler ends the process.
    CHECK_EQ(platform_win::ConsoleQuitHandler(CTRL_C_EVENT), FALSE);
    platform_win::InstallConsoleQuitHandler(nullptr, kModuleQuitMessage, 2000);
    CHECK_EQ(platform_win::ConsoleQuitHandler(CTRL_BREAK_EVENT), FALSE);
}

int main() {
    std::printf("     user32 exports EnableNonClientDpiScaling: %s\n",
                GetProcAddress(GetModuleHandleW(L"user32.dll"), "EnableNonClientDpiScaling") ? "yes" : "no");
    return check::RunAllCases();
}
