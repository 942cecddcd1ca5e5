#pragma once

#include "app/version.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// A newer version that the update document offers.
struct UpdateOffer {
    QString version;     // "version": the offered version
    QString downloadUrl; // "download_url": the installer
    QString current;     // "current": the running version

    // The text form the diagnostic line shows: {version: …, download_url: …, current: …}
    QString toString() const;
};

// How a download of the installer ended.
struct InstallOutcome {
    // The installer was verified and started, and the quit hook has run.
    bool started = false;
    // The file that passed the signature check (and was started when `started`); empty when none did.
    QString installer;
    // Why it was not started, for the user; empty when it was.
    QString error;
};

// Finds out whether a newer version is offered, downloads the installer into the user's private
// installer folder, has its signature checked, starts it and ends the program. It only returns
// data and results: showing them is the screens' business. Nothing is kept between calls apart
// from the downloaded file.
class UpdateService {
public:
    // The version of this build (the build's VRNT_VERSION, 1.0.0 unless a release sets another).
    static inline const QString kCurrentVersion = QStringLiteral(VRNT_VERSION_TEXT);
    static constexpr int kCheckDeadlineMs = 10000;
    // Only the wait for the answer to begin is bounded; an installer on a slow line takes as long
    // as it takes.
    static constexpr int kDownloadAnswerDeadlineMs = 600000;

    // The update document (Config::current().effectiveUpdateUrl()) asked once; never fails: any
    // failure, an unusable document or a version that is not newer gives none.
    static QCoro::Task<std::optional<UpdateOffer>> checkForUpdate();

    // Whether `offered` is newer than kCurrentVersion, by the first three dotted pieces read as
    // integers (anything that is not one counts as 0).
    static bool isNewer(const QString& offered);

    // "vrnt_wallet_" + the version with every character outside [letters digits . - _ +]
    // replaced by "_" + "_setup.exe": a name that can never leave the folder it is put in.
    static QString installerFileName(const QString& offered);
    // Where the installer of `offered` is saved: InstallerFolder::path() + "/" + installerFileName.
    static QString installerPath(const QString& offered);

    using ProgressAction = std::function<void(double progress)>;
    // Downloads `url` into the private installer folder, verifies the file's signature, starts it
    // and runs the quit hook. `progress` gets received ÷ announced length after each piece of the
    // body, and nothing when no length was announced.
    static QCoro::Task<InstallOutcome> downloadAndInstall(QString url, ProgressAction progress,
                                                          QString offered);

    // How a verified installer is started; by default InstallerVerifier::startDetached. Tests
    // put a recorder here so nothing is ever run. An empty function restores the default.
    using Launcher = std::function<bool(const QString& path, QString* error)>;
    static void setLauncher(Launcher launcher);

    // How the program ends once the installer runs. The module's entry sets it (the root's
    // teardown, then the event loop exits with 0); without one the network client stops and the
    // event loop exits with 0. An empty function restores that default.
    static void setQuitHandler(std::function<void()> handler);
};
