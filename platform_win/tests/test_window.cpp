// Window rules with a plain child window standing in for the engine's view. Needs a display
// (Xvfb): the script runs the suite with DISPLAY set.

#include "check.h"
#include "platform_win/arguments.h"
#include "platform_win/engine_window.h"

#include <memory>
#include <utility>

using platform_win::EngineHooks;
using platform_win::EngineProject;
using platform_win::EngineWindow;
using platform_win::ViewController;
using platform_win::Win32Window;

namespace {

constexpr UINT kEngineOwnedMessage = WM_APP + 7;
constexpr LRESULT kEngineAnswer = 4242;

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
    std::optional<LRESULT> HandleTopLevelMessage(HWND, UINT message, WPARAM, LPARAM) override {
        if (message == kEngineOwnedMessage) {
            return kEngineAnswer;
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
    hooks.registerNativePlugins = [&log](ViewController&) { log.calls.push_back("plugins"); };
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

} // namespace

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
    CHECK_EQ(log.calls, std::vector<std::string>({"create", "plugins", "start", "next-frame", "redraw"}));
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
             std::vector<std::string>({"create", "plugins", "start", "next-frame", "redraw", "frame"}));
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
    CHECK_EQ(refused.calls, std::vector<std::string>({"create", "plugins", "start"}));
    CHECK(!Win32Window::ClassRegistered());
    CHECK(!QuitPosted());
}

int main() {
    std::printf("     user32 exports EnableNonClientDpiScaling: %s\n",
                GetProcAddress(GetModuleHandleW(L"user32.dll"), "EnableNonClientDpiScaling") ? "yes" : "no");
    return check::RunAllCases();
}
