// SealedStorage on Linux: AES-256-GCM seals under a data key in a key file or the Secret Service.
//
// Run alone (or as the plain CTest test) it never reaches a real Secret Service: the session bus
// address is pointed at nothing before the first call. The Secret Service case runs only when
// sealed_storage.cmake starts this binary inside a private D-Bus session with its own
// gnome-keyring-daemon (VRNT_TEST_PRIVATE_KEYRING=1 and a bus address other than the outer one).
#include "app/platform/sealed_storage.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kMnemonic = u"ozone drill grab fiber curtain grace pudding thank cruise elder eight picnic"_s;

bool privateKeyringRun() {
    return qEnvironmentVariable("VRNT_TEST_PRIVATE_KEYRING") == "1"_L1 &&
           qEnvironmentVariableIsSet("VRNT_TEST_OUTER_BUS") &&
           qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS") != qEnvironmentVariable("VRNT_TEST_OUTER_BUS");
}

QStringList filesIn(const QString& directory) {
    return QDir(directory).entryList(QDir::Files | QDir::Hidden);
}

unsigned modeOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The text of the SealError the call throws, or a failure marker when it throws none.
template <typename Call> QString sealErrorOf(Call call) {
    try {
        call();
    } catch (const SealError& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return u"<another exception>"_s;
    }
    return u"<no exception>"_s;
}

// Changes one base64 character of the body at `position` (negative: from the end).
QString tamper(const QString& sealed, int position) {
    const int marker = int(u"sealed:v1:"_s.size());
    QString body = sealed.mid(marker);
    const int index = position >= 0 ? position : int(body.size()) + position;
    body[index] = body.at(index) == u'A' ? u'B' : u'A';
    return sealed.left(marker) + body;
}

// The same bytes in a non-canonical base64 text: the unused low bits of the last character before
// the padding are set. Only possible when the body ends in padding; the mnemonic's 76 bytes
// give 104 bytes of nonce, ciphertext and tag, which end in "=".
QString withUnusedBitsSet(const QString& sealed) {
    QString text = sealed;
    const qsizetype padding = text.endsWith(u"=="_s) ? 2 : text.endsWith(u'=') ? 1 : 0;
    if (padding == 0)
        return text;
    const qsizetype last = text.size() - padding - 1;
    static const QString alphabet = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"_s;
    const qsizetype value = alphabet.indexOf(text.at(last));
    text[last] = alphabet.at(value | (padding == 2 ? 0x0F : 0x03));
    return text;
}

} // namespace

class TestSealedStorage : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dataHome;
    QTemporaryDir m_tamperKeyDir; // the key of the values that unopenableValueThrows_data seals
    QString m_tamperOriginal;
    std::unique_ptr<QTemporaryDir> m_keyDir;

    static QString appDataDirectory() {
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dataHome.isValid());
        if (!privateKeyringRun()) {
            // Nothing this process does may reach the user's Secret Service: a bus address that
            // leads nowhere makes libsecret fail at once (unset, GLib could autolaunch a bus).
            qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vrnt-test-no-session-bus");
        }
        // The fallback key file goes to the application data directory: keep it in a temporary one.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dataHome.path()));
        QVERIFY2(appDataDirectory().startsWith(m_dataHome.path()), qPrintable(appDataDirectory()));
    }

    void init() {
        m_keyDir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_keyDir->isValid());
        SealedStorage::useKeyFileOnly(m_keyDir->path());
    }

    void cleanup() {
        SealedStorage::useKeyFileOnly({});
        m_keyDir.reset();
    }

    // --- key-file store ------------------------------------------------------------------------

    void roundTrip_data() {
        QTest::addColumn<QString>("clear");
        QTest::newRow("mnemonic") << kMnemonic;
        QTest::newRow("empty") << QString();
        QTest::newRow("Cyrillic and emoji") << u"пароль ✓ 🔑"_s;
        QTest::newRow("private key hex") << u"0123456789abcdef"_s.repeated(4);
        QTest::newRow("lines") << u"a\nb\r\nc\0d"_s;
        QTest::newRow("long") << u"x"_s.repeated(100000);
        QTest::newRow("looks like a marker") << u"sealed:v1:AAAA"_s;
    }

    void roundTrip() {
        QFETCH(QString, clear);
        const QString sealed = SealedStorage::seal(clear);
        QVERIFY(SealedStorage::isSealed(sealed));
        QCOMPARE(SealedStorage::unseal(sealed), clear);
    }

    void sealedForm() {
        const QString sealed = SealedStorage::seal(kMnemonic);
        QVERIFY(sealed.startsWith(u"sealed:v1:"_s));
        QVERIFY(!sealed.contains(u"ozone"_s));
        const auto decoded = QByteArray::fromBase64Encoding(sealed.mid(10).toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        QVERIFY(decoded);
        QCOMPARE(decoded.decoded.size(), 12 + kMnemonic.toUtf8().size() + 16);
        // A fresh nonce every time.
        QVERIFY(SealedStorage::seal(kMnemonic) != sealed);
    }

    void clearLegacyValueIsReturnedUnchanged_data() {
        QTest::addColumn<QString>("stored");
        QTest::newRow("mnemonic") << kMnemonic;
        QTest::newRow("empty") << QString();
        QTest::newRow("spaces") << u"  padded  "_s;
        QTest::newRow("colon later") << u"key sealed:v1:AAAA"_s;
        QTest::newRow("upper-case marker") << u"SEALED:v1:AAAA"_s;
    }

    void clearLegacyValueIsReturnedUnchanged() {
        QFETCH(QString, stored);
        QVERIFY(!SealedStorage::isSealed(stored));
        QCOMPARE(SealedStorage::unseal(stored), stored);
        QVERIFY2(filesIn(m_keyDir->path()).isEmpty(), "reading a clear value created a key");
    }

    void unopenableValueThrows_data() {
        // _data functions run outside init()/cleanup(): choose the key explicitly.
        SealedStorage::useKeyFileOnly(m_tamperKeyDir.path());
        const QString sealed = SealedStorage::seal(kMnemonic);
        m_tamperOriginal = sealed;
        SealedStorage::useKeyFileOnly({});
        QTest::addColumn<QString>("stored");
        QTest::newRow("nonce changed") << tamper(sealed, 2);
        QTest::newRow("ciphertext changed") << tamper(sealed, 24);
        QTest::newRow("tag changed") << tamper(sealed, -4);
        QTest::newRow("unused bits before the padding") << withUnusedBitsSet(sealed);
        QTest::newRow("truncated") << sealed.left(sealed.size() - 8);
        QTest::newRow("body too short") << u"sealed:v1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"_s;
        QTest::newRow("empty body") << u"sealed:v1:"_s;
        QTest::newRow("bad base64") << sealed.left(20) + u"!"_s + sealed.mid(21);
        QTest::newRow("space in base64") << sealed.left(20) + u" "_s + sealed.mid(20);
        QTest::newRow("non-Latin-1") << sealed.left(20) + u"й"_s + sealed.mid(21);
        QTest::newRow("unknown version") << u"sealed:v2:"_s + sealed.mid(10);
        QTest::newRow("Windows DPAPI value") << u"dpapi:AQAAANCMnd8BFdERjHoAwE/Cl+s="_s;
    }

    void unopenableValueThrows() {
        QFETCH(QString, stored);
        SealedStorage::useKeyFileOnly(m_tamperKeyDir.path());
        QCOMPARE(SealedStorage::unseal(m_tamperOriginal), kMnemonic); // the key itself fits
        QVERIFY(SealedStorage::isSealed(stored));
        const QString message = sealErrorOf([&] { SealedStorage::unseal(stored); });
        QVERIFY2(!message.startsWith(u'<'), qPrintable(message));
        QVERIFY2(!message.contains(u"ozone"_s), qPrintable(message));
    }

    void wrongKeyThrows() {
        const QString sealed = SealedStorage::seal(kMnemonic);
        QTemporaryDir other;
        SealedStorage::useKeyFileOnly(other.path());
        SealedStorage::seal(u"another key"_s); // creates the other directory's key
        QVERIFY_THROWS_EXCEPTION(SealError, SealedStorage::unseal(sealed));
        SealedStorage::useKeyFileOnly(m_keyDir->path());
        QCOMPARE(SealedStorage::unseal(sealed), kMnemonic);
    }

    void noKeyAtAllThrows() {
        const QString sealed = SealedStorage::seal(kMnemonic);
        QTemporaryDir empty;
        SealedStorage::useKeyFileOnly(empty.path());
        QVERIFY_THROWS_EXCEPTION(SealError, SealedStorage::unseal(sealed));
        QVERIFY2(filesIn(empty.path()).isEmpty(), "unseal created a key");
    }

    void keyFileIsPrivateAndKept() {
        SealedStorage::seal(kMnemonic);
        const QStringList files = filesIn(m_keyDir->path());
        QCOMPARE(files.size(), 1);
        const QString path = QDir(m_keyDir->path()).filePath(files.first());
        QCOMPARE(modeOf(path), 0600u);
        const QByteArray key = readFile(path);
        QCOMPARE(key.size(), 32);
        SealedStorage::seal(u"again"_s);
        QCOMPARE(readFile(path), key);
        QCOMPARE(filesIn(m_keyDir->path()).size(), 1);
    }

    void keyFileInAMissingDirectoryIsCreated() {
        const QString nested = QDir(m_keyDir->path()).filePath(u"a/b"_s);
        SealedStorage::useKeyFileOnly(nested);
        QCOMPARE(SealedStorage::unseal(SealedStorage::seal(kMnemonic)), kMnemonic);
        QCOMPARE(filesIn(nested).size(), 1);
    }

    void damagedKeyFileIsNeverReplaced() {
        const QString sealed = SealedStorage::seal(kMnemonic);
        const QString path = QDir(m_keyDir->path()).filePath(filesIn(m_keyDir->path()).first());
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("short");
        }
        QVERIFY_THROWS_EXCEPTION(SealError, SealedStorage::seal(u"new"_s));
        QVERIFY_THROWS_EXCEPTION(SealError, SealedStorage::unseal(sealed));
        QCOMPARE(readFile(path), QByteArray("short"));
    }

    // --- no session bus: the key file in the application data directory --------------------------

    void fallbackWithoutSessionBus() {
        if (privateKeyringRun())
            QSKIP("this run has a Secret Service");
        SealedStorage::useKeyFileOnly({});
        QVERIFY(filesIn(appDataDirectory()).isEmpty());

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"no Secret Service"_s));
        const QString sealed = SealedStorage::seal(kMnemonic);
        // One warning per process, not one per call.
        QTest::failOnWarning(QRegularExpression(u"Secret Service"_s));
        QCOMPARE(SealedStorage::unseal(sealed), kMnemonic);
        QCOMPARE(SealedStorage::unseal(SealedStorage::seal(u"second"_s)), u"second"_s);

        const QStringList files = filesIn(appDataDirectory());
        QCOMPARE(files.size(), 1);
        QCOMPARE(modeOf(QDir(appDataDirectory()).filePath(files.first())), 0600u);
    }

    // --- the Secret Service on a private bus ------------------------------------------------------

    void secretServiceHoldsTheKey() {
        if (!privateKeyringRun())
            QSKIP("needs the private D-Bus session of tst_sealed_storage_keyring (sealed_storage.cmake)");
        SealedStorage::useKeyFileOnly({});
        QTest::failOnWarning(QRegularExpression(u"Secret Service"_s));

        const QString first = SealedStorage::seal(kMnemonic);
        const QString second = SealedStorage::seal(u"second"_s);
        QCOMPARE(SealedStorage::unseal(first), kMnemonic);
        QCOMPARE(SealedStorage::unseal(second), u"second"_s);
        QVERIFY2(filesIn(appDataDirectory()).isEmpty(),
                 "a key file was created although a Secret Service answered");

        // Exactly one data key item, found by the secret-tool client.
        QProcess tool;
        tool.start(u"secret-tool"_s, {u"search"_s, u"--all"_s, u"purpose"_s, u"wallet-data-key"_s});
        QVERIFY2(tool.waitForFinished(20000), "secret-tool did not finish");
        // The listing holds the (throw-away) key itself: never print it.
        const QString listing = QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
        QCOMPARE(listing.count(u"schema = org.varnet.wallet.DataKey"_s), 1);
        QCOMPARE(listing.count(u"label = VRNT Wallet data key"_s), 1);
    }

    void valuesSealedWithAKeyFileStillOpen() {
        if (!privateKeyringRun())
            QSKIP("needs the private D-Bus session of tst_sealed_storage_keyring (sealed_storage.cmake)");
        // A value sealed while no Secret Service answered, with the key file in the usual place.
        SealedStorage::useKeyFileOnly(appDataDirectory());
        const QString fromFile = SealedStorage::seal(kMnemonic);
        SealedStorage::useKeyFileOnly({});
        const QString fromKeyring = SealedStorage::seal(u"keyring"_s);

        QCOMPARE(SealedStorage::unseal(fromFile), kMnemonic);
        QCOMPARE(SealedStorage::unseal(fromKeyring), u"keyring"_s);
        // New values still go to the Secret Service's key, not to the file's.
        SealedStorage::useKeyFileOnly(appDataDirectory());
        QVERIFY_THROWS_EXCEPTION(SealError, SealedStorage::unseal(fromKeyring));
        for (const QString& file : filesIn(appDataDirectory()))
            QFile::remove(QDir(appDataDirectory()).filePath(file));
    }

    // Last of the Secret Service cases: it leaves the collection locked.
    void lockedKeyIsNeverReplaced() {
        if (!privateKeyringRun())
            QSKIP("needs the private D-Bus session of tst_sealed_storage_keyring (sealed_storage.cmake)");
        SealedStorage::useKeyFileOnly({});
        const QString sealedByKeyring = SealedStorage::seal(kMnemonic);
        QVERIFY(filesIn(appDataDirectory()).isEmpty());

        // Locked over D-Bus ("secret-tool lock" of libsecret-tools 0.20.5 crashes or hangs). The call
        // goes through dbus-send rather than QtDBus: QtDBus's connection thread may still be ending
        // when this process exits, and the sanitizer build then reports that thread's data as lost.
        QProcess lock;
        lock.start(u"dbus-send"_s, {u"--session"_s, u"--print-reply"_s, u"--reply-timeout=10000"_s,
                                    u"--dest=org.freedesktop.secrets"_s, u"/org/freedesktop/secrets"_s,
                                    u"org.freedesktop.Secret.Service.Lock"_s,
                                    u"array:objpath:/org/freedesktop/secrets/collection/login"_s});
        QVERIFY2(lock.waitForFinished(20000), "dbus-send did not finish");
        QVERIFY2(lock.exitStatus() == QProcess::NormalExit && lock.exitCode() == 0,
                 lock.readAllStandardError().constData());

        // No prompter can unlock it here: the key is unavailable, so the value cannot be opened
        // (an error, not an empty value), and a new seal falls back to the key file instead of
        // putting a new key in the old one's place.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"no Secret Service"_s));
        QVERIFY_THROWS_EXCEPTION(SealError, SealedStorage::unseal(sealedByKeyring));
        const QString sealedByFile = SealedStorage::seal(u"while locked"_s);
        QCOMPARE(filesIn(appDataDirectory()).size(), 1);
        QCOMPARE(SealedStorage::unseal(sealedByFile), u"while locked"_s);

        QProcess tool;
        tool.start(u"secret-tool"_s, {u"search"_s, u"--all"_s, u"purpose"_s, u"wallet-data-key"_s});
        QVERIFY2(tool.waitForFinished(20000), "secret-tool did not finish");
        const QString listing = QString::fromUtf8(tool.readAllStandardOutput());
        QCOMPARE(listing.count(u"label = VRNT Wallet data key"_s), 1);
    }
};

QTEST_GUILESS_MAIN(TestSealedStorage)
#include "tst_sealed_storage.moc"
