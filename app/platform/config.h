#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The four settings the wallet is deployed with (plus the CA file the installer check may trust and
// the certificate that must have signed an installer).
// Sources, later ones winning: data/config.ini beside the program, environment variables, and
// command-line options "--NAME=value" with the same names as the variables.
struct Config {
    QStringList nodes;      // VRNT_NODES: exactly three base URLs, walked in this order
    QString updateUrl;      // VRNT_UPDATE_URL: empty means first node + "/version"
    QString tronApi;        // VRNT_TRON_API
    QString depositAddress; // VRNT_DEPOSIT_ADDRESS: empty means none configured
    QString updateCaFile;   // VRNT_UPDATE_CA_FILE: extra trust anchor for installer signatures
    // VRNT_UPDATE_SIGNER_SHA256: SHA-256 of the DER certificate that must have signed an installer,
    // 64 hex digits. Never empty after load(): an empty value means the build's own signer.
    QString updateSignerSha256;

    QString effectiveUpdateUrl() const;
    // updateSignerSha256 in lower-case hex; the build's own signer when it holds no fingerprint
    // (a Config made by hand), so that no value ever means "any signer".
    QString effectiveUpdateSigner() const;
    // The signer this build trusts (VRNT_UPDATE_SIGNER_SHA256 at configure time), lower-case hex.
    static QString builtInUpdateSigner();
    // 64 hex digits, optionally in pairs separated by ':', as lower-case hex; empty when not that.
    static QString normalizedFingerprint(const QString& text);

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
