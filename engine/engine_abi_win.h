#pragma once

// The seam between the Windows host program, which has no Qt of its own, and the application
// module, which carries Qt (statically linked) and with it the UI engine. Only C types cross it:
// the host and the module are built apart and share no C++ runtime state.

#include <cstdint>

extern "C" {

inline constexpr int kVrntEngineAbiVersion = 1;

struct VrntEngine;

struct VrntEngineConfig {
    int abiVersion;
    void* parentWindow; // the host's top-level window (HWND)
    int width;          // the view's size in physical pixels
    int height;
    const wchar_t* assetDirectory; // absolute
    const char* const* arguments;  // UTF-8, without the program path
    int argumentCount;
};

using VrntFrameCallback = void (*)(void* context);

// Null when the engine cannot start; the reason is on the standard error stream.
using VrntEngineCreate = VrntEngine* (*)(const VrntEngineConfig* config);
// The view's native child window (HWND).
using VrntEngineView = void* (*)(VrntEngine* engine);
// Registers the facility of that name; false for a name the engine does not know.
using VrntEngineRegisterFacility = bool (*)(VrntEngine* engine, const char* name);
// Runs the module's entry: 0, or the exit code the program ends with.
using VrntEngineStart = int (*)(VrntEngine* engine);
// A top-level window message; true when the engine handled it, with its result in *result.
using VrntEngineHandleMessage = bool (*)(VrntEngine* engine, void* window, std::uint32_t message,
                                         std::uintptr_t wparam, std::intptr_t lparam, std::intptr_t* result);
using VrntEngineReloadFonts = void (*)(VrntEngine* engine);
using VrntEngineSetNextFrameCallback = void (*)(VrntEngine* engine, VrntFrameCallback callback,
                                                void* context);
using VrntEngineForceRedraw = void (*)(VrntEngine* engine);
using VrntEngineDestroy = void (*)(VrntEngine* engine);

} // extern "C"

namespace engine::win {

inline constexpr const char* kCreate = "vrnt_engine_create";
inline constexpr const char* kView = "vrnt_engine_view";
inline constexpr const char* kRegisterFacility = "vrnt_engine_register_facility";
inline constexpr const char* kStart = "vrnt_engine_start";
inline constexpr const char* kHandleMessage = "vrnt_engine_handle_message";
inline constexpr const char* kReloadFonts = "vrnt_engine_reload_fonts";
inline constexpr const char* kSetNextFrameCallback = "vrnt_engine_set_next_frame_callback";
inline constexpr const char* kForceRedraw = "vrnt_engine_force_redraw";
inline constexpr const char* kDestroy = "vrnt_engine_destroy";

// The facilities in registration order.
inline constexpr const char* kFacilityNames[] = {"messaging_core", "local_notifications", "screen_info",
                                                 "system_tray",    "url_launcher",        "window_manager"};

// Registered window message that a later start of the program sends to the running one's window:
// show yourself.
inline constexpr const wchar_t* kActivateMessage = L"VRNT_WALLET_ACTIVATE";

// Registered window message that the installer and the uninstaller send to a running wallet's
// window: end, as the tray menu's exit item ends the program (its files are about to be replaced
// or removed). packaging/windows/installer.nsi names it too.
inline constexpr const wchar_t* kQuitMessage = L"VRNT_WALLET_QUIT";

} // namespace engine::win
