#pragma once

// What the installer test needs from Windows itself, beside the wallet's own code: the current
// user's root store, the folders an installer writes to, the processes it runs, its registry
// entry and its shortcut.

#include <QString>

#include <optional>
#include <utility>

#include "platform_win/win.h"

namespace windows_session {

// A certificate (DER) in the current user's root store for the life of the object. Wine's chain
// engine reads the store once per process, so this must exist before the first signature check.
class TrustedRoot {
public:
    explicit TrustedRoot(const QString& derFile);
    ~TrustedRoot();
    TrustedRoot(const TrustedRoot&) = delete;
    TrustedRoot& operator=(const TrustedRoot&) = delete;
    bool added() const { return m_added; }

private:
    const void* m_certificate = nullptr; // PCCERT_CONTEXT
    bool m_added = false;
};

// The per-user folders, as Windows names them (FOLDERID_LocalAppData, FOLDERID_Programs).
QString localAppDataFolder();
QString startMenuProgramsFolder();

// A process handle that is closed with the object.
class Process {
public:
    Process() = default;
    explicit Process(HANDLE handle)
        : m_handle(handle) {}
    ~Process();
    Process(Process&& other) noexcept
        : m_handle(std::exchange(other.m_handle, nullptr)) {}
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool isValid() const { return m_handle != nullptr; }
    // Waits for the end (at most `limitMs`); its exit code, or none when it is still running.
    std::optional<DWORD> waitForExit(DWORD limitMs) const;

private:
    HANDLE m_handle = nullptr;
};

// A running process that this process started, found by the file name of its image.
Process openChild(const QString& imageName);
// Starts a command line as it stands (program and arguments already quoted).
Process start(const QString& commandLine);

// The text of a REG_SZ value under HKEY_CURRENT_USER; none when the key or value is missing.
std::optional<QString> currentUserText(const QString& key, const QString& value);
bool currentUserKeyExists(const QString& key);

// Where a .lnk file points; none when it cannot be read.
std::optional<QString> shortcutTarget(const QString& linkFile);

// The fixed file version of a PE file's version resource as "a.b.c.d"; none without one.
std::optional<QString> fileVersion(const QString& file);

} // namespace windows_session
