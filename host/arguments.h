#pragma once

// The program's arguments as the module receives them.

#include <QStringList>

namespace host {

// The arguments after the program path, in order, as text. Must run before QApplication, which
// removes the options it understands itself from argv. An argument that is not valid UTF-8 keeps
// its place as the empty text.
QStringList CollectArguments(int argc, const char* const* argv);
QString ToUtf8(const char* argument);

} // namespace host
