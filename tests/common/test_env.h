#pragma once

#include "app/platform/config.h"
#include "app/platform/settings_store.h"

#include <QFile>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

// A private settings store in a temporary directory for the life of the object, so tests never
// touch the user's real wallet and never see each other's keys.
class ScopedSettings {
public:
    ScopedSettings() { SettingsStore::useFile(m_dir.filePath(QStringLiteral("settings.ini"))); }
    ~ScopedSettings() { SettingsStore::useFile({}); }
    ScopedSettings(const ScopedSettings&) = delete;
    ScopedSettings& operator=(const ScopedSettings&) = delete;

    QString directory() const { return m_dir.path(); }
    QString filePath() const { return m_dir.filePath(QStringLiteral("settings.ini")); }

private:
    QTemporaryDir m_dir;
};

// Points the wallet at the given node URLs for the life of the object.
class ScopedConfig {
public:
    explicit ScopedConfig(const Config& config)
        : m_saved(Config::current()) {
        Config::setCurrent(config);
    }
    ~ScopedConfig() { Config::setCurrent(m_saved); }
    ScopedConfig(const ScopedConfig&) = delete;
    ScopedConfig& operator=(const ScopedConfig&) = delete;

private:
    Config m_saved;
};

#ifdef Q_OS_UNIX
// Whether this system has the stand-ins below for a full disk and an unwritable settings folder.
inline constexpr bool kStorageFaultsAvailable = true;

// A full disk, as far as this process can tell, for the life of the object: files can still be
// created and opened, but writing a single byte to any of them fails (EFBIG through the file-size
// limit, which binds root too). SIGXFSZ, which would end the process, is ignored meanwhile.
class ScopedFullDisk {
public:
    ScopedFullDisk() {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit none = m_saved;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~ScopedFullDisk() {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_savedHandler);
    }
    ScopedFullDisk(const ScopedFullDisk&) = delete;
    ScopedFullDisk& operator=(const ScopedFullDisk&) = delete;

private:
    rlimit m_saved{};
    void (*m_savedHandler)(int) = nullptr;
};
#else
// No stand-ins on Windows yet (a file-size limit does not exist there): the tests that need one
// skip, and the class only lets them compile.
inline constexpr bool kStorageFaultsAvailable = false;
class ScopedFullDisk {
public:
    ScopedFullDisk() {}
    ~ScopedFullDisk() {}
};
#endif

// Points the settings store at a folder that cannot be made (its parent is a regular file), for
// the life of the object: every write fails as in a read-only home, for root as well.
class ScopedUnwritableSettings {
public:
    ScopedUnwritableSettings() {
        QFile blocker(m_dir.filePath(QStringLiteral("Varnet")));
        blocker.open(QIODevice::WriteOnly);
        SettingsStore::useFile(m_dir.filePath(QStringLiteral("Varnet/VRNT Wallet.ini")));
    }
    ~ScopedUnwritableSettings() { SettingsStore::useFile({}); }
    ScopedUnwritableSettings(const ScopedUnwritableSettings&) = delete;
    ScopedUnwritableSettings& operator=(const ScopedUnwritableSettings&) = delete;

private:
    QTemporaryDir m_dir;
};
