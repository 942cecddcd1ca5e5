// The settings store survives a process killed while writing: every key the writer reported as
// written reads back whole, whatever moment the kill hit.

#include "app/platform/settings_store.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Must match the writer's function character for character. For n = 3 it is "value 3 " 200 times,
// 1600 characters, so a value cut short fails the comparison.
QString settingsValue(int n) {
    return QStringLiteral("value %1 ").arg(n).repeated(200); // as vrnt_settings_writer writes it
}

} // namespace

class TestSettingsCrash : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after each row, failed ones too, so the store does not keep pointing into that row's
    // deleted directory.
    void cleanup() { SettingsStore::useFile({}); }

    void killedWriterLosesNothingWritten_data() {
        QTest::addColumn<int>("killAfter");
        QTest::newRow("early") << 3;
        QTest::newRow("later") << 25;
        QTest::newRow("much later") << 60;
    }

    void killedWriterLosesNothingWritten() {
        QFETCH(int, killAfter);
        const QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("settings.ini"));
        QProcess writer;
        writer.start(QStringLiteral(VRNT_SETTINGS_WRITER), {file});
        QVERIFY(writer.waitForStarted());
        int reported = -1;
        // A read can end inside a number: "2" now and "5\n" later. Only text up to a newline is
        // parsed, so 25 is not taken for 2.
        QByteArray pending;
        while (reported < killAfter) {
            QVERIFY2(writer.waitForReadyRead(30000), "the writer stopped reporting");
            pending += writer.readAllStandardOutput();
            while (pending.contains('\n')) {
                const qsizetype end = pending.indexOf('\n');
                reported = pending.left(end).toInt();
                pending.remove(0, end + 1);
            }
        }
        writer.kill(); // SIGKILL: mid-way through whatever write comes next
        // The writer must be gone before the store opens its file.
        QVERIFY(writer.waitForFinished());

        SettingsStore::useFile(file);
        // Checks up to the last number read, which can exceed killAfter. Later keys may or may not
        // exist, so they are not checked.
        for (int n = 0; n <= reported; ++n) {
            const std::optional<QString> value = SettingsStore::readText(QStringLiteral("key_%1").arg(n));
            QVERIFY2(value.has_value(), qPrintable(QStringLiteral("key_%1 was lost").arg(n)));
            QCOMPARE(*value, settingsValue(n));
        }
    }
};

QTEST_GUILESS_MAIN(TestSettingsCrash)
#include "tst_settings_crash.moc"
