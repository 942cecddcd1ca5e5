#pragma once

// The application module's entry, resolved by the host from data/app.so.

#include "engine/facilities.h"

#include <QStringList>

class QWidget;

namespace engine {

inline constexpr int kModuleAbiVersion = 1;
inline constexpr const char* kModuleEntrySymbol = "vrnt_module_entry";

struct ModuleContext {
    int abiVersion = kModuleAbiVersion;
    QStringList arguments; // entry arguments, UTF-8, without the program path
    QString assetDir;      // the engine asset directory (holds assets/...)
    Facilities facilities;
};

// Creates the module's root view in *root; the host makes it the window's content. Returns 0 on
// success, otherwise the exit code the program ends with (2: bad configuration).
using ModuleEntry = int (*)(const ModuleContext& context, QWidget** root);

} // namespace engine

#ifdef _WIN32
// Only what is marked is exported; without any mark the linker would export every symbol.
#define VRNT_MODULE_EXPORT extern "C" __declspec(dllexport)
#else
#define VRNT_MODULE_EXPORT extern "C" __attribute__((visibility("default")))
#endif
