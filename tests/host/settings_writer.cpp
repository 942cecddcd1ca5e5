// Writes settings keys one after another until it is killed: "key_N" = N's value, and "N" on
// stdout once key_N has been written. tst_settings_crash kills it mid-way and reads back.

#include "app/platform/settings_store.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>

QString settingsValue(int n) {
    // Long enough that a write takes a while, so kills land inside writes too.
    return QStringLiteral("value %1 ").arg(n).repeated(200);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: vrnt_settings_writer SETTINGS_FILE\n");
        return 2;
    }
    SettingsStore::useFile(QString::fromLocal8Bit(argv[1]));
    for (int n = 0;; ++n) {
        SettingsStore::writeText(QStringLiteral("key_%1").arg(n), settingsValue(n));
        std::printf("%d\n", n);
        std::fflush(stdout);
    }
}
