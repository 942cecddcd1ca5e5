#pragma once

#include <QString>

#include <optional>

// The per-user persistent store of texts and integers. Every write is flushed at once through an
// atomic file replace, so a crash or kill during a write never loses the keys written before.
class SettingsStore {
public:
    static std::optional<QString> readText(const QString& key);
    static std::optional<qint64> readInt(const QString& key);
    static void writeText(const QString& key, const QString& value);
    static void writeInt(const QString& key, qint64 value);
    static bool contains(const QString& key);
    static void remove(const QString& key);

    // Where the store lives; tests point it at a temporary file.
    static void useFile(const QString& path);
    static QString filePath();
};
