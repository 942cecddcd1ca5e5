// The signed installer delivered by the wallet's own update flow, under wine: the update document
// offers 1.2.0, the dialog's "Обновить" downloads the installer from 127.0.0.1, WinVerifyTrust
// and the Authenticode chain policy accept it, it is started without arguments, installs for the
// current user and ends with 0; unsigned, altered and foreign-signed installers, and those signed
// under the trusted root by any certificate but the pinned one, are refused with the user's message
// and never started. Then the uninstaller and the shipping installer's /S, and both meeting a
// wallet that does not quit: they wait a bounded time, end with 2 and change nothing.
//
// The update flow starts an installer without arguments, so the delivered installer is the
// variant built with SilentInstall silent; the shipping installer is otherwise the same script and
// is proved silent with /S here. Files: tests/wine/make_signed_installers.sh, made for this run.
#include "app/platform/installer_folder.h"
#include "app/platform/installer_verifier.h"
#include "app/screens/update_dialog.h"
#include "app/screens/update_flow.h"
#include "app/services/http_client.h"
#include "app/services/update_service.h"
#include "app/ui/theme.h"
#include "tests/common/gui_helpers.h"
#include "tests/common/test_env.h"
#include "tests/unit/tst_update_fixtures.h"
#include "tests/wine/installer/windows_session.h"

#include "platform_win/trust.h"

#include <QCoro/QCoroTask>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace update_test;
namespace win = windows_session;

namespace {

const QString kOffered = u"1.2.0"_s;
const QString kUninstallKey = u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VRNT Wallet"_s;
// Generous: an installer of a static Qt program under wine on a shared machine.
constexpr DWORD kProcessLimitMs = 300000;
constexpr int kFolderLimitMs = 300000;
constexpr int kCheckLimitMs = 30000;

QString signedFile(const char* name) {
    return QStringLiteral(VRNT_SIGNED_INSTALLERS "/") + QLatin1String(name);
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray sha256(const QString& path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result();
}

// Where the first section's bytes start in a PE file (its code for the NSIS stub).
qsizetype firstSectionOffset(const QByteArray& pe) {
    const auto* p = reinterpret_cast<const uchar*>(pe.constData());
    if (pe.size() < 0x40)
        return -1;
    const quint32 header = qFromLittleEndian<quint32>(p + 0x3c);
    if (header + 24 > static_cast<quint32>(pe.size()))
        return -1;
    const quint16 optionalSize = qFromLittleEndian<quint16>(p + header + 20);
    const quint32 section = header + 24 + optionalSize;
    if (section + 40 > static_cast<quint32>(pe.size()))
        return -1;
    return qFromLittleEndian<quint32>(p + section + 20); // PointerToRawData
}

enum class Alteration { None, CodeByte, PayloadByte };

// A signed file changed after signing: one byte of the stub's code, or one in the middle of the
// packed files (NSIS keeps them after the sections; the signature covers them).
QByteArray altered(QByteArray bytes, Alteration alteration) {
    qsizetype at = -1;
    if (alteration == Alteration::CodeByte)
        at = firstSectionOffset(bytes) + 0x100;
    else if (alteration == Alteration::PayloadByte)
        at = bytes.size() / 2;
    if (at > 0 && at < bytes.size())
        bytes[at] = static_cast<char>(bytes.at(at) ^ 0x5a);
    return bytes;
}

QWidget* homeStandIn() {
    return new QWidget;
}

// A wallet that does not quit when asked: its single-instance mutex, held by this process, which
// has no window to receive the request. Under an instance name of its own, which the installers
// started meanwhile inherit (they find a wallet by that name, as the program does).
class WalletThatStays {
public:
    WalletThatStays()
        : m_name(u"installer-test-%1"_s.arg(GetCurrentProcessId())) {
        qputenv("VRNT_INSTANCE_NAME", m_name.toUtf8());
        m_mutex = CreateMutexW(nullptr, FALSE, (u"Local\\VRNT-Wallet-"_s + m_name).toStdWString().c_str());
        m_ours = m_mutex != nullptr && GetLastError() != ERROR_ALREADY_EXISTS;
    }
    ~WalletThatStays() {
        if (m_mutex)
            CloseHandle(m_mutex);
        qunsetenv("VRNT_INSTANCE_NAME");
    }
    WalletThatStays(const WalletThatStays&) = delete;
    WalletThatStays& operator=(const WalletThatStays&) = delete;
    bool running() const { return m_ours; }

private:
    QString m_name;
    HANDLE m_mutex = nullptr;
    bool m_ours = false;
};

// How long an installer gives a running wallet to quit (installer.nsi: WALLET_QUIT_STEPS x 250 ms).
constexpr qint64 kWalletQuitWaitMs = 15000;

// What WinVerifyTrust and the chain policy answered for a file, for the log: wine's verdicts are
// its own and worth seeing next to the user's message.
void logVerdict(const QString& path) {
    const platform_win::SignatureCheck check =
        platform_win::VerifyFileSignature(QDir::toNativeSeparators(path).toStdWString());
    const auto hex = [](std::optional<DWORD> value) {
        return value ? u"0x"_s + QString::number(*value, 16).toUpper().rightJustified(8, u'0') : u"none"_s;
    };
    qInfo("WinVerifyTrust 0x%08lX, chain errors %s, policy %s", static_cast<unsigned long>(check.trustResult),
          qPrintable(hex(check.chainErrors)), qPrintable(hex(check.policyError)));
}

// The files of a tree, relative to its root, sorted.
QStringList filesUnder(const QString& root) {
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

} // namespace

class TestInstaller : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void refusedInstallersAreNeverStarted_data();
    void refusedInstallersAreNeverStarted();
    void windowAnswersWhileTheSignatureIsChecked();
    void updateFlowDeliversTheSignedInstaller();
    void shippingInstallerIsSilentWithS();
    void walletThatStaysStopsInstallAndUninstall();

private:
    // What one run of the update flow did.
    struct Delivery {
        int launches = 0;
        int quits = 0;
        QString message;
        QColor messageColor;
        win::Process installer; // the started installer, when one was
    };
    // Offers kOffered with `body` at the download URL, accepts the offer in the dialog and waits
    // until the flow has either started the installer or come back with a message.
    void deliver(const CannedAnswer& download, Delivery* run);
    // The folder holds exactly the staged tree (plus the uninstaller), with the same bytes, and
    // the shortcut and the uninstall entry point at it.
    void verifyInstalled();
    // The uninstall entry's quiet command removes everything the installer put down.
    void uninstallQuietly();

    QString m_baseTemp;
    QString m_installDir;
    QString m_shortcut;
    std::unique_ptr<win::TrustedRoot> m_root;
    std::unique_ptr<QTemporaryDir> m_temp;
};

void TestInstaller::initTestCase() {
    m_baseTemp = QDir::tempPath();
    // Before anything verifies a signature: wine reads the root store once per process.
    m_root = std::make_unique<win::TrustedRoot>(signedFile("ca.der"));
    QVERIFY2(m_root->added(), "the test root could not be added to the current user's root store");
    // The test signer is the pinned one, set as a deployment sets it; a test may take it away.
    const QString signer = QString::fromLatin1(readAll(signedFile("leaf.sha256")).trimmed());
    QVERIFY2(!Config::normalizedFingerprint(signer).isEmpty(), "no fingerprint in leaf.sha256");
    Config config = Config::current();
    config.updateSignerSha256 = signer;
    Config::setCurrent(config);
    QVERIFY(Config::current().effectiveUpdateSigner() != Config::builtInUpdateSigner());
    const QString localAppData = win::localAppDataFolder();
    const QString programs = win::startMenuProgramsFolder();
    QVERIFY2(!localAppData.isEmpty() && !programs.isEmpty(), "no per-user folders in this prefix");
    m_installDir = localAppData + u"/Programs/VRNT Wallet"_s;
    m_shortcut = programs + u"/VRNT Wallet.lnk"_s;
    QVERIFY2(!QFileInfo::exists(m_installDir), qPrintable(m_installDir + u" exists before any install"_s));
    qInfo("installing into %s", qUtf8Printable(m_installDir));
}

void TestInstaller::cleanupTestCase() {
    m_root.reset();
    m_temp.reset();
}

void TestInstaller::init() {
    // A private temporary directory, with the installer folder the update flow saves the
    // download to inside it.
    m_temp.reset();
    m_temp = std::make_unique<QTemporaryDir>(m_baseTemp + u"/vrnt-installer-test-XXXXXX"_s);
    QVERIFY(m_temp->isValid());
    const QByteArray native = QDir::toNativeSeparators(m_temp->path()).toLocal8Bit();
    qputenv("TMP", native);
    qputenv("TEMP", native);
    QCOMPARE(QDir(QDir::tempPath()).canonicalPath(), QDir(m_temp->path()).canonicalPath());
    InstallerFolder::setPath(m_temp->path() + u"/updates"_s);
}

void TestInstaller::cleanup() {
    UpdateService::setLauncher({});
    UpdateService::setQuitHandler({});
    InstallerFolder::setPath({});
    HttpClient::reopen();
}

void TestInstaller::deliver(const CannedAnswer& download, Delivery* run) {
    LoopbackServer server;
    const QString setupUrl = server.url("/vrnt_wallet_1.2.0_setup.exe");
    server.set("/version", json(R"({"app_version":")" + kOffered.toUtf8() + R"(","download_url":")" +
                                setupUrl.toUtf8() + R"("})"));
    server.set("/vrnt_wallet_1.2.0_setup.exe", download);
    Config config = Config::current();
    config.updateUrl = server.url("/version");
    ScopedConfig scoped(config);

    // The product's own start, counted; the started process is taken hold of at once so that its
    // exit code can be read however quickly it ends.
    const QString image = UpdateService::installerFileName(kOffered);
    UpdateService::setLauncher([run, image](const QString& path, QString* error) {
        ++run->launches;
        const bool started = InstallerVerifier::startDetached(path, error);
        if (started)
            run->installer = win::openChild(image);
        return started;
    });
    // Counted here, where the delivery is the subject: how the program really ends is proved with
    // the host window in tests/host/tst_update_quit and with the real program under wine in
    // e2e_win (tests/wine/e2e_wine.sh).
    UpdateService::setQuitHandler([run] { ++run->quits; });

    gui::TestWindow window(&homeStandIn);
    auto task = checkForUpdateAndOffer(window.current());
    // The check itself gives up after 10 s; wait a little longer than that.
    QTRY_VERIFY2_WITH_TIMEOUT(qobject_cast<UpdateDialog*>(gui::openDialog(window.root())), "no update dialog",
                              kCheckLimitMs);
    auto* dialog = qobject_cast<UpdateDialog*>(gui::openDialog(window.root()));
    GUI_CLICK(dialog, UpdateDialog::kUpdate);
    // Either the program would end now, or the offer comes back with the message.
    QTRY_VERIFY_WITH_TIMEOUT(run->quits > 0 || gui::findButton(dialog, UpdateDialog::kLater),
                             kProcessLimitMs);
    run->message = window.messageText();
    run->messageColor = window.messageColor();
    // A program that ends takes its window along; here the dialog is closed by hand.
    dialog->done({});
    QTRY_VERIFY(task.isReady());
}

void TestInstaller::refusedInstallersAreNeverStarted_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("alteration");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("foreignCaConfigured");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("testSignerPinned"); // false: the pin is emptied, the build's own applies

    const int none = int(Alteration::None);
    const QString notTrusted = u"подпись установщика не заверена доверенным центром"_s;
    // Chain, policy and signature all valid: only the pin refuses these two.
    QTest::newRow("signed by another certificate of the trusted root")
        << u"silent_other.exe"_s << none << 200 << false << notTrusted << true;
    QTest::newRow("the right signer, but no pin: the build's own signer")
        << u"silent_signed.exe"_s << none << 200 << false << notTrusted << false;
    QTest::newRow("unsigned") << u"silent_unsigned.exe"_s << none << 200 << false
                              << u"установщик не подписан"_s << true;
    QTest::newRow("packed files altered after signing")
        << u"silent_signed.exe"_s << int(Alteration::PayloadByte) << 200 << false
        << u"подпись установщика не совпадает с его содержимым"_s << true;
    QTest::newRow("code altered after signing")
        << u"silent_signed.exe"_s << int(Alteration::CodeByte) << 200 << false
        << u"подпись установщика не совпадает с его содержимым"_s << true;
    // VRNT_UPDATE_CA_FILE is how Linux, which has no Authenticode trust of its own, learns a
    // root; on Windows the system's stores decide and the setting must not widen them.
    QTest::newRow("signed under a root only the CA file names")
        << u"silent_foreign.exe"_s << none << 200 << true << notTrusted << true;
    QTest::newRow("error page instead of the installer")
        << QString() << none << 200 << false << u"файл не является установщиком Windows"_s << true;
    // Not a download at all: nothing is saved under the installer's name.
    QTest::newRow("error status") << QString() << none << 404 << false << u"сервер ответил кодом 404"_s
                                  << true;
}

void TestInstaller::refusedInstallersAreNeverStarted() {
    QFETCH(QString, file);
    QFETCH(int, alteration);
    QFETCH(int, status);
    QFETCH(bool, foreignCaConfigured);
    QFETCH(QString, reason);
    QFETCH(bool, testSignerPinned);

    QByteArray body = u"<html><body>404 Not Found</body></html>"_s.toUtf8();
    if (!file.isEmpty()) {
        body = altered(readAll(signedFile(qPrintable(file))), Alteration(alteration));
        QVERIFY2(!body.isEmpty(), qPrintable(u"missing "_s + file));
    }
    Config config = Config::current();
    config.updateCaFile = foreignCaConfigured ? signedFile("foreign-ca.pem") : QString();
    if (!testSignerPinned)
        config.updateSignerSha256.clear();
    ScopedConfig scoped(config);

    Delivery run;
    deliver(answer(status, body, status == 200 ? "application/octet-stream" : "text/html"), &run);
    if (QTest::currentTestFailed())
        return;
    const QString saved = UpdateService::installerPath(kOffered);
    if (status == 200) {
        QCOMPARE(readAll(saved), body); // downloaded in full, then refused
        logVerdict(saved);
    } else {
        QVERIFY2(!QFileInfo::exists(saved), "an error answer is saved as the installer");
    }
    QCOMPARE(run.message, UpdateFlow::kErrorPrefix + reason);
    QCOMPARE(run.messageColor, ui::colors::errorBar);
    QCOMPARE(run.launches, 0);
    QCOMPARE(run.quits, 0);
    QVERIFY2(!win::openChild(UpdateService::installerFileName(kOffered)).isValid(),
             "an installer process runs");
    QVERIFY2(!QFileInfo::exists(m_installDir), "something was installed");
    QVERIFY(!win::currentUserKeyExists(kUninstallKey));
}

void TestInstaller::windowAnswersWhileTheSignatureIsChecked() {
    // A turn of the UI thread's loop is counted by a timer due on every one.
    int turns = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, this, [&turns] { ++turns; });
    tick.start(0);
    // WinVerifyTrust hashes the whole installer (megabytes) and builds its chain: had it run on
    // the UI thread, the check would have ended before the loop turned once.
    const QString installer = QFileInfo(signedFile("setup_signed.exe")).absoluteFilePath();
    const InstallerVerdict verdict = QCoro::waitFor(InstallerVerifier::verify(installer));
    QVERIFY2(verdict.trusted, qPrintable(verdict.reason));
    QVERIFY2(turns > 0, "the UI thread's loop stood still while the signature was checked");
    const int before = turns;
    const QByteArray digest = QCoro::waitFor(InstallerVerifier::digestOf(installer));
    QCOMPARE(digest, sha256(installer));
    QVERIFY2(turns > before, "the UI thread's loop stood still while the installer was hashed");
}

void TestInstaller::updateFlowDeliversTheSignedInstaller() {
    const QByteArray installer = readAll(signedFile("silent_signed.exe"));
    QVERIFY(!installer.isEmpty());

    Delivery run;
    deliver(answer(200, installer, "application/octet-stream"), &run);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(run.message.isEmpty(), qPrintable(run.message));
    QCOMPARE(run.launches, 1);
    QCOMPARE(run.quits, 1);
    QVERIFY2(run.installer.isValid(), "the started installer's process was not found");
    QCOMPARE(run.installer.waitForExit(kProcessLimitMs), std::optional<DWORD>(0));
    logVerdict(UpdateService::installerPath(kOffered));

    verifyInstalled();
    uninstallQuietly();
}

void TestInstaller::shippingInstallerIsSilentWithS() {
    const QString installer = QFileInfo(signedFile("setup_signed.exe")).absoluteFilePath();
    QCOMPARE(win::fileVersion(installer), std::optional<QString>(u"1.0.0.1"_s));
    const InstallerVerdict verdict = QCoro::waitFor(InstallerVerifier::verify(installer));
    QVERIFY2(verdict.trusted, qPrintable(verdict.reason));

    const QString command = u"\"%1\" /S"_s.arg(QDir::toNativeSeparators(installer));
    const win::Process process = win::start(command);
    QVERIFY2(process.isValid(), qPrintable(u"cannot start %1 (error %2)"_s.arg(command).arg(GetLastError())));
    QCOMPARE(process.waitForExit(kProcessLimitMs), std::optional<DWORD>(0));

    verifyInstalled();
    uninstallQuietly();
}

// A wallet that does not quit: the installer with /S and the uninstaller wait for it a bounded time,
// then end with 2 having changed nothing (no file copied or removed, the uninstall entry as it was).
// (A wallet that quits when asked, the real program in the tray, is e2e_win's.)
void TestInstaller::walletThatStaysStopsInstallAndUninstall() {
    const QString installer = QFileInfo(signedFile("setup_signed.exe")).absoluteFilePath();
    const QString install = u"\"%1\" /S"_s.arg(QDir::toNativeSeparators(installer));
    {
        WalletThatStays wallet;
        QVERIFY(wallet.running());
        QElapsedTimer waited;
        waited.start();
        const win::Process process = win::start(install);
        QVERIFY2(process.isValid(), qPrintable(u"cannot start "_s + install));
        QCOMPARE(process.waitForExit(kProcessLimitMs), std::optional<DWORD>(2));
        QVERIFY2(waited.elapsed() >= kWalletQuitWaitMs - 1000, "the installer gave up without waiting");
        QVERIFY2(!QFileInfo::exists(m_installDir), "the installer copied files while the wallet ran");
        QVERIFY(!win::currentUserKeyExists(kUninstallKey));
        QVERIFY(!QFileInfo::exists(m_shortcut));
    }

    const win::Process process = win::start(install);
    QCOMPARE(process.waitForExit(kProcessLimitMs), std::optional<DWORD>(0));
    verifyInstalled();
    if (QTest::currentTestFailed())
        return;
    {
        WalletThatStays wallet;
        QVERIFY(wallet.running());
        // Run in place (NSIS's "_?=", unquoted, last), so that its own exit code is the outcome.
        const QString nativeDir = QDir::toNativeSeparators(m_installDir);
        const QString uninstall = u"\"%1\\uninstall.exe\" /S _?=%1"_s.arg(nativeDir);
        const win::Process uninstaller = win::start(uninstall);
        QVERIFY2(uninstaller.isValid(), qPrintable(u"cannot start "_s + uninstall));
        QCOMPARE(uninstaller.waitForExit(kProcessLimitMs), std::optional<DWORD>(2));
        verifyInstalled(); // every file, the shortcut and the entry are still there
    }
    uninstallQuietly();
}

void TestInstaller::verifyInstalled() {
    const QString stage = QStringLiteral(VRNT_INSTALLER_STAGE);
    const QStringList staged = filesUnder(stage);
    QVERIFY2(staged.contains(u"data/app.so"_s), "the staged tree has no module");
    QStringList expected = staged;
    expected << u"uninstall.exe"_s;
    expected.sort();
    QCOMPARE(filesUnder(m_installDir), expected);
    for (const QString& file : staged) {
        QVERIFY2(sha256(m_installDir + u"/"_s + file) == sha256(stage + u"/"_s + file),
                 qPrintable(u"installed copy differs: "_s + file));
    }
    const QString program = m_installDir + u"/vrnt_wallet.exe"_s;
    if (staged.contains(u"vrnt_wallet.exe"_s))
        QVERIFY(QFileInfo(program).isFile());
    else
        qInfo("the install tree holds no vrnt_wallet.exe yet; only the shortcut names it");

    const std::optional<QString> target = win::shortcutTarget(m_shortcut);
    QVERIFY2(target, qPrintable(u"no readable shortcut at "_s + m_shortcut));
    QCOMPARE(target->compare(program, Qt::CaseInsensitive), 0);

    const QString nativeDir = QDir::toNativeSeparators(m_installDir);
    const auto value = [](const char* name) {
        return win::currentUserText(kUninstallKey, QLatin1String(name)).value_or(u"<missing>"_s);
    };
    QCOMPARE(value("DisplayName"), u"VRNT Wallet"_s);
    QCOMPARE(value("DisplayVersion"), u"1.0.0"_s);
    QCOMPARE(value("Publisher"), u"Varnet"_s);
    QCOMPARE(value("InstallLocation").compare(nativeDir, Qt::CaseInsensitive), 0);
    QCOMPARE(value("UninstallString").compare(u"\"%1\\uninstall.exe\""_s.arg(nativeDir), Qt::CaseInsensitive),
             0);
    QCOMPARE(value("QuietUninstallString")
                 .compare(u"\"%1\\uninstall.exe\" /S"_s.arg(nativeDir), Qt::CaseInsensitive),
             0);
}

void TestInstaller::uninstallQuietly() {
    const std::optional<QString> command = win::currentUserText(kUninstallKey, u"QuietUninstallString"_s);
    QVERIFY(command);
    const win::Process process = win::start(*command);
    QVERIFY2(process.isValid(),
             qPrintable(u"cannot start %1 (error %2)"_s.arg(*command).arg(GetLastError())));
    // The uninstaller hands over to a copy of itself in the temporary directory, so that it can
    // remove its own file, and ends at once; the copy's work shows in the folder.
    QCOMPARE(process.waitForExit(kProcessLimitMs), std::optional<DWORD>(0));
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(m_installDir), kFolderLimitMs);
    QVERIFY(!QFileInfo::exists(m_shortcut));
    QTRY_VERIFY_WITH_TIMEOUT(!win::currentUserKeyExists(kUninstallKey), kFolderLimitMs);
}

QTEST_MAIN(TestInstaller)
#include "tst_installer.moc"
