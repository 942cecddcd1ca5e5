#pragma once

// The host's side of the UI engine on Windows: it loads the application module, which carries the
// engine, and drives it through the module's C functions. No Qt here: one Qt per process, the
// module's.

#include "platform_win/engine_window.h"

namespace host {

// Hooks for platform_win's EngineWindow: create the engine's view controller from the module named
// by the project (relative paths count from the executable's directory), register the six native
// facilities in their fixed order, start the module's entry.
platform_win::EngineHooks ModuleEngineHooks();

// The directory of the running executable, without a trailing separator.
std::wstring ExecutableDirectory();

} // namespace host
