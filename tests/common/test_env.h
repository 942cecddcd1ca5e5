#pragma once

#include "app/platform/config.h"
#include "app/platform/settings_store.h"

#include <QTemporaryDir>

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
