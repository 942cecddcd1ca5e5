#pragma once

#include "platform_win/win.h"

#include <functional>

namespace platform_win {

enum class ConsoleAttachment {
    Attached,  // the parent's console (started from a command prompt)
    Allocated, // a new console, only when a debugger is present
    None,      // started from Explorer: output goes nowhere, which is fine
};

// Gives the process a console for its diagnostic output where one makes sense. When a new
// console is allocated, the C streams are reopened on it and resyncEngineStreams runs so that
// the engine's own streams follow.
ConsoleAttachment AttachOrCreateConsole(const std::function<void()>& resyncEngineStreams = {});

// The main thread's COM apartment (single-threaded). The result of the initialisation does not
// change what the host does, but only a successful initialisation is balanced by
// CoUninitialize, as COM requires.
class ComApartment {
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

    HRESULT InitializeResult() const { return result_; }
    // Ends the apartment early (the host does this before it destroys its window object).
    void Uninitialize();

private:
    HRESULT result_;
    bool initialized_;
};

} // namespace platform_win
