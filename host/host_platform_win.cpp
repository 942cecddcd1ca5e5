#include "host/host_platform.h"

#include "platform_win/arguments.h"
#include "platform_win/startup.h"
#include "platform_win/theme.h"

#include <QWidget>

#include <optional>

namespace host {

struct ComApartment::State {
    std::optional<platform_win::ComApartment> apartment;
};

void AttachOrCreateConsole() {
    // Qt's streams are the C runtime's, which the console helper reopens; nothing else to resync.
    platform_win::AttachOrCreateConsole();
}

ComApartment::ComApartment()
    : m_state(std::make_unique<State>()) {
    m_state->apartment.emplace();
}

ComApartment::~ComApartment() = default;

void ComApartment::Uninitialize() {
    if (m_state->apartment)
        m_state->apartment->Uninitialize();
}

QString ToUtf8(const char* argument) {
    return argument ? QString::fromUtf8(argument) : QString();
}

QStringList CollectArguments(int /*argc*/, const char* const* /*argv*/) {
    // argv is in the ANSI code page on Windows; the wide command line keeps every character.
    QStringList arguments;
    for (const std::string& argument : platform_win::CollectArguments())
        arguments << QString::fromStdString(argument);
    return arguments;
}

void UpdateTitleBarTheme(QWidget& window) {
    platform_win::UpdateTitleBarTheme(reinterpret_cast<HWND>(window.winId()));
}

} // namespace host
