#pragma once

// A stored wallet in a private home for a program the bench starts: settings, key file and XDG
// folders under a temporary directory, written before the program starts, so that it opens straight
// on its home screen and unseals the wallet with the key file (no Secret Service is reachable).

#include "app/platform/sealed_storage.h"
#include "app/platform/settings_store.h"
#include "app/services/wallet_service.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace bench {

class StoredWallet {
public:
    explicit StoredWallet(const QString& phrase) {
        const QString appData = dataHome() + QStringLiteral("/Varnet/VRNT Wallet");
        QDir().mkpath(appData);
        QDir().mkpath(configHome() + QStringLiteral("/Varnet"));
        SealedStorage::useKeyFileOnly(appData);
        SettingsStore::useFile(configHome() + QStringLiteral("/Varnet/VRNT Wallet.ini"));
        WalletService::saveWalletSync(phrase);
        m_address = WalletService::getAddressSync().value_or(QString());
    }
    StoredWallet(const StoredWallet&) = delete;
    StoredWallet& operator=(const StoredWallet&) = delete;

    QString address() const { return m_address; }

    // Points a program's environment at this home.
    void addTo(QProcessEnvironment& env) const {
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=") + m_home.filePath(QStringLiteral("no-bus")));
    }

private:
    QString configHome() const { return m_home.filePath(QStringLiteral("config")); }
    QString dataHome() const { return m_home.filePath(QStringLiteral("data")); }

    QTemporaryDir m_home;
    QString m_address;
};

} // namespace bench
