/*
 * Checks how settings are gathered and validated: built-in defaults are overridden by config.ini,
 * then by environment variables, then by --NAME=value arguments. A test prepares some of these
 * sources, calls Config::load() with a path and an argument list, and looks at the result, which
 * holds either a configuration or an error text. The process environment is shared by all tests,
 * so it is cleared before each one. The signer fingerprint gets the closest look, because an empty
 * value must fall back to the built-in one and a malformed one must stop loading.
 */
#include "app/platform/config.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The temporary directory belongs to the test object and is deleted with it. All rows write to the
// same config.ini inside it, one after another.
class TestConfig : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Replaces config.ini with body and returns its path. The file is closed when the function
    // returns, so Config::load() sees the complete text. If it can't be opened, qFatal ends the
    // run, since the rows that depend on it would mean nothing.
    QString writeIni(const QByteArray& body) {
        const QString path = m_dir.filePath(QStringLiteral("config.ini"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(path));
        file.write(body);
        return path;
    }

private Q_SLOTS:
    // Qt Test calls init() before each test function and each data row. Without it, a variable set
    // by an earlier row or by the developer's shell would override config.ini and the defaults. A
    // test that sets another variable needs its name in this list.
    void init() {
        for (const char* name : {"VRNT_NODES", "VRNT_UPDATE_URL", "VRNT_TRON_API", "VRNT_DEPOSIT_ADDRESS",
                                 "VRNT_UPDATE_SIGNER_SHA256"})
            qunsetenv(name);
    }

    // The installer's signer: overridden like every setting, never widened by any source.
    void updateSignerIsPinned_data() {
        QTest::addColumn<QByteArray>("ini");         // the line in config.ini; empty: none
        QTest::addColumn<QByteArray>("environment"); // "-": not set
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("signer"); // "built-in": the build's own

        // Two different fingerprints of 64 hex digits each, so the result shows which source won.
        const QString a = QStringLiteral("aa").repeated(32);
        const QString b = QStringLiteral("0123456789abcdef").repeated(4);
        // Gives "01:23:45:..." in capitals, 95 characters with the 31 colons. Loading has to
        // reduce it to the 64 lower-case digits of b.
        const QByteArray bUpperWithColons =
            QByteArray::fromHex(b.toLatin1()).toHex(':').toUpper(); // as openssl x509 -fingerprint prints
        // A marker that the test body swaps for Config::builtInUpdateSigner(), so the rows needn't
        // repeat the real fingerprint.
        const QString builtIn = QStringLiteral("built-in");
        QTest::newRow("nowhere") << QByteArray() << QByteArray("-") << QStringList() << builtIn;
        QTest::newRow("empty in config.ini")
            << QByteArray("update_signer_sha256=") << QByteArray("-") << QStringList() << builtIn;
        QTest::newRow("config.ini") << "update_signer_sha256=" + a.toLatin1() << QByteArray("-")
                                    << QStringList() << a;
        QTest::newRow("environment over config.ini")
            << "update_signer_sha256=" + a.toLatin1() << b.toLatin1() << QStringList() << b;
        QTest::newRow("upper case with colons") << QByteArray() << bUpperWithColons << QStringList() << b;
        QTest::newRow("option over environment")
            << QByteArray() << a.toLatin1() << QStringList{QStringLiteral("--VRNT_UPDATE_SIGNER_SHA256=") + b}
            << b;
        // Emptying it at a later source gives the build's signer back, not "whoever signed".
        QTest::newRow("empty environment over config.ini")
            << "update_signer_sha256=" + a.toLatin1() << QByteArray("") << QStringList() << builtIn;
        // The option is present with nothing after the equals sign. That differs from leaving it
        // out, which would let the value from config.ini stand.
        QTest::newRow("empty option")
            << "update_signer_sha256=" + a.toLatin1() << QByteArray("-")
            << QStringList{QStringLiteral("--VRNT_UPDATE_SIGNER_SHA256=")} << builtIn;
    }

    void updateSignerIsPinned() {
        QFETCH(QByteArray, ini);
        QFETCH(QByteArray, environment);
        QFETCH(QStringList, arguments);
        QFETCH(QString, signer);
        // The section header is written even when the row has no setting, so the file always
        // exists and holds a [wallet] group.
        const QString path = writeIni("[wallet]\n" + ini + "\n");
        if (environment != "-") {
            qputenv("VRNT_UPDATE_SIGNER_SHA256", environment);
            // Where setting an empty value removes the variable, the row would really test "not
            // set" and expect the wrong signer, so it is skipped.
            if (!qEnvironmentVariableIsSet("VRNT_UPDATE_SIGNER_SHA256"))
                QSKIP("setting a variable to the empty text removes it here (Windows)");
        }
        const Config::Loaded loaded = Config::load(path, arguments);
        // Must precede the uses of loaded.config-> below: when loading fails there is no
        // configuration, and the error text becomes the failure message.
        QVERIFY2(loaded.config, qPrintable(loaded.error));
        const QString expected =
            signer == QStringLiteral("built-in") ? Config::builtInUpdateSigner() : signer;
        // The stored field and the effective value are both compared, so the fallback has to
        // happen during loading and not only in effectiveUpdateSigner().
        QCOMPARE(loaded.config->updateSignerSha256, expected);
        QCOMPARE(loaded.config->effectiveUpdateSigner(), expected);
    }

    // The built-in value must already be in normal form, 64 digits that normalizedFingerprint()
    // leaves unchanged, because it is compared directly with normalized values.
    void builtInSignerIsAFingerprint() {
        QCOMPARE(Config::builtInUpdateSigner().size(), 64);
        QCOMPARE(Config::normalizedFingerprint(Config::builtInUpdateSigner()), Config::builtInUpdateSigner());
        QCOMPARE(Config::defaults().updateSignerSha256, Config::builtInUpdateSigner());
        // A configuration made by hand with no fingerprint, or a broken one, still pins the build's.
        Config config = Config::defaults();
        // None of these is a fingerprint. Config::load() refuses "*", but a field assigned
        // directly skips that check, so effectiveUpdateSigner() has to do its own.
        for (const QString& value : {QString(), QStringLiteral("*"), QStringLiteral("any")}) {
            config.updateSignerSha256 = value;
            QCOMPARE(config.effectiveUpdateSigner(), Config::builtInUpdateSigner());
        }
    }

    // With an empty path, no arguments and a cleared environment, only the defaults remain. No
    // update address is set, so it comes from the first node with "/version" added.
    void defaultsPointAtTheLocalDevnet() {
        const Config::Loaded loaded = Config::load({}, {});
        QVERIFY2(loaded.config, qPrintable(loaded.error));
        QCOMPARE(loaded.config->nodes.size(), 3);
        QCOMPARE(loaded.config->nodes.first(), QStringLiteral("http://127.0.0.1:18081"));
        QCOMPARE(loaded.config->effectiveUpdateUrl(), QStringLiteral("http://127.0.0.1:18081/version"));
    }

    // One load mixes three sources: nodes come from the file alone, tron_api is overridden by the
    // environment and deposit_address by an option. The argument "plain" has no --NAME=value form
    // and must be ignored without an error.
    void laterSourcesWin() {
        const QString ini =
            writeIni("[wallet]\nnodes=http://a:1,http://b:2,http://c:3\n"
                     "tron_api=http://t:9\ndeposit_address=TC7TqQdtxUHRQP6g8KAJszUkff8Sba6Ldq\n");
        qputenv("VRNT_TRON_API", "http://env:8/");
        const Config::Loaded loaded =
            Config::load(ini, {QStringLiteral("--VRNT_DEPOSIT_ADDRESS=TR7NHqjeKQxGTCi8q8ZY4pL8otSzgjLj6t"),
                               QStringLiteral("plain")});
        QVERIFY2(loaded.config, qPrintable(loaded.error));
        QCOMPARE(loaded.config->nodes,
                 QStringList({QStringLiteral("http://a:1"), QStringLiteral("http://b:2"),
                              QStringLiteral("http://c:3")}));
        QCOMPARE(loaded.config->tronApi, QStringLiteral("http://env:8")); // trailing slash dropped
        QCOMPARE(loaded.config->depositAddress, QStringLiteral("TR7NHqjeKQxGTCi8q8ZY4pL8otSzgjLj6t"));
        // Follows the first node in the list, so the order of the nodes has to be kept.
        QCOMPARE(loaded.config->effectiveUpdateUrl(), QStringLiteral("http://a:1/version"));
    }

    // Each row passes one bad option and the setting name that the error must contain. Qt Test
    // stores a plain literal in a row as a QString, which fits the second column.
    void badValuesAreRefusedWithAMessage_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("mentions");
        // Exactly three nodes are required: this row and the next sit on either side of that
        // number.
        QTest::newRow("two nodes") << QStringList{QStringLiteral("--VRNT_NODES=http://a:1,http://b:2")}
                                   << "VRNT_NODES";
        QTest::newRow("four nodes") << QStringList{QStringLiteral(
                                           "--VRNT_NODES=http://a,http://b,http://c,http://d")}
                                    << "VRNT_NODES";
        QTest::newRow("not http") << QStringList{QStringLiteral("--VRNT_NODES=ftp://a,http://b,http://c")}
                                  << "VRNT_NODES";
        // Splitting at the commas still gives three entries, so counting is not enough and each
        // entry has to be checked.
        QTest::newRow("empty node") << QStringList{QStringLiteral("--VRNT_NODES=http://a,,http://c")}
                                    << "VRNT_NODES";
        QTest::newRow("node with query")
            << QStringList{QStringLiteral("--VRNT_NODES=http://a/?x=1,http://b,http://c")} << "VRNT_NODES";
        QTest::newRow("update url") << QStringList{QStringLiteral("--VRNT_UPDATE_URL=file:///etc/passwd")}
                                    << "VRNT_UPDATE_URL";
        QTest::newRow("tron api") << QStringList{QStringLiteral("--VRNT_TRON_API=not a url")}
                                  << "VRNT_TRON_API";
        // Every purchase pays the deposit address, so only an address that can hold funds starts.
        const auto deposit = [](const char* address) {
            return QStringList{QStringLiteral("--VRNT_DEPOSIT_ADDRESS=") + QLatin1String(address)};
        };
        // The last character goes from q to r. Length and alphabet stay right, so only the
        // Base58Check checksum can reveal it.
        QTest::newRow("deposit: one character changed")
            << deposit("TC7TqQdtxUHRQP6g8KAJszUkff8Sba6Ldr") << "VRNT_DEPOSIT_ADDRESS";
        // Begins with T and has 34 characters like the accepted addresses, so testing the first
        // letter and the length would not be enough.
        QTest::newRow("deposit: wrong prefix byte")
            << deposit("T1mmJjSMcEVPdma3oiEDah4MBPC3yQsKfi") << "VRNT_DEPOSIT_ADDRESS";
        // Base58 has no digit 0. It takes the place of the C, which keeps the length the same.
        QTest::newRow("deposit: outside Base58") << deposit("T0"
                                                            "7TqQdtxUHRQP6g8KAJszUkff8Sba6Ldq")
                                                 << "VRNT_DEPOSIT_ADDRESS";
        QTest::newRow("deposit: too short")
            << deposit("TC7TqQdtxUHRQP6g8KAJszUkff8Sba6Ld") << "VRNT_DEPOSIT_ADDRESS";
        QTest::newRow("deposit: not TRON at all")
            << deposit("0x52908400098527886E0F7030069857D2E4169EE7") << "VRNT_DEPOSIT_ADDRESS";
        // A wildcard or a list would widen the installer check: only one fingerprint starts.
        const auto signer = [](const QString& value) {
            return QStringList{QStringLiteral("--VRNT_UPDATE_SIGNER_SHA256=") + value};
        };
        // Valid on its own with 64 digits, so the rows built from it fail because of the change
        // they make.
        const QString fingerprint = QStringLiteral("ab").repeated(32);
        QTest::newRow("signer: wildcard") << signer(QStringLiteral("*")) << "VRNT_UPDATE_SIGNER_SHA256";
        QTest::newRow("signer: two fingerprints")
            << signer(fingerprint + QLatin1Char(',') + fingerprint) << "VRNT_UPDATE_SIGNER_SHA256";
        QTest::newRow("signer: one digit short")
            << signer(fingerprint.chopped(1)) << "VRNT_UPDATE_SIGNER_SHA256";
        // Has the right length of 64, so the digits themselves must be checked.
        QTest::newRow("signer: not hex")
            << signer(QStringLiteral("xy").repeated(32)) << "VRNT_UPDATE_SIGNER_SHA256";
        QTest::newRow("signer: SHA-1 length")
            << signer(QStringLiteral("ab").repeated(20)) << "VRNT_UPDATE_SIGNER_SHA256";
    }

    // A bad value must leave no configuration at all rather than fall back to a default, and the
    // message must name the setting so that the user can find it.
    void badValuesAreRefusedWithAMessage() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, mentions);
        const Config::Loaded loaded = Config::load({}, arguments);
        QVERIFY(!loaded.config);
        QVERIFY2(loaded.error.contains(mentions), qPrintable(loaded.error));
    }
};

// Supplies main() without a GUI application; the tests need only files and the environment.
QTEST_GUILESS_MAIN(TestConfig)
#include "tst_config.moc"
