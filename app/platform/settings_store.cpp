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
    if (!ok)
        return std::nullopt;
    return number;
}

void SettingsStore::writeText(const QString& key, const QString& value) {
    auto settings = open();
    settings->setValue(key, value);
    settings->sync();
}

void SettingsStore::writeInt(const QString& key, qint64 value) {
    auto settings = open();
    settings->setValue(key, value);
    settings->sync();
}

bool SettingsStore::contains(const QString& key) {
    return open()->contains(key);
}

void SettingsStore::remove(const QString& key) {
    auto settings = open();
    settings->remove(key);
    settings->sync();
}

void SettingsStore::useFile(const QString& path) {
    overridePath() = path;
}

QString SettingsStore::filePath() {
    return open()->fileName();
}
