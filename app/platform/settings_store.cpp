/*
 * Keeps per-user settings in an INI file, opening a new QSettings for each call. Single writes and
 * removals become a one-entry change and go through apply, which writes the batch, syncs it and,
 * on failure, restores the earlier values before throwing. The path override is process-wide and
 * read at each opening, so it must be set before the first access it should affect.
 */
#include "app/platform/settings_store.h"

#include <QSettings>

#include <memory>

namespace {

QString& overridePath() {
    static QString path;
    return path;
}

std::unique_ptr<QSettings> open() {
    if (!overridePath().isEmpty())
        return std::make_unique<QSettings>(overridePath(), QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Varnet"),
                                       QStringLiteral("VRNT Wallet"));
}

} // namespace

SettingsChange& SettingsChange::setText(const QString& key, const QString& value) {
    m_entries.append({key, value});
    return *this;
}

SettingsChange& SettingsChange::setInt(const QString& key, qint64 value) {
    m_entries.append({key, value});
    return *this;
}

SettingsChange& SettingsChange::remove(const QString& key) {
    m_entries.append({key, QVariant()});
    return *this;
}

std::optional<QString> SettingsStore::readText(const QString& key) {
    const QVariant value = open()->value(key);
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

std::optional<qint64> SettingsStore::readInt(const QString& key) {
    const QVariant value = open()->value(key);
    if (!value.isValid())
        return std::nullopt;
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    // Text that is not a whole number, such as "12x", reads the same as a missing key.
    if (!ok)
        return std::nullopt;
    return number;
}

void SettingsStore::writeText(const QString& key, const QString& value) {
    apply(SettingsChange().setText(key, value));
}

void SettingsStore::writeInt(const QString& key, qint64 value) {
    apply(SettingsChange().setInt(key, value));
}

void SettingsStore::apply(const SettingsChange& change) {
    auto settings = open();
    QList<SettingsChange::Entry> earlier;
    earlier.reserve(change.entries().size());
    for (const SettingsChange::Entry& entry : change.entries()) {
        // Taken just before each step, so a repeated key records its intermediate value. If k is 1
        // and is set to 2 and then 3, the list holds 1, 2; undoing it backwards ends at 1, while
        // forwards would end at 2.
        earlier.append({entry.key, settings->value(entry.key)});
        if (entry.value.isValid())
            settings->setValue(entry.key, entry.value);
        else
            settings->remove(entry.key);
    }
    // setValue and remove change memory first; sync forces the write, so the status is meaningful
    // only after it.
    settings->sync();
    if (settings->status() == QSettings::NoError)
        return;
    // QSettings keeps a change it could not write in a cache shared by every QSettings of the
    // same file, and would serve it to later reads. Putting the earlier values back makes the
    // cache agree with the file again.
    for (auto entry = earlier.crbegin(); entry != earlier.crend(); ++entry) {
        if (entry->value.isValid())
            settings->setValue(entry->key, entry->value);
        else
            settings->remove(entry->key);
    }
    throw SettingsError("не удалось сохранить настройки (нет доступа к папке или нет места на диске)");
}

bool SettingsStore::contains(const QString& key) {
    return open()->contains(key);
}

void SettingsStore::remove(const QString& key) {
    apply(SettingsChange().remove(key));
}

void SettingsStore::useFile(const QString& path) {
    // An empty path brings back the default per-user location.
    overridePath() = path;
}

QString SettingsStore::filePath() {
    return open()->fileName();
}
