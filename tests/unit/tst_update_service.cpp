// The update service against loopback servers: the version rule, the update document check,
// and the download into the private installer folder with its signature check before anything is
// started; failures reach the user through the update flow's message.
#include "app/platform/installer_folder.h"
#include "app/platform/installer_verifier.h"
#include "app/screens/update_flow.h"
#include "app/services/http_client.h"
#include "app/services/update_service.h"
#include "app/ui/theme.h"
#include "tests/common/devnet_fixture.h"
#include "tests/common/gui_helpers.h"
#include "tests/common/test_env.h"
#include "tests/unit/tst_update_fixtures.h"

#include <QCoro/QCoroTask>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;
using namespace update_test;

namespace {

// The address is only read by these tests, not fetched. The rows that answer 500 and 404 send this
// same body as the row that gives an offer, so there the status alone makes the difference.
const QByteArray kOfferDocument = R"({"app_version":"1.2.0","download_url":"http://127.0.0.1:9/setup.exe"})";

// The downloads are signed here with the Linux tools openssl and osslsigncode, checked with
// osslsigncode and started as Unix programs, none of which a Windows program can run. Windows checks
// installers with WinVerifyTrust, which platform_win's test_trust covers under wine.
#ifdef Q_OS_WIN
#define SKIP_ON_WINDOWS() QSKIP("installers are signed, checked and started with Linux tools here")
#else
// Leaves an empty statement at the call. The Windows form holds QSKIP, which returns from the
// function it stands in, so the macro belongs directly in a test function; in a helper it would
// only leave the helper.
#define SKIP_ON_WINDOWS()
#endif

// Everything else as the test case set it up: the test key's certificate is the pinned signer.
Config configWithUpdateUrl(const QString& url, const QString& caFile = {}) {
    // Copies the current configuration instead of building a fresh one, because the pin set in
    // initTestCase lives there and a default Config would lose it.
    Config config = Config::current();
    config.updateUrl = url;
    // Left empty, the test CA is not trusted. The row "signed, CA not trusted" relies on this to
    // have a correctly signed file refused.
    config.updateCaFile = caFile;
    return config;
}

// Counts the turns of the UI thread's event loop, through a timer that fires on every one.
class LoopTurns {
public:
    // The lambda holds this, which is fine only because the timer is a member: the connection ends
    // with the object.
    LoopTurns() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { ++m_turns; });
        // An interval of 0 fires whenever the loop comes round, and not before control returns to
        // the loop. Code that blocks the UI thread therefore leaves the count where it was.
        m_timer.start(0);
    }
    int count() const { return m_turns; }

private:
    QTimer m_timer;
    int m_turns = 0;
};

// What a download started and ended, instead of running anything.
struct Recorder {
    // The two hooks are static in UpdateService and capture this, so a Recorder has to outlive the
    // download it watches. Use one at a time: a second would take over the hooks, and its
    // destructor would clear them for both.
    Recorder() {
        UpdateService::setLauncher([this](const QString& path, QString* error) {
            // Noted before the outcome is decided, so a start that fails still counts as an
            // attempt; failedStartDoesNotQuit expects one entry here and no quit.
            launched << path;
            if (!launchSucceeds && error)
                *error = u"не удалось запустить установщик"_s;
            // Read when the launcher is called, not when it is installed, so a test may change the
            // flag after constructing the Recorder.
            return launchSucceeds;
        });
        UpdateService::setQuitHandler([this] { ++quits; });
    }
    ~Recorder() {
        // Without this the service would keep lambdas that point into a destroyed Recorder, and
        // the next download would call them.
        UpdateService::setLauncher({});
        UpdateService::setQuitHandler({});
    }
    QStringList launched;
    int quits = 0;
    bool launchSucceeds = true;
};

// Handed to gui::TestWindow as the maker of its screen. The tests look only at the window's
// message, so a bare widget will do.
QWidget* emptyScreen() {
    return new QWidget;
}

// ErrorPage and HtmlPage send the same HTML body and differ in the status, 404 against 200: the
// first is refused by its status, the second only once the saved file is examined.
enum class Payload { Signed, SignedByAnother, Unsigned, Tampered, ErrorPage, HtmlPage };

// What the pinned signer is set to for a download: the test key's certificate, or a value that
// must fall back to the build's own signer (which the test key is not).
enum class Pin { TestKey, Empty, Wildcard, Garbled };

// What stands where the installer folder goes before a download.
enum class FolderBefore { Nothing, Mode0777, Mode0755, SymbolicLink, File, OtherOwner };

// What happens to the downloaded file (or its folder) right after the signature check passed.
enum class AfterCheck { Nothing, ReplacedBySignedFile, ChangedInPlace, FolderToOtherOwner };

#ifndef Q_OS_WIN
// An unprivileged user and group present on Debian.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// Uses lstat, so a symbolic link is reported as itself and not as the folder behind it. A failed
// call gives 0, which cannot pass for the 0700 the caller expects.
mode_t modeOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    // Drops the file type and keeps the permission bits with setuid, setgid and sticky: a private
    // folder's 040700 becomes 0700, while a stray sticky bit would remain as 01700 and fail the
    // comparison.
    return st.st_mode & 07777;
}
#endif

// A missing file, an unreadable one and an empty one all give an empty array. Where the difference
// matters, the folder's entries have to be checked as well.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The macro must stand at global scope, which is why these follow the unnamed namespace. It makes
// the enums usable as test table columns that QFETCH can read.
Q_DECLARE_METATYPE(Payload)
Q_DECLARE_METATYPE(Pin)
Q_DECLARE_METATYPE(FolderBefore)
Q_DECLARE_METATYPE(AfterCheck)

class TestUpdateService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test finds the private slots by name: initTestCase runs once before all tests, cleanup
    // after every test row, and a slot ending in _data fills the table for the slot of the same
    // name without the ending.
    void initTestCase();
    void cleanup();

    void isNewer_data();
    void isNewer();
    void installerFileName_data();
    void installerFileName();

    void checkReadsTheDocument_data();
    void checkReadsTheDocument();
    void checkAsksOnlyTheFirstNode();
    void checkGivesUpAfterItsDeadline();
    void offerTextForTheLog();

    void downloadVerifiesBeforeStarting_data();
    void downloadVerifiesBeforeStarting();
    void onlyThePinnedSignerIsAccepted_data();
    void onlyThePinnedSignerIsAccepted();
    void theWindowAnswersWhileTheSignatureIsChecked();
    void installerDigestIsTakenOffTheUiThread();
    void downloadReportsProgressOnlyWithALength_data();
    void downloadReportsProgressOnlyWithALength();
    void versionCannotLeaveTheInstallerFolder();
    void downloadFailuresShowTheMessage_data();
    void downloadFailuresShowTheMessage();
    void missingVerifierRefuses();
    void defaultInstallerFolderIsPerUser();
    void installerFolderIsPrivate_data();
    void installerFolderIsPrivate();
    void interruptedDownloadNeverReplacesTheInstaller_data();
    void interruptedDownloadNeverReplacesTheInstaller();
    void installerChangedAfterTheCheckIsNotStarted_data();
    void installerChangedAfterTheCheckIsNotStarted();
    void failedStartDoesNotQuit();
    void startDetachedRunsTheFileWithoutArguments();

private:
    // Serves the payload at "/setup.exe" and runs downloadAndInstall over a test window.
    struct Run {
        bool started = false;
        QString message;
        QColor messageColor;
    };
    Run download(LoopbackServer& server, const QString& version, QList<double>* progress = nullptr);

    // Filled once by initTestCase and shared by the tests. On Windows the byte arrays stay empty,
    // so a test that uses them has to skip there. Both signed arrays come from the same unsigned
    // bytes, so they differ only through the signer.
    SigningKit m_kit;
    QByteArray m_unsigned;
    QByteArray m_signed;
    QByteArray m_signedByAnother;
};

// The kit has to exist before anything can be signed. A failed check here keeps Qt Test from
// running the tests at all, so they may take non-empty payloads for granted.
void TestUpdateService::initTestCase() {
#ifdef Q_OS_WIN
    return; // no signing kit: the tests that need one are skipped
#endif
    QString error;
    QVERIFY2(m_kit.create(&error), qPrintable(error));
    m_unsigned = minimalPe();
    m_signed = m_kit.sign(m_unsigned, &error);
    QVERIFY2(!m_signed.isEmpty(), qPrintable(error));
    m_signedByAnother = m_kit.sign(m_unsigned, &error, SigningKit::Signer::Other);
    QVERIFY2(!m_signedByAnother.isEmpty(), qPrintable(error));
    // Pinned the way a deployment overrides it; every test's configuration starts from here.
    Config config = Config::current();
    config.updateSignerSha256 = m_kit.fingerprint();
    Config::setCurrent(config);
    // If the test key were the build's own signer, the tests that expect a fallback to that signer
    // could not tell it from the override, and their refusals would turn into starts.
    QVERIFY(Config::current().effectiveUpdateSigner() != Config::builtInUpdateSigner());
}

// Runs after failed rows too. Some tests point the verifier at a wrapper script in a temporary
// folder that is gone by now; without the reset the next test would try to run it.
void TestUpdateService::cleanup() {
    InstallerVerifier::setVerifierProgram({});
    HttpClient::reopen();
}

// The offers are compared with the running version, 1.0.0 in this build. Up to three pieces count,
// the first that differs decides, and a missing or unreadable piece is 0: "1.1" reads as 1, 1, 0
// and is newer at the second piece, while "1.0" reads as 1, 0, 0 and is the same.
void TestUpdateService::isNewer_data() {
    QTest::addColumn<QString>("offered");
    QTest::addColumn<bool>("newer");
    QTest::newRow("patch") << u"1.0.1"_s << true;
    QTest::newRow("minor, two pieces") << u"1.1"_s << true;
    QTest::newRow("major, one piece") << u"2"_s << true;
    QTest::newRow("same") << u"1.0.0"_s << false;
    QTest::newRow("same, two pieces") << u"1.0"_s << false;
    QTest::newRow("older") << u"0.9.9"_s << false;
    QTest::newRow("fourth piece ignored") << u"1.0.0.5"_s << false;
    QTest::newRow("suffix makes the piece 0") << u"1.0.0-beta"_s << false;
    QTest::newRow("letter piece is 0, third decides") << u"1.a.1"_s << true;
    QTest::newRow("white space and signs") << u" 1 . +0 .\t2 "_s << true;
    // The sign is honoured: -1 is less than 0, so the second piece settles it as older and the 9
    // is not reached. Were the piece taken as 0, the 9 would make this offer newer.
    QTest::newRow("negative piece") << u"1.-1.9"_s << false;
    // Twenty nines do not fit even 64 bits. The piece becomes 0 instead of wrapping or saturating,
    // which leaves 1.0.0, the same version.
    QTest::newRow("too large is not a number") << u"1.0.99999999999999999999"_s << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("no digits") << u"new"_s << false;
}

void TestUpdateService::isNewer() {
    QFETCH(QString, offered);
    QFETCH(bool, newer);
    QCOMPARE(UpdateService::isNewer(offered), newer);
}

// Letters, digits, dot, hyphen, underscore and plus survive; every other character becomes one
// underscore. For C:\a/b c the colon and backslash give the two underscores after C. Dots may
// stay, since without a separator ".." is merely part of a name.
void TestUpdateService::installerFileName_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << u"1.2.0"_s << u"vrnt_wallet_1.2.0_setup.exe"_s;
    QTest::newRow("kept characters") << u"2.0-rc_1+b7"_s << u"vrnt_wallet_2.0-rc_1+b7_setup.exe"_s;
    QTest::newRow("parent directories") << u"../../x"_s << u"vrnt_wallet_.._.._x_setup.exe"_s;
    QTest::newRow("separators and drive") << u"C:\\a/b c"_s << u"vrnt_wallet_C__a_b_c_setup.exe"_s;
}

void TestUpdateService::installerFileName() {
    QFETCH(QString, version);
    QFETCH(QString, name);
    QCOMPARE(UpdateService::installerFileName(version), name);
}

// An offer needs status 200, a JSON object, both keys as non-empty strings, and a newer version.
// The rows with a missing, empty or wrongly typed value otherwise carry 2.0.0 or a good address,
// so a lenient reader would return an offer and fail the row.
void TestUpdateService::checkReadsTheDocument_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("offered"); // empty: no offer

    QTest::newRow("newer") << 200 << kOfferDocument << u"1.2.0"_s;
    // The "version" key is a decoy: read by mistake, it would offer 9 instead of 1.0.1.
    QTest::newRow("other keys ignored")
        << 200
        << QByteArray(R"({"version":"9","app_version":"1.0.1","download_url":"http://h/x","chain":"Varnet"})")
        << u"1.0.1"_s;
    QTest::newRow("same version") << 200
                                  << QByteArray(R"({"app_version":"1.0.0","download_url":"http://h/x"})")
                                  << QString();
    QTest::newRow("older version") << 200
                                   << QByteArray(R"({"app_version":"0.9","download_url":"http://h/x"})")
                                   << QString();
    QTest::newRow("download_url missing") << 200 << QByteArray(R"({"app_version":"2.0.0"})") << QString();
    QTest::newRow("download_url empty")
        << 200 << QByteArray(R"({"app_version":"2.0.0","download_url":""})") << QString();
    QTest::newRow("download_url null")
        << 200 << QByteArray(R"({"app_version":"2.0.0","download_url":null})") << QString();
    QTest::newRow("app_version missing")
        << 200 << QByteArray(R"({"download_url":"http://h/x"})") << QString();
    // Turned into text, the number 2 would count as newer than 1.0.0. It is the JSON type that
    // rules the offer out.
    QTest::newRow("app_version a number")
        << 200 << QByteArray(R"({"app_version":2,"download_url":"http://h/x"})") << QString();
    QTest::newRow("download_url an object")
        << 200 << QByteArray(R"({"app_version":"2.0.0","download_url":{"u":"http://h/x"}})") << QString();
    QTest::newRow("array body") << 200
                                << QByteArray(R"([{"app_version":"2.0.0","download_url":"http://h/x"}])")
                                << QString();
    QTest::newRow("string body") << 200 << QByteArray(R"("2.0.0")") << QString();
    QTest::newRow("not JSON") << 200 << QByteArray("<html>2.0.0</html>") << QString();
    QTest::newRow("500 with a document") << 500 << kOfferDocument << QString();
    QTest::newRow("404") << 404 << kOfferDocument << QString();
}

void TestUpdateService::checkReadsTheDocument() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, offered);
    LoopbackServer server;
    server.set("/doc", json(body, status));
    ScopedConfig config(configWithUpdateUrl(server.url("/doc")));

    const std::optional<UpdateOffer> offer = QCoro::waitFor(UpdateService::checkForUpdate());
    // Having no offer is also what a request that went nowhere would give, so the hit count shows
    // that the document was really fetched, and fetched once.
    QCOMPARE(server.hits("/doc"), 1);
    QCOMPARE(offer.has_value(), !offered.isEmpty());
    if (offer) {
        QCOMPARE(offer->version, offered);
        QVERIFY(offer->downloadUrl.startsWith(u"http://"_s));
        // The running version travels with the offer. It is the same 1.0.0 that the isNewer rows
        // are measured against.
        QCOMPARE(offer->current, u"1.0.0"_s);
    }
}

// All three nodes get the same newer version, so any of them could supply the offer. The offer
// cannot tell which node was asked; only the request counts can.
void TestUpdateService::checkAsksOnlyTheFirstNode() {
    DevnetFixture fx;
    devnet::NodeInfo info;
    info.appVersion = u"1.1.0"_s;
    info.downloadUrl = u"http://127.0.0.1:9/vrnt_setup.exe"_s;
    for (int i = 0; i < 3; ++i)
        fx.node(i).setInfo(info);
    Config config = fx.config();
    config.updateUrl.clear(); // the default: first node + "/version"
    ScopedConfig scoped(config);

    const std::optional<UpdateOffer> offer = QCoro::waitFor(UpdateService::checkForUpdate());
    QVERIFY(offer);
    QCOMPARE(offer->version, u"1.1.0"_s);
    QCOMPARE(offer->downloadUrl, info.downloadUrl);
    QCOMPARE(fx.node(0).requestCount(u"/version"_s), 1);

    // No failover: a first node that is down means no offer, and the others are not asked.
    fx.node(0).setFault(devnet::Fault::down());
    QVERIFY(!QCoro::waitFor(UpdateService::checkForUpdate()));
    // The counts cover both checks, the one that succeeded and the one with the first node down,
    // so a request sent to another node in either would show here.
    QCOMPARE(fx.node(1).requestCount(u"/version"_s) + fx.node(2).requestCount(u"/version"_s), 0);
}

void TestUpdateService::checkGivesUpAfterItsDeadline() {
    LoopbackServer server;
    CannedAnswer never;
    never.hang = true;
    server.set("/doc", never);
    ScopedConfig config(configWithUpdateUrl(server.url("/doc")));
    ScopedDeadlineScale fast(0.005); // 10 s -> 50 ms

    QVERIFY(!QCoro::waitFor(UpdateService::checkForUpdate()));
    // One hit shows that the request arrived and was left unanswered, and that the check did not
    // try again after giving up.
    QCOMPARE(server.hits("/doc"), 1);
}

void TestUpdateService::offerTextForTheLog() {
    // Filled by position: the offered version, the download address, the running version. The
    // expected text depends on that order.
    const UpdateOffer offer{u"1.2.0"_s, u"http://h/s.exe"_s, u"1.0.0"_s};
    QCOMPARE(offer.toString(), u"{version: 1.2.0, download_url: http://h/s.exe, current: 1.0.0}"_s);
}

// Goes through UpdateFlow so that both the result and what the user sees can be checked. Each call
// has its own window, so a message cannot come from an earlier run. The caller sets the answer for
// "/setup.exe" first; progress may be null when the values do not matter.
TestUpdateService::Run TestUpdateService::download(LoopbackServer& server, const QString& version,
                                                   QList<double>* progress) {
    gui::TestWindow window(&emptyScreen);
    Run run;
    run.started = QCoro::waitFor(UpdateFlow::downloadAndInstall(
        window.root(), server.url("/setup.exe"),
        [progress](double value) {
            if (progress)
                *progress << value;
        },
        version));
    // The message has to be read while the window still exists; it goes away when this function
    // returns, and the Run keeps the copies.
    run.message = window.messageText();
    run.messageColor = window.messageColor();
    return run;
}

// Each refusal is compared in full, so a row passes only when the file is turned down for its own
// reason and not merely turned down.
void TestUpdateService::downloadVerifiesBeforeStarting_data() {
    QTest::addColumn<Payload>("payload");
    QTest::addColumn<bool>("trustTestCa");
    QTest::addColumn<QString>("refusal"); // empty: started

    QTest::newRow("signed by the configured CA") << Payload::Signed << true << QString();
    QTest::newRow("unsigned") << Payload::Unsigned << true << u"установщик не подписан"_s;
    QTest::newRow("signed, one byte changed")
        << Payload::Tampered << true << u"подпись установщика не совпадает с его содержимым"_s;
    QTest::newRow("signed, CA not trusted")
        << Payload::Signed << false << u"подпись установщика не заверена доверенным центром"_s;
    QTest::newRow("error page with a success status")
        << Payload::HtmlPage << true << u"файл не является установщиком Windows"_s;
    // Not a download at all: nothing is saved under the installer's name, nothing is checked.
    QTest::newRow("error status") << Payload::ErrorPage << true << u"сервер ответил кодом 404"_s;
}

// Sends one payload and checks the whole result: what is left in the folder, what was launched,
// whether the application was told to quit, and the message with its colour. A refused run must
// leave the Recorder untouched.
void TestUpdateService::downloadVerifiesBeforeStarting() {
    SKIP_ON_WINDOWS();
    QFETCH(Payload, payload);
    QFETCH(bool, trustTestCa);
    QFETCH(QString, refusal);
    ScopedInstallerFolder folder;
    Recorder recorder;
    ScopedConfig config(configWithUpdateUrl({}, trustTestCa ? m_kit.caFile() : QString()));

    QByteArray body = payload == Payload::Unsigned ? m_unsigned : m_signed;
    // Flipping the lowest bit keeps the length and leaves the headers and the signature in place.
    // The file is thus still a signed installer, and the refusal has to come from its contents no
    // longer matching, not from a missing signature.
    if (payload == Payload::Tampered)
        body[0x300] = static_cast<char>(body.at(0x300) ^ 0x01); // inside the signed code section
    LoopbackServer server;
    if (payload == Payload::ErrorPage)
        server.set("/setup.exe", answer(404, "<h1>Not Found</h1>", "text/html"));
    else if (payload == Payload::HtmlPage)
        server.set("/setup.exe", answer(200, "<h1>Not Found</h1>", "text/html"));
    else
        server.set("/setup.exe", answer(200, body, "application/octet-stream"));

    const Run run = download(server, u"1.2.0"_s);
    const QString path = folder.file(u"vrnt_wallet_1.2.0_setup.exe"_s);
    // Shows that the service really works in the test's own folder; otherwise the checks on the
    // folder below would look in the wrong place.
    QCOMPARE(UpdateService::installerPath(u"1.2.0"_s), path);
    // The signature is checked on the saved file, so a refused installer is still on disk
    // afterwards. Only the 404 leaves the folder empty, with no partial file either.
    if (payload == Payload::ErrorPage)
        QCOMPARE(folder.entries(), QStringList());
    else
        QVERIFY2(QFileInfo::exists(path), "a complete download stays in the installer folder");
    if (refusal.isEmpty()) {
        QVERIFY(run.started);
        QCOMPARE(recorder.launched, QStringList{path});
        QCOMPARE(recorder.quits, 1);
        QCOMPARE(run.message, QString());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), body);
    } else {
        QVERIFY(!run.started);
        QCOMPARE(recorder.launched, QStringList());
        QCOMPARE(recorder.quits, 0);
        QCOMPARE(run.message, UpdateFlow::kErrorPrefix + refusal);
        QCOMPARE(run.messageColor, ui::colors::errorBar);
    }
}

void TestUpdateService::onlyThePinnedSignerIsAccepted_data() {
    QTest::addColumn<Payload>("payload");
    QTest::addColumn<Pin>("pin");
    QTest::addColumn<bool>("started");

    QTest::newRow("own signer") << Payload::Signed << Pin::TestKey << true;
    // Same trusted CA, valid chain, valid signature: only the pin refuses it.
    QTest::newRow("another signer of the trusted CA") << Payload::SignedByAnother << Pin::TestKey << false;
    // No value ever means "anyone": each of these is the build's own signer, not the test key.
    QTest::newRow("pin empty: the build's signer") << Payload::Signed << Pin::Empty << false;
    QTest::newRow("pin a wildcard: the build's signer") << Payload::Signed << Pin::Wildcard << false;
    QTest::newRow("pin not a fingerprint: the build's signer") << Payload::Signed << Pin::Garbled << false;
    QTest::newRow("another signer, pin empty") << Payload::SignedByAnother << Pin::Empty << false;
}

// The test CA is trusted in every row, so the chain is good for both signers and the outcome rests
// on the pin alone.
void TestUpdateService::onlyThePinnedSignerIsAccepted() {
    SKIP_ON_WINDOWS();
    QFETCH(Payload, payload);
    QFETCH(Pin, pin);
    QFETCH(bool, started);
    ScopedInstallerFolder folder;
    Recorder recorder;
    Config config = configWithUpdateUrl({}, m_kit.caFile());
    // Changes only the local copy. Nothing sees the new pin until ScopedConfig makes the copy
    // current, so the switch has to come first.
    switch (pin) {
    case Pin::TestKey:
        break;
    case Pin::Empty:
        config.updateSignerSha256.clear();
        break;
    case Pin::Wildcard:
        config.updateSignerSha256 = u"*"_s;
        break;
    case Pin::Garbled: // one digit short
        config.updateSignerSha256 = m_kit.fingerprint().chopped(1);
        break;
    }
    ScopedConfig scoped(config);
    const QByteArray body = payload == Payload::Signed ? m_signed : m_signedByAnother;
    LoopbackServer server;
    server.set("/setup.exe", answer(200, body, "application/octet-stream"));

    const Run run = download(server, u"1.2.0"_s);
    QCOMPARE(run.started, started);
    if (started) {
        QCOMPARE(recorder.launched, QStringList{folder.file(u"vrnt_wallet_1.2.0_setup.exe"_s)});
        QCOMPARE(run.message, QString());
    } else {
        QCOMPARE(recorder.launched, QStringList());
        QCOMPARE(recorder.quits, 0);
        // The text is the same as for a CA that is not trusted: the user is not told whether the
        // chain or the pin turned the file down.
        QCOMPARE(run.message,
                 UpdateFlow::kErrorPrefix + u"подпись установщика не заверена доверенным центром"_s);
    }
}

// Two files synchronise the test with the verifier: the wrapper creates "started" when it runs and
// then waits for "gate", which the test creates. In between the check is certainly under way, so
// the state of the loop and of the task can be observed without guessing at times.
void TestUpdateService::theWindowAnswersWhileTheSignatureIsChecked() {
    SKIP_ON_WINDOWS();
    ScopedInstallerFolder folder;
    Recorder recorder;
    ScopedConfig config(configWithUpdateUrl({}, m_kit.caFile()));
    // The real osslsigncode, held until the test lets it go: a check as slow as the test wants.
    QTemporaryDir tools;
    const QString real = QStandardPaths::findExecutable(u"osslsigncode"_s);
    QVERIFY2(!real.isEmpty(), "osslsigncode is installed");
    const QString started = tools.filePath(u"started"_s);
    const QString gate = tools.filePath(u"gate"_s);
    const QString wrapper = tools.filePath(u"held-verifier"_s);
    QFile script(wrapper);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The script creates the first file, polls every 10 ms for the second, then replaces itself
    // with the real tool through exec, so the tool's output and exit code reach the caller
    // unchanged. The quoted "$@" keeps arguments that contain spaces whole.
    script.write(u"#!/bin/sh\n: > '%1'\nwhile [ ! -e '%2' ]; do sleep 0.01; done\nexec '%3' \"$@\"\n"_s
                     .arg(started, gate, real)
                     .toUtf8());
    // Linux refuses to execute a file that is still open for writing, and buffered text might not
    // have reached the disk, so the script is closed before use.
    script.close();
    QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    InstallerVerifier::setVerifierProgram(wrapper);
    LoopbackServer server;
    server.set("/setup.exe", answer(200, m_signed, "application/octet-stream"));

    gui::TestWindow window(&emptyScreen);
    // The task is kept instead of waited for: a QCoro task starts running at once, and the test
    // needs to look in while it is pending. The empty argument stands for no progress callback.
    auto task = UpdateFlow::downloadAndInstall(window.root(), server.url("/setup.exe"), {}, u"1.2.0"_s);
    QTRY_VERIFY2(QFileInfo::exists(started), "the verifier was never started");
    // The check is under way and cannot end; the UI thread goes on turning all the same.
    LoopTurns turns;
    QTRY_VERIFY(turns.count() >= 20);
    QVERIFY2(!task.isReady(), "the check ended while its verifier was held");
    // Opening for writing creates the file, and its existence is all the wrapper waits for.
    QFile opened(gate);
    QVERIFY(opened.open(QIODevice::WriteOnly));
    QVERIFY(QCoro::waitFor(std::move(task)));
    QCOMPARE(recorder.launched, QStringList{folder.file(u"vrnt_wallet_1.2.0_setup.exe"_s)});
}

void TestUpdateService::installerDigestIsTakenOffTheUiThread() {
    // Large enough that hashing it outlasts many turns of the loop, were they let to happen.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"setup.exe"_s);
    QByteArray bytes(64 * 1024 * 1024, '\0');
    // Marks the first byte of each 4096-byte block with the block's number, cut to eight bits:
    // block 1 gets 1, block 256 starts again at 0. The 64 MiB are thus not uniform, without the
    // cost of filling every byte.
    for (qsizetype i = 0; i < bytes.size(); i += 4096)
        bytes[i] = static_cast<char>(i / 4096);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();

    LoopTurns turns;
    // A hash on the UI thread would be done before the loop turned even once.
    const QByteArray digest = QCoro::waitFor(InstallerVerifier::digestOf(path));
    // The reference hash blocks the UI thread, so it is taken only after the awaited digest is
    // done; it cannot add to the turns counted while waiting.
    QCOMPARE(digest, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
    QVERIFY2(turns.count() > 0, "the UI thread's loop stood still while the installer was hashed");
    // An unreadable file yields an empty array instead of an error. A SHA-256 digest has 32 bytes,
    // so the two cannot be confused.
    QCOMPARE(QCoro::waitFor(InstallerVerifier::digestOf(dir.filePath(u"missing.exe"_s))), QByteArray());
}

void TestUpdateService::downloadReportsProgressOnlyWithALength_data() {
    QTest::addColumn<bool>("withLength");
    QTest::newRow("with Content-Length") << true;
    QTest::newRow("without Content-Length") << false;
}

// Without a length there is no total to divide by, so the callback must stay silent instead of
// reporting made-up fractions.
void TestUpdateService::downloadReportsProgressOnlyWithALength() {
    SKIP_ON_WINDOWS();
    QFETCH(bool, withLength);
    ScopedInstallerFolder folder;
    Recorder recorder;
    ScopedConfig config(configWithUpdateUrl({}, m_kit.caFile()));
    // Large enough to arrive in several pieces.
    QString error;
    const QByteArray big = m_kit.sign(minimalPe(2 * 1024 * 1024), &error);
    QVERIFY2(!big.isEmpty(), qPrintable(error));
    LoopbackServer server;
    server.set("/setup.exe", answer(200, big, "application/octet-stream", withLength));

    QList<double> progress;
    const Run run = download(server, u"1.2.0"_s, &progress);
    QVERIFY2(run.started, qPrintable(run.message));
    if (!withLength) {
        QCOMPARE(progress, QList<double>());
        return;
    }
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last(), 1.0);
    // Zero is excluded and each value must exceed the one before: 0.25, 0.5, 1.0 passes, while
    // 0.5, 0.5, 1.0 fails for the repeat.
    for (qsizetype i = 0; i < progress.size(); ++i) {
        QVERIFY(progress.at(i) > 0 && progress.at(i) <= 1.0);
        if (i > 0)
            QVERIFY(progress.at(i) > progress.at(i - 1));
    }
}

void TestUpdateService::versionCannotLeaveTheInstallerFolder() {
    SKIP_ON_WINDOWS();
    ScopedInstallerFolder folder;
    Recorder recorder;
    ScopedConfig config(configWithUpdateUrl({}, m_kit.caFile()));
    LoopbackServer server;
    server.set("/setup.exe", answer(200, m_signed, "application/octet-stream"));

    const Run run = download(server, u"../../x"_s);
    QVERIFY2(run.started, qPrintable(run.message));
    QCOMPARE(recorder.launched.size(), 1);
    const QFileInfo launched(recorder.launched.first());
    // Compares canonical paths, in which links and ".." are resolved, so a file that had escaped
    // would show its true folder even if its path text began with the right one.
    QCOMPARE(launched.absoluteDir().canonicalPath(), folder.path());
    QCOMPARE(launched.fileName(), u"vrnt_wallet_.._.._x_setup.exe"_s);
    QVERIFY(launched.exists());
}

void TestUpdateService::downloadFailuresShowTheMessage_data() {
    QTest::addColumn<QString>("url"); // "%1": the server's base URL
    QTest::addColumn<QString>("reason");

    QTest::newRow("malformed URL") << u"not a url"_s << u"неверный адрес загрузки: not a url"_s;
    QTest::newRow("no answer begins") << u"%1/hang"_s << u"сервер не ответил вовремя"_s;
    // With an empty reason the test checks only that the message starts with the flow's prefix,
    // because the rest is worded by Qt and may change with its version.
    QTest::newRow("body cut short") << u"%1/short"_s << QString(); // Qt's own wording
}

void TestUpdateService::downloadFailuresShowTheMessage() {
    SKIP_ON_WINDOWS();
    QFETCH(QString, url);
    QFETCH(QString, reason);
    ScopedInstallerFolder folder;
    Recorder recorder;
    ScopedConfig config(configWithUpdateUrl({}, m_kit.caFile()));
    ScopedDeadlineScale fast(0.0001); // 600 s -> 60 ms for the answer to begin
    LoopbackServer server;
    CannedAnswer never;
    never.hang = true;
    server.set("/hang", never);
    CannedAnswer cut = answer(200, m_signed, "application/octet-stream");
    // The headers still announce the full length, but the server stops after 100 bytes and holds
    // the connection until releaseHeld, so the client is left with a body that is too short.
    cut.sendBytes = 100;
    server.set("/short", cut);

    gui::TestWindow window(&emptyScreen);
    auto task = UpdateFlow::downloadAndInstall(
        window.root(), url.contains(u"%1"_s) ? url.arg(server.url({})) : url, {}, u"1.2.0"_s);
    // The 100 ms wait outlasts the 60 ms allowed for an answer to begin, so the cut comes after
    // that deadline would have struck. Without the release the download would go on waiting for
    // the rest of the body.
    if (url.endsWith(u"/short"_s)) {
        // Headers arrived, so the answer deadline no longer applies; the body simply stops.
        QTRY_COMPARE(server.hits("/short"), 1);
        QTest::qWait(100);
        server.releaseHeld();
    }
    QVERIFY(!QCoro::waitFor(std::move(task)));
    QCOMPARE(recorder.launched, QStringList());
    QVERIFY2(window.messageText().startsWith(UpdateFlow::kErrorPrefix), qPrintable(window.messageText()));
    if (!reason.isEmpty())
        QCOMPARE(window.messageText(), UpdateFlow::kErrorPrefix + reason);
}

// The payload is properly signed by the pinned signer, so the absent tool is the only possible
// cause of the refusal: a check that cannot be made counts as failed, with its own message.
void TestUpdateService::missingVerifierRefuses() {
    SKIP_ON_WINDOWS();
    ScopedInstallerFolder folder;
    Recorder recorder;
    ScopedConfig config(configWithUpdateUrl({}, m_kit.caFile()));
    InstallerVerifier::setVerifierProgram(u"osslsigncode-not-installed"_s);
    LoopbackServer server;
    server.set("/setup.exe", answer(200, m_signed, "application/octet-stream"));

    const Run run = download(server, u"1.2.0"_s);
    QVERIFY(!run.started);
    QCOMPARE(recorder.launched, QStringList());
    QCOMPARE(run.message,
             UpdateFlow::kErrorPrefix + u"подпись установщика нечем проверить (нет osslsigncode)"_s);
}

// Uses no ScopedInstallerFolder, since the default location is what is being tested. XDG_DATA_HOME
// is where Qt looks for the user's data folder on Linux, so pointing it at a temporary folder
// makes the result predictable.
void TestUpdateService::defaultInstallerFolderIsPerUser() {
    SKIP_ON_WINDOWS();
    QTemporaryDir data;
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    const QString folder = InstallerFolder::path();
    // The variable is restored before any comparison, because a failed QCOMPARE returns at once
    // and would leave the changed value to the tests that follow.
    if (saved.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", saved);
    QCOMPARE(folder, data.path() + u"/Varnet/VRNT Wallet/updates"_s);
    // Both sides are worked out after the variable is back. Taking sections 0 to -2 drops the file
    // name: "/a/b/x.exe" becomes "/a/b".
    QCOMPARE(UpdateService::installerPath(u"1.2.0"_s).section(u'/', 0, -2), InstallerFolder::path());
}

void TestUpdateService::installerFolderIsPrivate_data() {
    QTest::addColumn<FolderBefore>("before");
    QTest::addColumn<QString>("refusal"); // "%1": the folder; empty: the download goes ahead

    QTest::newRow("created") << FolderBefore::Nothing << QString();
    QTest::newRow("open to everybody: tightened") << FolderBefore::Mode0777 << QString();
    QTest::newRow("readable by others: tightened") << FolderBefore::Mode0755 << QString();
    QTest::newRow("symbolic link to another folder")
        << FolderBefore::SymbolicLink << u"папка %1 не является обычной папкой: "_s;
    QTest::newRow("a file in its place") << FolderBefore::File << u"папка %1 не является обычной папкой: "_s;
    QTest::newRow("owned by another user")
        << FolderBefore::OtherOwner << u"папка %1 принадлежит другому пользователю"_s;
}

// Prepares what stands in the folder's place, then runs a download of a good installer. Modes that
// are too open are corrected and the download goes on; a wrong kind of entry or a wrong owner
// stops it.
void TestUpdateService::installerFolderIsPrivate() {
#ifdef Q_OS_WIN
    QSKIP("modes and owners of Unix folders");
#else
    QFETCH(FolderBefore, before);
    QFETCH(QString, refusal);
    ScopedInstallerFolder folder;
    Recorder recorder;
    ScopedConfig config(configWithUpdateUrl({}, m_kit.caFile()));
    QTemporaryDir elsewhere;
    const QByteArray native = QFile::encodeName(folder.path());
    // The mkdir calls and the first case rely on ScopedInstallerFolder naming a folder that does
    // not exist yet, as mkdir would fail on an existing one.
    switch (before) {
    case FolderBefore::Nothing:
        break;
    case FolderBefore::Mode0777:
    case FolderBefore::Mode0755:
        QVERIFY(QDir().mkdir(folder.path()));
        // The mode is set by a separate chmod because the umask would trim the one given at
        // creation, and 0777 could silently become 0755.
        QCOMPARE(::chmod(native.constData(), before == FolderBefore::Mode0777 ? 0777 : 0755), 0);
        break;
    case FolderBefore::SymbolicLink:
        QVERIFY(QFile::link(elsewhere.path(), folder.path()));
        break;
    // Opening for writing is enough to leave an empty file where the folder should go. The braces
    // give the local QFile its own scope inside the switch.
    case FolderBefore::File: {
        QFile file(folder.path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        break;
    }
    case FolderBefore::OtherOwner:
        if (::geteuid() != 0)
            QSKIP("handing a folder to another user needs root");
        QVERIFY(QDir().mkdir(folder.path()));
        // The mode is already right, so the owner is the only thing left to refuse.
        QCOMPARE(::chmod(native.constData(), 0700), 0);
        QCOMPARE(::chown(native.constData(), kNobody, kNogroup), 0);
        break;
    }
    LoopbackServer server;
    server.set("/setup.exe", answer(200, m_signed, "application/octet-stream"));

    const Run run = download(server, u"1.2.0"_s);
    if (refusal.isEmpty()) {
        QVERIFY2(run.started, qPrintable(run.message));
        QCOMPARE(modeOf(folder.path()), mode_t(0700));
        QCOMPARE(recorder.launched, QStringList{folder.file(u"vrnt_wallet_1.2.0_setup.exe"_s)});
    } else {
        QVERIFY(!run.started);
        // Only the beginning is compared: for a link or a file the message goes on after the
        // colon. Texts without "%1" pass through arg unchanged.
        QVERIFY2(run.message.startsWith(UpdateFlow::kErrorPrefix + refusal.arg(folder.path())),
                 qPrintable(run.message));
        // No request at all: the folder is examined before the download starts, not when the file
        // is about to be saved.
        QCOMPARE(server.hits("/setup.exe"), 0);
        QCOMPARE(recorder.launched, QStringList());
        QVERIFY2(QDir(elsewhere.path()).isEmpty(), "nothing is written through the link");
    }
#endif
}

void TestUpdateService::interruptedDownloadNeverReplacesTheInstaller_data() {
    QTest::addColumn<bool>("earlierFile"); // a complete download of the same version came first
    QTest::addColumn<QString>("retry");    // "cut", "status", "hang"
    QTest::addColumn<QString>("reason");   // empty: Qt's own wording

    // Three kinds of failure, each on an empty folder and again after a complete download, make
    // six rows.
    for (const bool earlier : {false, true}) {
        const char* prefix = earlier ? "after a complete one: " : "first: ";
        QTest::newRow((prefix + "body cut short"_ba).constData()) << earlier << u"cut"_s << QString();
        QTest::newRow((prefix + "error status"_ba).constData())
            << earlier << u"status"_s << u"сервер ответил кодом 503"_s;
        QTest::newRow((prefix + "no answer begins"_ba).constData())
            << earlier << u"hang"_s << u"сервер не ответил вовремя"_s;
    }
}

// A failed download must leave the folder as it found it. The entries are noted after the optional
// complete download and compared with those after the failure, so both a leftover partial file and
// a lost installer would show.
void TestUpdateService::interruptedDownloadNeverReplacesTheInstaller() {
    SKIP_ON_WINDOWS();
    QFETCH(bool, earlierFile);
    QFETCH(QString, retry);
    QFETCH(QString, reason);
    ScopedInstallerFolder folder;
    Recorder recorder;
    ScopedConfig config(configWithUpdateUrl({}, m_kit.caFile()));
    const QString installer = folder.file(u"vrnt_wallet_1.2.0_setup.exe"_s);
    LoopbackServer server;
    if (earlierFile) {
        server.set("/setup.exe", answer(200, m_signed, "application/octet-stream"));
        QVERIFY(download(server, u"1.2.0"_s).started);
        QCOMPARE(readFile(installer), m_signed);
    }
    const QStringList before = folder.entries();

    // The body is the unsigned installer twice, and "cut" stops after the first copy. What has
    // arrived then looks like a complete file, yet it must not take the installer's name; it also
    // differs from m_signed, so an overwrite would be noticed.
    CannedAnswer answerNow = answer(200, m_unsigned + m_unsigned, "application/octet-stream");
    if (retry == u"cut") {
        answerNow.sendBytes = m_unsigned.size();
    } else if (retry == u"status") {
        answerNow = answer(503, m_unsigned, "application/octet-stream");
    } else {
        answerNow = CannedAnswer{};
        answerNow.hang = true;
    }
    server.set("/setup.exe", answerNow);
    // 600 s -> 60 ms for an answer that never begins; the others keep their time on a busy machine.
    ScopedDeadlineScale fast(retry == u"hang" ? 0.0001 : 1.0);

    gui::TestWindow window(&emptyScreen);
    auto task = UpdateFlow::downloadAndInstall(window.root(), server.url("/setup.exe"), {}, u"1.2.0"_s);
    if (retry == u"cut") {
        // Half of the body is in: the installer's name still stands for what it was before.
        QTRY_COMPARE(server.heldCount(), qsizetype(1));
        QTest::qWait(50);
        QCOMPARE(readFile(installer), earlierFile ? m_signed : QByteArray());
        // Needed beside the comparison above, because readFile gives the same empty array for a
        // missing file and for an empty one. Without an earlier download the name must not exist
        // at all.
        QVERIFY2(!folder.entries().contains(installer.section(u'/', -1)) || earlierFile,
                 "a partial download appears under the installer's name");
        server.releaseHeld();
    }
    QVERIFY(!QCoro::waitFor(std::move(task)));
    QVERIFY2(window.messageText().startsWith(UpdateFlow::kErrorPrefix), qPrintable(window.messageText()));
    if (!reason.isEmpty())
        QCOMPARE(window.messageText(), UpdateFlow::kErrorPrefix + reason);
    // The same Recorder watched the earlier download, so its one start is still in the list; the
    // failed retry must not add a second.
    QCOMPARE(recorder.launched.size(), earlierFile ? 1 : 0);
    // Nothing left behind: no partial file, and the earlier installer byte for byte.
    QCOMPARE(folder.entries(), before);
    QCOMPARE(readFile(installer), earlierFile ? m_signed : QByteArray());
}

void TestUpdateService::installerChangedAfterTheCheckIsNotStarted_data() {
    QTest::addColumn<AfterCheck>("after");
    QTest::addColumn<QString>("refusal"); // "%1": the folder; empty: started

    QTest::newRow("untouched") << AfterCheck::Nothing << QString();
    QTest::newRow("replaced by another signed installer")
        << AfterCheck::ReplacedBySignedFile << u"установщик изменился после проверки подписи"_s;
    QTest::newRow("changed in place")
        << AfterCheck::ChangedInPlace << u"установщик изменился после проверки подписи"_s;
    QTest::newRow("folder handed to another user")
        << AfterCheck::FolderToOtherOwner << u"папка %1 принадлежит другому пользователю"_s;
}

// Runs a wrapper in the verifier's place that performs the real check and then alters the file or
// its folder. The verdict is thus good in every row, and the refusals have to come from what is
// looked at again between the check and the start.
void TestUpdateService::installerChangedAfterTheCheckIsNotStarted() {
#ifdef Q_OS_WIN
    QSKIP("installers are signed, checked and started with Linux tools here");
#else
    QFETCH(AfterCheck, after);
    QFETCH(QString, refusal);
    if (after == AfterCheck::FolderToOtherOwner && ::geteuid() != 0)
        QSKIP("handing a folder to another user needs root");
    ScopedInstallerFolder folder;
    Recorder recorder;
    ScopedConfig config(configWithUpdateUrl({}, m_kit.caFile()));

    // The real check, then the change, as something else on the machine could make it between the
    // check and the start; the check's own verdict passes through.
    QTemporaryDir tools;
    QString error;
    // Signed by the pinned key but with different contents, so it would pass a check of its own.
    // Only a comparison with the bytes that were checked can refuse it.
    const QByteArray other = m_kit.sign(minimalPe(0x400), &error);
    QVERIFY2(!other.isEmpty(), qPrintable(error));
    const QString otherFile = tools.filePath(u"other.exe"_s);
    QFile otherOut(otherFile);
    QVERIFY(otherOut.open(QIODevice::WriteOnly) && otherOut.write(other) == other.size());
    otherOut.close();
    QString change;
    switch (after) {
    case AfterCheck::Nothing:
        break;
    case AfterCheck::ReplacedBySignedFile:
        // Copies beside the installer first and then renames, so the path leads to a different
        // file in one step. The next case keeps the same file and makes it one byte longer.
        change = u"cp '%1' \"$last.new\" && mv \"$last.new\" \"$last\""_s.arg(otherFile);
        break;
    case AfterCheck::ChangedInPlace:
        change = u"printf x >> \"$last\""_s;
        break;
    case AfterCheck::FolderToOtherOwner:
        change = u"chown %1:%2 \"$(dirname \"$last\")\""_s.arg(kNobody).arg(kNogroup);
        break;
    }
    const QString real = QStandardPaths::findExecutable(u"osslsigncode"_s);
    QVERIFY2(!real.isEmpty(), "osslsigncode is installed");
    const QString wrapper = tools.filePath(u"verify-then-change"_s);
    QFile script(wrapper);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The empty loop over the arguments leaves the last one in $last, so the script depends on the
    // installer's path being passed last. The exit code is saved before the change and returned
    // after it; otherwise the change's own result would be taken for the verdict.
    script.write(
        u"#!/bin/sh\n'%1' \"$@\"\nrc=$?\nfor last; do :; done\n%2\nexit $rc\n"_s.arg(real, change).toUtf8());
    script.close();
    QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    InstallerVerifier::setVerifierProgram(wrapper);

    LoopbackServer server;
    server.set("/setup.exe", answer(200, m_signed, "application/octet-stream"));
    // The service alone: data back, no window needed.
    const InstallOutcome outcome =
        QCoro::waitFor(UpdateService::downloadAndInstall(server.url("/setup.exe"), {}, u"1.2.0"_s));
    const QString installer = folder.file(u"vrnt_wallet_1.2.0_setup.exe"_s);
    if (refusal.isEmpty()) {
        QVERIFY2(outcome.started, qPrintable(outcome.error));
        QCOMPARE(outcome.error, QString());
        QCOMPARE(outcome.installer, installer);
        QCOMPARE(recorder.launched, QStringList{installer});
        QCOMPARE(recorder.quits, 1);
    } else {
        QVERIFY(!outcome.started);
        // The service's own error has no UpdateFlow prefix; that is added on the way to the
        // window. Only the folder row contains "%1", and arg leaves the other texts as they are.
        QCOMPARE(outcome.error, refusal.arg(folder.path()));
        QCOMPARE(outcome.installer, QString());
        QCOMPARE(recorder.launched, QStringList());
        QCOMPARE(recorder.quits, 0);
    }
#endif
}

// The file passes the check and the start is attempted once, but the quit handler runs only after
// a start that worked, so the user keeps the application and sees the launcher's own error text.
void TestUpdateService::failedStartDoesNotQuit() {
    SKIP_ON_WINDOWS();
    ScopedInstallerFolder folder;
    Recorder recorder;
    recorder.launchSucceeds = false;
    ScopedConfig config(configWithUpdateUrl({}, m_kit.caFile()));
    LoopbackServer server;
    server.set("/setup.exe", answer(200, m_signed, "application/octet-stream"));

    const Run run = download(server, u"1.2.0"_s);
    QVERIFY(!run.started);
    QCOMPARE(recorder.launched.size(), 1);
    QCOMPARE(recorder.quits, 0);
    QCOMPARE(run.message, UpdateFlow::kErrorPrefix + u"не удалось запустить установщик"_s);
}

void TestUpdateService::startDetachedRunsTheFileWithoutArguments() {
    SKIP_ON_WINDOWS();
    QTemporaryDir temp;
    const QString script = temp.path() + u"/vrnt_wallet_9_setup.exe"_s;
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The script writes the number of its arguments to a file named after itself with ".ran"
    // added. A detached process hands nothing back to the test, so this file is the only evidence
    // of the run.
    file.write("#!/bin/sh\necho \"$#\" > \"$0.ran\"\n");
    file.close();
    // Establishes that the file is not executable yet, as with a fresh download, so that the later
    // check proves startDetached itself set the bit.
    QVERIFY(!(QFileInfo(script).permissions() & QFileDevice::ExeOwner));

    QString error;
    QVERIFY2(InstallerVerifier::startDetached(script, &error), qPrintable(error));
    QVERIFY(QFileInfo(script).permissions() & QFileDevice::ExeOwner);
    QFile ran(script + u".ran"_s);
    // Waits for content and not just for the file, because the shell creates the file for the
    // redirection before echo has written to it.
    QTRY_VERIFY(ran.exists() && ran.size() > 0);
    QVERIFY(ran.open(QIODevice::ReadOnly));
    QCOMPARE(ran.readAll().trimmed(), QByteArray("0"));
}

// The tests create widgets, so the generated main has to set up a GUI application. The class is
// declared in a source file, which is why its moc output is included at the end.
QTEST_MAIN(TestUpdateService)
#include "tst_update_service.moc"
