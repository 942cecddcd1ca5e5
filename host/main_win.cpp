// vrnt_wallet.exe: prepares the process, opens the host window hidden with the engine's view
// inside, shows it with the module's first frame and runs the Windows message loop. A later start
// shows the running wallet's window and ends.

#include "engine/engine_abi_win.h"
#include "host/module_engine_win.h"
#include "platform_win/engine_window.h"

#include <string>

namespace {

// Per user and session; VRNT_INSTANCE_NAME stands in for the base name, so that tests and a
// second profile can run side by side. The installer and the uninstaller look for a running wallet
// by this name (and by the window class) before they touch its files: packaging/windows/installer.nsi
// spells it the same way.
std::wstring InstanceMutexName() {
    std::wstring name = L"Local\\VRNT-Wallet-";
    wchar_t custom[128]{};
    const DWORD length = GetEnvironmentVariableW(L"VRNT_INSTANCE_NAME", custom, 128);
    name += (length > 0 && length < 128) ? std::wstring(custom, length) : std::wstring(L"default");
    return name;
}

// True when another wallet already runs in this session; its window has been asked to show.
bool HandOverToRunningInstance(HANDLE& mutex) {
    mutex = CreateMutexW(nullptr, FALSE, InstanceMutexName().c_str());
    if (mutex == nullptr || GetLastError() != ERROR_ALREADY_EXISTS) {
        return false;
    }
    if (const HWND running = FindWindowW(platform_win::Win32Window::ClassName(), nullptr)) {
        AllowSetForegroundWindow(ASFW_ANY);
        PostMessageW(running, RegisterWindowMessageW(engine::win::kActivateMessage), 0, 0);
    }
    return true;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    HANDLE mutex = nullptr;
    if (HandOverToRunningInstance(mutex)) {
        CloseHandle(mutex);
        return 0;
    }
    platform_win::HostHooks hooks;
    hooks.engine = host::ModuleEngineHooks();
    const int exitCode = platform_win::RunHost(hooks);
    if (mutex != nullptr) {
        CloseHandle(mutex);
    }
    return exitCode;
}
