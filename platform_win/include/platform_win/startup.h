#pragma once

#include "platform_win/win.h"

#include <functional>
#include <string>

namespace platform_win {

enum class ConsoleAttachment {
    Attached,  // the parent's console (started from a command prompt)
    Allocated, // a new console, only when a debugger is present
    None,      // started from Explorer: output goes nowhere, which is fine
};

// Gives the process a console for its diagnostic output where one makes sense. The C streams are
// reopened on the console (attached or allocated) unless the parent handed the stream a pipe or a
// file, which it keeps; when any stream was reopened, resyncEngineStreams runs so that the
// engine's own streams follow.
ConsoleAttachment AttachOrCreateConsole(const std::function<void()>& resyncEngineStreams = {});

// How long the console's Ctrl+C, Ctrl+Break or close waits for the window to go: Windows ends a
// process whose console closes about five seconds after asking it.
inline constexpr DWORD kConsoleQuitGraceMs = 4000;

// Makes Ctrl+C, Ctrl+Break and closing the console end the program cleanly: quitMessage is posted
// to the window, whose owner closes it for real (as the tray's exit item does); a window still
// there after half the grace gets WM_QUIT, so that the host's loop ends and tears the engine and
// the window down in order. Nothing is torn down on the console's thread. quitMessage 0: WM_QUIT
// at once.
void InstallConsoleQuitHandler(HWND window, UINT quitMessage, DWORD graceMs = kConsoleQuitGraceMs);

// The handler the console calls, on a thread of its own: TRUE once the window is gone; FALSE for
// other events, without a window, or when the window outlived the grace (Windows' default handler
// then ends the process).
BOOL WINAPI ConsoleQuitHandler(DWORD event);

// Environment variable for unattended runs (tests, scripts): a start error goes to the standard
// error stream only, and no message box waits for a user who is not there.
inline constexpr const wchar_t* kNoMessageBoxVariable = L"VRNT_NO_MESSAGE_BOX";

// Tells the user why the program cannot start: a message box titled "VRNT Wallet" (a program
// started from Explorer has no console to read), or with kNoMessageBoxVariable set the text on
// the standard error stream, as UTF-8.
void ShowStartError(const std::wstring& text);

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
