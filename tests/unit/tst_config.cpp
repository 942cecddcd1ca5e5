#include "app/platform/config.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestConfig : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString writeIni(const QByteArray& body) {
        const QString path = m_dir.filePath(QStringLiteral("config.ini"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(path));
        file.write(body);
        return path;
    }

private Q_SLOTS:
    void init() {
        for (const char* name : {"VRNT_NODES", "VRNT_UPDATE_URL", "VRNT_TRON_API", "VRNT_DEPOSIT_ADDRESS"})
            qunsetenv(name);
    }

    void defaultsPointAtTheLocalDevnet() {
        const Config::Loaded loaded = Config::load({}, {});
        QVERIFY2(loaded.config, qPrintable(loaded.error));
        QCOMPARE(loaded.config->nodes.size(), 3);
        QCOMPARE(loaded.config->nodes.first(), QStringLiteral("http://127.0.0.1:18081"));
        QCOMPARE(loaded.config->effectiveUpdateUrl(), QStringLiteral("http://127.0.0.1:18081/version"));
    }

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
        QCOMPARE(loaded.config->effectiveUpdateUrl(), QStringLiteral("http://a:1/version"));
    }

    void badValuesAreRefusedWithAMessage_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("two nodes") << QStringList{QStringLiteral("--VRNT_NODES=http://a:1,http://b:2")}
                                   << "VRNT_NODES";
        QTest::newRow("four nodes") << QStringList{QStringLiteral(
                                           "--VRNT_NODES=http://a,http://b,http://c,http://d")}
                                    << "VRNT_NODES";
        QTest::newRow("not http") << QStringList{QStringLiteral("--VRNT_NODES=ftp://a,http://b,http://c")}
                                  << "VRNT_NODES";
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
        QTest::newRow("deposit: one character changed")
            << deposit("TC7TqQdtxUHRQP6g8KAJszUkff8Sba6Ldr") << "VRNT_DEPOSIT_ADDRESS";
        QTest::newRow("deposit: wrong prefix byte")
            << deposit("T1mmJjSMcEVPdma3oiEDah4MBPC3yQsKfi") << "VRNT_DEPOSIT_ADDRESS";
        QTest::newRow("deposit: outside Base58") << deposit("T0"
                                                            "7TqQdtxUHRQP6g8KAJszUkff8Sba6Ldq")
                                                 << "VRNT_DEPOSIT_ADDRESS";
        QTest::newRow("deposit: too short")
            << deposit("TC7TqQdtxUHRQP6g8KAJszUkff8Sba6Ld") << "VRNT_DEPOSIT_ADDRESS";
        QTest::newRow("deposit: not TRON at all")
            << deposit("0x52908400098527886E0F7030069857D2E4169EE7") << "VRNT_DEPOSIT_ADDRESS";
    }

    void badValuesAreRefusedWithAMessage() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, mentions);
        const Config::Loaded loaded = Config::load({}, arguments);
        QVERIFY(!loaded.config);
        QVERIFY2(loaded.error.contains(mentions), qPrintable(loaded.error));
    }
};

QTEST_GUILESS_MAIN(TestConfig)
#include "tst_config.moc"
