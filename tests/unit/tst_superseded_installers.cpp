// Installers left behind by earlier updates: once this version runs, the installers of this
// version and of older ones go, and nothing else in the folder does.
#include "app/services/superseded_installers.h"
#include "app/services/update_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Puts files with chosen names into a temporary folder, runs updates::removeSupersededInstallers
// on it, then checks both the returned list and what is left on disk. The data slot supplies a
// name and whether it must go, and Qt Test runs its partner once per row, each time with a new
// folder. The other two slots cover a symbolic link and paths with no folder behind them.
class TestSupersededInstallers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void removesThisAndOlderVersionsOnly_data();
    void removesThisAndOlderVersionsOnly();
    void linkIsRemovedNotItsTarget();
    void missingFolderRemovesNothing();
};

void TestSupersededInstallers::removesThisAndOlderVersionsOnly_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("removed");
    const QString current = UpdateService::kCurrentVersion;
    QTest::newRow("this version") << u"vrnt_wallet_%1_setup.exe"_s.arg(current) << true;
    QTest::newRow("older") << u"vrnt_wallet_0.9.9_setup.exe"_s << true;
    // 1.0 must compare equal to the running version while 1.0.1 below counts as newer, which ties
    // the table to the present kCurrentVersion. Once that reaches 1.0.1, the 1.0.1 row has to
    // expect a removal.
    QTest::newRow("same by the version rule") << u"vrnt_wallet_1.0_setup.exe"_s << true;
    QTest::newRow("newer: not yet installed") << u"vrnt_wallet_1.0.1_setup.exe"_s << false;
    QTest::newRow("newer major") << u"vrnt_wallet_2_setup.exe"_s << false;
    QTest::newRow("no version") << u"vrnt_wallet__setup.exe"_s << false;
    QTest::newRow("not a name the update flow gives") << u"vrnt_wallet_1 0_setup.exe"_s << false;
    QTest::newRow("another program's installer") << u"other_0.1_setup.exe"_s << false;
    QTest::newRow("a download's other file") << u"vrnt_wallet_0.9.9_setup.exe.part"_s << false;
}

void TestSupersededInstallers::removesThisAndOlderVersionsOnly() {
    QFETCH(QString, name);
    QFETCH(bool, removed);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Lies beside the row's file in each run, so a row that expects a removal also shows that a
    // newer installer next to it survives.
    const QString keep = folder.filePath(u"vrnt_wallet_9.0.0_setup.exe"_s);
    for (const QString& path : {folder.filePath(name), keep}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("MZ");
    }

    const QStringList gone = updates::removeSupersededInstallers(folder.path());

    // The result holds bare file names, not paths, and is empty when nothing was removed.
    QCOMPARE(gone, removed ? QStringList{name} : QStringList{});
    QCOMPARE(QFile::exists(folder.filePath(name)), !removed);
    QVERIFY(QFile::exists(keep));
}

void TestSupersededInstallers::linkIsRemovedNotItsTarget() {
#ifdef Q_OS_WIN
    QSKIP("symbolic links need a privilege that a Windows user does not have by default");
#else
    QTemporaryDir folder;
    QTemporaryDir elsewhere;
    QVERIFY(folder.isValid() && elsewhere.isValid());
    const QString target = elsewhere.filePath(u"precious"_s);
    QFile file(target);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString link = folder.filePath(u"vrnt_wallet_0.5_setup.exe"_s);
    QVERIFY(QFile::link(target, link));

    QCOMPARE(updates::removeSupersededInstallers(folder.path()), QStringList{u"vrnt_wallet_0.5_setup.exe"_s});
    // exists() follows links and is also false for a dangling one, so isSymLink() is needed to
    // show that the link itself is gone.
    QVERIFY(!QFileInfo::exists(link) && !QFileInfo(link).isSymLink());
    QVERIFY(QFile::exists(target));
#endif
}

void TestSupersededInstallers::missingFolderRemovesNothing() {
    QTemporaryDir parent;
    QCOMPARE(updates::removeSupersededInstallers(parent.filePath(u"never-made"_s)), QStringList{});
    // QDir takes an empty path as the working directory, so an unset folder must not end in a
    // search there.
    QCOMPARE(updates::removeSupersededInstallers(QString()), QStringList{});
}

QTEST_GUILESS_MAIN(TestSupersededInstallers)
#include "tst_superseded_installers.moc"
