// SettingsStore: a change is stored whole or not at all, and a change that cannot be stored is
// reported, never taken for stored, by the writer and by every later read.
#include "app/platform/settings_store.h"
#include "tests/common/test_env.h"

#include <QFile>
#include <QtTest>

#include <functional>

using namespace Qt::Literals::StringLiterals;

class TestSettingsStore : public QObject {
    Q_OBJECT

private:
    static QByteArray bytesOf(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static void storeEarlierValues() {
        SettingsStore::apply(SettingsChange()
                                 .setText(u"wallet_address"_s, u"Tearlier"_s)
                                 .setInt(u"wallet_count"_s, 3)
                                 .setText(u"contacts_list"_s, u"[]"_s));
    }

    static void verifyEarlierValues() {
        QCOMPARE(SettingsStore::readText(u"wallet_address"_s), std::optional<QString>(u"Tearlier"_s));
        QCOMPARE(SettingsStore::readInt(u"wallet_count"_s), std::optional<qint64>(3));
        QVERIFY(SettingsStore::contains(u"contacts_list"_s));
        QVERIFY(!SettingsStore::contains(u"wallet_seed"_s));
    }

private Q_SLOTS:
    void changeIsStoredWhole() {
        ScopedSettings settings;
        storeEarlierValues();
        SettingsStore::apply(SettingsChange()
                                 .setText(u"wallet_seed"_s, u"sealed"_s)
                                 .setInt(u"wallet_count"_s, 4)
                                 .remove(u"contacts_list"_s));
        const QByteArray file = bytesOf(settings.filePath());
        QVERIFY(file.contains("wallet_seed=sealed"));
        QVERIFY(file.contains("wallet_count=4"));
        QVERIFY(!file.contains("contacts_list"));
    }

    // Every kind of write, on a full disk: SettingsError, the file byte for byte as it was, and
    // reads in this process (which share Qt's cache of the file) still give the earlier values.
    void failedWriteLeavesEverythingAsItWas_data() {
        QTest::addColumn<std::function<void()>>("write");
        QTest::newRow("text") << std::function<void()>(
            [] { SettingsStore::writeText(u"wallet_seed"_s, u"x"_s); });
        QTest::newRow("integer") << std::function<void()>(
            [] { SettingsStore::writeInt(u"wallet_count"_s, 4); });
        QTest::newRow("removal") << std::function<void()>([] { SettingsStore::remove(u"contacts_list"_s); });
        QTest::newRow("change of several keys") << std::function<void()>([] {
            SettingsStore::apply(SettingsChange()
                                     .setText(u"wallet_seed"_s, u"x"_s)
                                     .setText(u"wallet_address"_s, u"Tnew"_s)
                                     .remove(u"contacts_list"_s));
        });
    }

    void failedWriteLeavesEverythingAsItWas() {
        if (!kStorageFaultsAvailable)
            QSKIP("no stand-in for a full disk or an unwritable folder on this system");
        QFETCH(std::function<void()>, write);
        ScopedSettings settings;
        storeEarlierValues();
        const QByteArray before = bytesOf(settings.filePath());
        {
            ScopedFullDisk full;
            QVERIFY_THROWS_EXCEPTION(SettingsError, write());
        }
        QCOMPARE(bytesOf(settings.filePath()), before);
        verifyEarlierValues();
        // Nothing of the failed change comes back on a later successful write either.
        SettingsStore::writeText(u"other"_s, u"1"_s);
        verifyEarlierValues();
        QVERIFY(!bytesOf(settings.filePath()).contains("Tnew"));
    }

    void unwritableFolderIsReported() {
        if (!kStorageFaultsAvailable)
            QSKIP("no stand-in for a full disk or an unwritable folder on this system");
        ScopedUnwritableSettings settings;
        QVERIFY_THROWS_EXCEPTION(SettingsError, SettingsStore::writeText(u"wallet_address"_s, u"T1"_s));
        QVERIFY(!SettingsStore::contains(u"wallet_address"_s));
        try {
            SettingsStore::writeInt(u"wallet_count"_s, 1);
            QFAIL("the write was taken for stored");
        } catch (const SettingsError& error) {
            QVERIFY(QString::fromUtf8(error.what()).startsWith(u"не удалось сохранить настройки"_s));
        }
    }
};

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settings_store.moc"
