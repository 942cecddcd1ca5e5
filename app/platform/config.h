#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The four settings the wallet is deployed with (plus the CA file the installer check may trust).
// Sources, later ones winning: data/config.ini beside the program, environment variables, and
// command-line options "--NAME=value" with the same names as the variables.
struct Config {
    QStringList nodes;      // VRNT_NODES: exactly three base URLs, walked in this order
    QString updateUrl;      // VRNT_UPDATE_URL: empty means first node + "/version"
    QString tronApi;        // VRNT_TRON_API
    QString depositAddress; // VRNT_DEPOSIT_ADDRESS: empty means none configured
    QString updateCaFile;   // VRNT_UPDATE_CA_FILE: extra trust anchor for installer signatures

    QString effectiveUpdateUrl() const;

    struct Loaded;
    // Reads and checks all sources; on a bad value returns the message to print.
    static Loaded load(const QString& iniPath, const QStringList& arguments);
    static Config defaults();

    static const Config& current();
    static void setCurrent(const Config& config);
};

struct Config::Loaded {
    std::optional<Config> config;
    QString error;
};
