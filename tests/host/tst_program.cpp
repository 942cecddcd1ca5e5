// The real vrnt_wallet as a process: exit codes for a missing or broken module and for a bad
// configuration, the hand-over to a running instance, and the quit on SIGTERM.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <csignal>

namespace {

const QString kProgram = QStringLiteral(VRNT_BIN_DIR "/vrnt_wallet");

// Lines the program itself wrote (Qt's own platform notices are left out).
QStringList programLines(const QByteArray& output) {
    QStringList lines;
    for (const QString& line : QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("vrnt_wallet:")))
            lines << line;
    }
    return lines;
}

} // namespace

class TestProgram : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_home;

    // Its own settings, runtime directory and instance name, so no test meets another's wallet.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("VRNT_INSTANCE_NAME"), QUuid::createUuid().toString(QUuid::WithoutBraces));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.remove(QStringLiteral("VRNT_NODES"));
        return env;
    }

    // A copy of the program in a layout of its own; `module` is written as data/app.so unless
    // it is empty.
    QString programWithModule(const QTemporaryDir& dir, const QByteArray& module) {
        const QString program = dir.filePath(QStringLiteral("vrnt_wallet"));
        if (!QFile::copy(kProgram, program))
            return {};
        QDir(dir.path()).mkpath(QStringLiteral("data/assets_bundle"));
        if (!module.isEmpty()) {
            QFile file(dir.filePath(QStringLiteral("data/app.so")));
            if (!file.open(QIODevice::WriteOnly))
                return {};
            file.write(module);
        }
        return program;
    }

    static bool waitForLine(QProcess& process, const QByteArray& line, QByteArray& seen) {
        while (!seen.contains(line)) {
            if (!process.waitForReadyRead(30000))
                return false;
            seen += process.readAllStandardOutput();
        }
        return true;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(QFile::exists(kProgram), qPrintable(QStringLiteral("not built: ") + kProgram));
        QVERIFY(QDir(m_home.path()).mkpath(QStringLiteral("runtime")));
        QFile::setPermissions(m_home.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void unusableModuleEndsWithOne_data() {
        QTest::addColumn<QByteArray>("module");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << QByteArray() << "is missing";
        QTest::newRow("broken") << QByteArray("this is not a library")
                                << "cannot load the application module";
    }

    void unusableModuleEndsWithOne() {
        QFETCH(QByteArray, module);
        QFETCH(QString, reason);
        const QTemporaryDir dir;
        const QString program = programWithModule(dir, module);
        QVERIFY(!program.isEmpty());
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(program, {});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        const QStringList lines = programLines(process.readAllStandardError());
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].contains(reason) && lines[0].contains(QLatin1String("app.so")),
                 qPrintable(lines[0]));
    }

    void badConfigurationEndsWithTwo_data() {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("environment") << "VRNT_NODES=http://127.0.0.1:1" << QStringList();
        QTest::newRow("command line") << "" << QStringList{"--VRNT_TRON_API=ftp://nowhere"};
        QTest::newRow("deposit address, checksum")
            << "VRNT_DEPOSIT_ADDRESS=TC7TqQdtxUHRQP6g8KAJszUkff8Sba6Ldr" << QStringList();
        // Qt's own options belong to the module too: Qt never sees them (it would fail to find the
        // platform, or mirror every screen for -reverse), and the module's entry still runs.
        QTest::newRow("after Qt's options")
            << "" << QStringList{"-platform", "nowhere", "-reverse", "--VRNT_TRON_API=ftp://nowhere"};
    }

    void badConfigurationEndsWithTwo() {
        QFETCH(QString, variable);
        QFETCH(QStringList, arguments);
        QProcessEnvironment env = environment();
        if (!variable.isEmpty())
            env.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(kProgram, arguments);
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 2);
        const QStringList lines = programLines(process.readAllStandardError());
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].startsWith(QLatin1String("vrnt_wallet: bad configuration: ")),
                 qPrintable(lines[0]));
    }

    void secondStartHandsOverAndSigtermQuits() {
        const QProcessEnvironment env = environment();
        QProcessEnvironment firstEnv = env;
        firstEnv.insert(QStringLiteral("VRNT_REPORT_FIRST_FRAME"), QStringLiteral("1"));
        QProcess first;
        first.setProcessEnvironment(firstEnv);
        first.start(kProgram, {});
        QByteArray firstOutput;
        QVERIFY2(waitForLine(first, "vrnt_wallet: first frame", firstOutput),
                 "the first instance drew no frame");

        QProcess second;
        QProcessEnvironment secondEnv = env; // same instance name
        secondEnv.insert(QStringLiteral("VRNT_REPORT_FIRST_FRAME"), QStringLiteral("1"));
        second.setProcessEnvironment(secondEnv);
        second.start(kProgram, {});
        QVERIFY(second.waitForFinished(60000));
        QCOMPARE(second.exitCode(), 0);
        QVERIFY2(!second.readAllStandardOutput().contains("first frame"), "the second start opened a window");
        QCOMPARE(first.state(), QProcess::Running);

        // The desktop session ends: the wallet quits at once, though its close goes to the tray.
        ::kill(pid_t(first.processId()), SIGTERM);
        QVERIFY(first.waitForFinished(60000));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);

        // With the first gone, a new start is a first instance again.
        QProcess third;
        third.setProcessEnvironment(firstEnv);
        third.start(kProgram, {});
        QByteArray thirdOutput;
        QVERIFY2(waitForLine(third, "vrnt_wallet: first frame", thirdOutput),
                 "a new start after the end drew nothing");
        third.terminate();
        QVERIFY(third.waitForFinished(60000));
        QCOMPARE(third.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
