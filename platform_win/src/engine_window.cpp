/*
 * Hosts the engine inside a top-level window and runs the program around it. RunHost sets up the
 * console, COM and the project paths, opens the window, and pumps messages until the loop ends.
 * Once the native window exists, AfterCreate builds the controller, registers facilities, starts
 * the module and puts the engine's view into the window. From then on the controller is offered
 * each message before the base class. The controller must be gone before the native window is,
 * which BeforeDestroy sees to.
 */
#include "platform_win/engine_window.h"

#include "platform_win/arguments.h"

#include <utility>

namespace platform_win {

namespace {

std::wstring Under(std::wstring_view base, std::wstring_view name) {
    std::wstring path(base);
    path += L'\\';
    path += name;
    return path;
}

} // namespace

EngineProject MakeEngineProject(std::wstring_view baseDirectory, std::wstring_view assetDirectoryName,
                                std::vector<std::string> entryArguments) {
    EngineProject project;
    project.assetDirectory = Under(baseDirectory, assetDirectoryName);
    project.icuDataPath = Under(baseDirectory, L"icudtl.dat");
    project.modulePath = Under(baseDirectory, L"app.so");
    project.entryArguments = std::move(entryArguments);
    return project;
}

EngineWindow::EngineWindow(EngineProject project, EngineHooks hooks)
    : project_(std::move(project))
    , hooks_(std::move(hooks)) {}

EngineWindow::~EngineWindow() {
    // The base destructor can no longer reach this class's BeforeDestroy, and the engine must
    // go before the native window it draws into.
    BeforeDestroy();
}

bool EngineWindow::AfterCreate() {
    if (!Win32Window::AfterCreate()) {
        return false;
    }
    const RECT bounds = ClientBounds();
    controller_.reset();
    // The code for failures that bring none of their own, such as a missing controller; a non-zero
    // code from startModule replaces it below, and RunHost returns whichever stands when Open
    // fails.
    failureExitCode_ = 1;
    if (hooks_.createController) {
        controller_ = hooks_.createController(project_, GetHandle(), bounds.right - bounds.left,
                                              bounds.bottom - bounds.top);
    }
    if (!controller_ || !controller_->HasEngine() || controller_->ViewWindow() == nullptr) {
        return false;
    }
    if (hooks_.registerFacilities) {
        hooks_.registerFacilities(*controller_);
    }
    if (hooks_.startModule) {
        if (const int code = hooks_.startModule(*controller_); code != 0) {
            failureExitCode_ = code;
            controller_.reset();
            return false;
        }
    }
    SetContent(controller_->ViewWindow());
    // The window is created hidden and shown only when a frame is ready, so the user does not see
    // an empty one.
    controller_->SetNextFrameCallback([this] { Reveal(); });
    // The first frame may already have been drawn before the callback was set.
    controller_->ForceRedraw();
    return true;
}

// Resetting an empty controller does nothing, so this may run more than once for the same window.
void EngineWindow::BeforeDestroy() {
    controller_.reset();
}

LRESULT EngineWindow::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    if (controller_) {
        if (const auto handled = controller_->HandleTopLevelMessage(window, message, wparam, lparam)) {
            return *handled;
        }
    }
    // The engine reloads its fonts, and the message still goes on to the base class.
    if (message == WM_FONTCHANGE && controller_) {
        controller_->ReloadSystemFonts();
    }
    return Win32Window::HandleMessage(window, message, wparam, lparam);
}

int RunHost(const HostHooks& hooks) {
    AttachOrCreateConsole(hooks.resyncEngineStreams);
    ComApartment com;
    auto project = MakeEngineProject(hooks.dataDirectory, hooks.assetDirectoryName, CollectArguments());
    auto window = std::make_unique<EngineWindow>(std::move(project), hooks.engine);
    if (!window->Open(L"VRNT Wallet", {10, 10}, {1280, 720})) {
        return window->FailureExitCode();
    }
    window->SetQuitOnDestroy(true);
    RunMessageLoop();
    // COM ends before the window object here, and com's destructor then finds nothing left to do.
    // On the early return above the order is the reverse: locals go last-declared first, so the
    // window is destroyed before com.
    com.Uninitialize();
    window.reset();
    return 0;
}

} // namespace platform_win
