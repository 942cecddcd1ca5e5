#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The module's asset bundle: names such as "assets/bip39_en.txt" resolve against the engine asset
// directory the host hands to the module.
class Assets {
public:
    static void setRoot(const QString& directory);
    static QString root();
    static QString path(const QString& name);
    static std::optional<QByteArray> load(const QString& name);
};
