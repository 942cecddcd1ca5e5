#pragma once

// The few start-up steps that only mean something on Windows. Elsewhere they are no-ops or read
// what the process already has, so main() reads the same on every platform.

#include <QStringList>

#include <memory>

class QWidget;

namespace host {

// Gives a GUI program started from a console (or under a debugger) somewhere to write its
// diagnostics. A POSIX process already has the streams its parent gave it.
void AttachOrCreateConsole();

// The main thread's COM apartment (single-threaded) for the life of the object.
class ComApartment {
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    void Uninitialize();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The arguments after the program path, in order, as text. Must run before QApplication, which
// removes the options it understands itself from argv. An argument that is not valid UTF-8 keeps
// its place as the empty text.
QStringList CollectArguments(int argc, const char* const* argv);
QString ToUtf8(const char* argument);

// Dark or light title bar after the user's app theme (Windows). Elsewhere the window manager
// draws the title bar and decides.
void UpdateTitleBarTheme(QWidget& window);

} // namespace host
