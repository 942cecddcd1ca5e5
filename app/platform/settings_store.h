#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>
#include <stdexcept>

// A change the store could not make durable (unwritable folder, full disk, …). Nothing of the
// change was stored and the earlier values are still read. what() is the Russian text for the user
// (UTF-8).
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Keys set and removed together: either the file holds all of them afterwards or none.
class SettingsChange {
public:
    SettingsChange& setText(const QString& key, const QString& value);
    SettingsChange& setInt(const QString& key, qint64 value);
    SettingsChange& remove(const QString& key);

    struct Entry {
        QString key;
        QVariant value; // invalid: remove the key
    };
    const QList<Entry>& entries() const { return m_entries; }

private:
    QList<Entry> m_entries;
};

// The per-user persistent store of texts and integers. Every change is flushed at once through an
// atomic file replace, so a crash or kill during a write never loses the keys written before, and
// a change is either stored whole or not at all. A change that could not be stored throws
// SettingsError; the store then still reads exactly what the file holds.
class SettingsStore {
public:
    static std::optional<QString> readText(const QString& key);
    static std::optional<qint64> readInt(const QString& key);
    static void writeText(const QString& key, const QString& value);
    static void writeInt(const QString& key, qint64 value);
    static bool contains(const QString& key);
    static void remove(const QString& key);
    static void apply(const SettingsChange& change);

    // Where the store lives; tests point it at a temporary file.
    static void useFile(const QString& path);
    static QString filePath();
};
