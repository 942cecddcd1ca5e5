#pragma once

#include "platform_win/startup.h"
#include "platform_win/window.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform_win {

// Where the engine finds its data and the application module, and what the module's entry gets.
struct EngineProject {
    std::wstring assetDirectory;
    std::wstring icuDataPath;
    std::wstring modulePath;
    std::string entryPoint; // empty: the module's default entry
    std::vector<std::string> entryArguments;
};

// Paths relative to the executable's directory: base\assetDirectoryName, base\icudtl.dat,
// base\app.so.
EngineProject MakeEngineProject(std::wstring_view baseDirectory, std::wstring_view assetDirectoryName,
                                std::vector<std::string> entryArguments);

// The engine's view controller as the window sees it. It owns the engine; destroying it shuts
// the engine and its view down.
class ViewController {
public:
    virtual ~ViewController() = default;
    virtual bool HasEngine() const = 0;
    // The native child window the engine draws into; null when there is no view.
    virtual HWND ViewWindow() const = 0;
    // Offers a top-level message to the engine and its facilities; a value means they handled it.
    virtual std::optional<LRESULT> HandleTopLevelMessage(HWND window, UINT message, WPARAM wparam,
                                                         LPARAM lparam) = 0;
    virtual void ReloadSystemFonts() = 0;
    // Called once, after the engine has produced its next frame.
    virtual void SetNextFrameCallback(std::function<void()> callback) = 0;
    virtual void ForceRedraw() = 0;
};

struct EngineHooks {
    // Creates the engine from the project and a controller of width × height physical pixels
    // whose view will live in `parent`; null when either cannot be created.
    std::function<std::unique_ptr<ViewController>(const EngineProject&, HWND parent, int width, int height)>
        createController;
    // Registers the facilities with the controller's engine, in their fixed order.
    std::function<void(ViewController&)> registerFacilities;
    // Runs the application module's entry once the facilities are in place: 0, or the exit code the
    // program ends with (the engine has said why on the standard error stream).
    std::function<int(ViewController&)> startModule;
};

// The host's top-level window: its content is the engine's view, and it becomes visible with
// the engine's first frame.
class EngineWindow : public Win32Window {
public:
    EngineWindow(EngineProject project, EngineHooks hooks);
    ~EngineWindow() override;

    const EngineProject& Project() const { return project_; }
    ViewController* Controller() const { return controller_.get(); }
    // What the process ends with when Open failed: 1, or the module's own code.
    int FailureExitCode() const { return failureExitCode_; }

protected:
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept override;
    bool AfterCreate() override;
    void BeforeDestroy() override;

private:
    EngineProject project_;
    EngineHooks hooks_;
    std::unique_ptr<ViewController> controller_;
    int failureExitCode_ = 1;
};

struct HostHooks {
    EngineHooks engine;
    // Lets the engine's output streams follow a console that was allocated at start-up.
    std::function<void()> resyncEngineStreams;
    std::wstring_view dataDirectory = L"data";
    std::wstring_view assetDirectoryName = L"assets_bundle";
};

// The host process from console set-up to the end of the message loop: 0 after the loop ends,
// 1 when the window or the engine's view cannot be created, the module's own code when its entry
// refuses to start.
int RunHost(const HostHooks& hooks);

} // namespace platform_win
