#include "platform_win/startup.h"

#include "platform_win/arguments.h"

#include <objbase.h>

#include <atomic>
#include <cstdio>
#include <io.h>
#include <iostream>

namespace platform_win {

namespace {

void ReopenOnConsole(FILE* stream, int fallbackSource, int target) {
    FILE* reopened = nullptr;
    // Some C runtimes report success and still hand back no stream.
    if (freopen_s(&reopened, "CONOUT$", "w", stream) != 0 || reopened == nullptr) {
        _dup2(fallbackSource, target);
    }
}

// A pipe, a file or a device that the parent gave the stream: output goes there, not to the console.
bool HandedByParent(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// A GUI program's C streams have no descriptor when it starts: the parent console's output is
// reached through a stream opened on it. A stream the console refuses stays as it was.
bool ReopenOnParentConsole(FILE* stream, DWORD which) {
    FILE* reopened = nullptr;
    if (freopen_s(&reopened, "CONOUT$", "w", stream) != 0 || reopened == nullptr) {
        return false;
    }
    // Code that writes through the Windows handle (rather than the C stream) follows as well.
    const intptr_t handle = _get_osfhandle(_fileno(reopened));
    if (handle != -1) {
        SetStdHandle(which, reinterpret_cast<HANDLE>(handle));
    }
    return true;
}

} // namespace

ConsoleAttachment AttachOrCreateConsole(const std::function<void()>& resyncEngineStreams) {
    // Asked before attaching: once attached, every unset handle looks like the console's.
    const bool outputHanded = HandedByParent(STD_OUTPUT_HANDLE);
    const bool errorHanded = HandedByParent(STD_ERROR_HANDLE);
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        bool reopened = false;
        if (!outputHanded) {
            reopened = ReopenOnParentConsole(stdout, STD_OUTPUT_HANDLE) || reopened;
        }
        if (!errorHanded) {
            reopened = ReopenOnParentConsole(stderr, STD_ERROR_HANDLE) || reopened;
        }
        if (reopened) {
            std::ios::sync_with_stdio();
            if (resyncEngineStreams) {
                resyncEngineStreams();
            }
        }
        return ConsoleAttachment::Attached;
    }
    if (!IsDebuggerPresent() || !AllocConsole()) {
        return ConsoleAttachment::None;
    }
    ReopenOnConsole(stdout, _fileno(stdout), 1);
    ReopenOnConsole(stderr, _fileno(stdout), 2);
    std::ios::sync_with_stdio();
    if (resyncEngineStreams) {
        resyncEngineStreams();
    }
    return ConsoleAttachment::Allocated;
}

namespace {

// Set on the main thread, read on the console's own threads.
std::atomic<HWND> quitWindow{nullptr};
std::atomic<UINT> quitMessage{0};
std::atomic<DWORD> quitGraceMs{kConsoleQuitGraceMs};

bool WaitForWindowGone(HWND window, DWORD timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (IsWindow(window)) {
        if (GetTickCount64() >= deadline) {
            return false;
        }
        Sleep(10);
    }
    return true;
}

} // namespace

void InstallConsoleQuitHandler(HWND window, UINT message, DWORD graceMs) {
    quitWindow = window;
    quitMessage = message;
    quitGraceMs = graceMs;
    static const bool installed = SetConsoleCtrlHandler(ConsoleQuitHandler, TRUE) != FALSE;
    (void)installed;
}

BOOL WINAPI ConsoleQuitHandler(DWORD event) {
    // Log-off and shutdown reach a GUI program as window messages; they are not handled here.
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
        return FALSE;
    }
    const HWND window = quitWindow.load();
    if (window == nullptr || !IsWindow(window)) {
        return FALSE;
    }
    const DWORD grace = quitGraceMs.load();
    const DWORD first = grace / 2;
    if (const UINT message = quitMessage.load();
        message != 0 && PostMessageW(window, message, 0, 0) && WaitForWindowGone(window, first)) {
        return TRUE;
    }
    // The window's owner did not close it: the host's loop ends instead.
    if (!PostMessageW(window, WM_QUIT, 0, 0)) {
        return IsWindow(window) ? FALSE : TRUE;
    }
    return WaitForWindowGone(window, grace - first) ? TRUE : FALSE;
}

void ShowStartError(const std::wstring& text) {
    if (GetEnvironmentVariableW(kNoMessageBoxVariable, nullptr, 0) > 0) {
        std::fprintf(stderr, "%s\n", ToUtf8(text).c_str());
        std::fflush(stderr);
        return;
    }
    // No owner window: none exists yet, or it is the one that failed.
    MessageBoxW(nullptr, text.c_str(), L"VRNT Wallet", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

ComApartment::ComApartment()
    : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))
    , initialized_(SUCCEEDED(result_)) {}

ComApartment::~ComApartment() {
    Uninitialize();
}

void ComApartment::Uninitialize() {
    if (initialized_) {
        CoUninitialize();
        initialized_ = false;
    }
}

} // namespace platform_win
