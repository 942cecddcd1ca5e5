#pragma once

#include <QString>
#include <QtGlobal>

// Parts of the module that bring heavy libraries of their own (the Secret Service client, the QR
// reader) are plug-ins beside the module, data/NAME.so, loaded the first time they are needed, so
// the wallet's start maps none of those libraries. Linux only: the Windows module is one static
// library with everything inside.
namespace plugin_library {

// The function `symbol` of the plug-in `fileName` ("keyring.so"), loading it on the first call; the
// plug-in stays loaded until the process ends. Null with `problem` set (which files were tried and
// why they failed) when it cannot be had.
QFunctionPointer resolve(const QString& fileName, const char* symbol, QString* problem);

} // namespace plugin_library
