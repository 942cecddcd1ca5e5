#pragma once

#include "host/engine_project.h"
#include "host/win32_window.h"

#include <memory>

namespace host {

class ViewController;
class QtWindowManager;

// The host window: its content is the engine's view, it is revealed with the engine's first
// frame, and the engine's facilities see its close requests before it acts on them.
class EngineWindow final : public Win32Window {
    Q_OBJECT
public:
    explicit EngineWindow(EngineProject project);
    ~EngineWindow() override;

    ViewController* controller() const { return m_controller.get(); }
    // What the program exits with when Open failed: 1, or the module's own code.
    int failureExitCode() const { return m_failureExitCode; }

    // Ends the window for good, whatever the module asked for: the desktop session is ending and
    // nothing may hold it up.
    void EndSession();
    // Shows the window for a later start of the program, wherever it was (hidden, minimised).
    void BringToFront();

Q_SIGNALS:
    // The module's first screen reached the screen.
    void firstFrameShown();

protected:
    bool AfterCreate() override;
    void BeforeDestroy() override;
    bool interceptClose() override;

private:
    QtWindowManager* windowManager() const;

    EngineProject m_project;
    std::unique_ptr<ViewController> m_controller;
    int m_failureExitCode = 1;
    bool m_endingSession = false;
};

} // namespace host
