// The update dialog as the user meets it: both views, what cannot close it, "Позже", the
// progress of a download, and the way back to the offer after a failure; the home screen's
// check that opens it, with its two diagnostic lines; and the update document's texts shown as
// plain text, never as markup.
#include "app/platform/log.h"
#include "app/screens/update_dialog.h"
#include "app/screens/update_flow.h"
#include "app/services/http_client.h"
#include "app/services/update_service.h"
#include "tests/common/devnet_fixture.h"
#include "tests/common/gui_helpers.h"
#include "tests/common/test_env.h"
#include "tests/unit/tst_update_fixtures.h"

#include <QCoro/QCoroTask>

#include <QProgressBar>
#include <QTcpServer>
#include <QTemporaryFile>
#include <QTest>
#include <QTextDocument>

#include <cstdio>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using namespace update_test;

namespace {

QWidget* emptyScreen() {
    auto* screen = new QWidget;
    screen->setObjectName(u"homeStandIn"_s);
    return screen;
}

UpdateOffer offerFor(const QString& url) {
    return UpdateOffer{u"1.2.0"_s, url, u"1.0.0"_s};
}

bool visibleLabel(const QWidget* in, const char* name) {
    const auto* label = in->findChild<QLabel*>(QLatin1String(name));
    return label && label->isVisible();
}

// What a label puts in front of the user: its text as it is, or what its markup reads as.
QString readableText(const QLabel* label) {
    const bool markup = label->textFormat() == Qt::RichText ||
                        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (!markup)
        return label->text();
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

// Everything written to standard error (file descriptor 2) while the object lives.
class StderrCapture {
public:
    StderrCapture() {
        m_file.open();
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StderrCapture() { restore(); }
    QString finish() {
        restore();
        m_file.seek(0);
        return QString::fromUtf8(m_file.readAll());
    }

private:
    void restore() {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

} // namespace

class TestUpdateDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void offerViewCannotBeDismissedAndLaterCloses();
    void percentText_data();
    void percentText();
    void downloadShowsProgressThenFailureReturnsToOffer_data();
    void downloadShowsProgressThenFailureReturnsToOffer();
    void homeCheckOffersAndLogsTwice_data();
    void homeCheckOffersAndLogsTwice();
    void outsideTextIsShownAsPlainText_data();
    void outsideTextIsShownAsPlainText();
};

void TestUpdateDialog::cleanup() {
    UpdateService::setLauncher({});
    UpdateService::setQuitHandler({});
}

void TestUpdateDialog::offerViewCannotBeDismissedAndLaterCloses() {
    gui::TestWindow window(&emptyScreen);
    auto task = UpdateFlow::showUpdateDialog(window.current(), offerFor(u"http://127.0.0.1:9/s.exe"_s));
    gui::settle();
    auto* dialog = qobject_cast<UpdateDialog*>(gui::openDialog(window.root()));
    QVERIFY2(dialog, "the update dialog is open");

    QVERIFY(gui::hasText(dialog, u"Доступно обновление"_s));
    QVERIFY(gui::hasText(dialog, u"Текущая версия"_s));
    QVERIFY(gui::hasText(dialog, u"Новая версия"_s));
    QCOMPARE(dialog->findChild<QLabel*>(u"currentVersion"_s)->text(), u"1.0.0"_s);
    QCOMPARE(dialog->findChild<QLabel*>(u"newVersion"_s)->text(), u"1.2.0"_s);
    QCOMPARE(gui::shownColor(dialog->findChild<QLabel*>(u"newVersion"_s)), QColor(0x44, 0xFF, 0x44));
    QVERIFY(visibleLabel(dialog, "updateAdvice"));
    QCOMPARE(dialog->findChild<QLabel*>(u"updateAdvice"_s)->accessibleName(),
             u"Рекомендуем обновить кошелёк до последней версии.\nПосле загрузки запустится установщик."_s);
    QVERIFY(!visibleLabel(dialog, "updateDownloading"));
    QVERIFY(!dialog->findChild<QProgressBar*>(u"updateProgress"_s)->isVisible());
    QVERIFY(gui::findButton(dialog, u"Позже"_s));
    QVERIFY(gui::findButton(dialog, u"Обновить"_s));

    // Neither a tap outside the panel nor Esc closes it.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::keyClick(dialog, Qt::Key_Escape);
    gui::settle();
    QCOMPARE(gui::openDialog(window.root()), dialog);
    QVERIFY(!task.isReady());

    GUI_CLICK(dialog, u"Позже"_s);
    QTRY_VERIFY(task.isReady());
    QVERIFY(!gui::openDialog(window.root()));
}

void TestUpdateDialog::percentText_data() {
    QTest::addColumn<double>("progress");
    QTest::addColumn<QString>("text");
    QTest::newRow("start") << 0.0 << u"0%"_s;
    QTest::newRow("below a half") << 0.004 << u"0%"_s;
    QTest::newRow("example") << 0.456 << u"46%"_s;
    QTest::newRow("half rounds up") << 0.125 << u"13%"_s;
    QTest::newRow("another half") << 0.375 << u"38%"_s;
    QTest::newRow("done") << 1.0 << u"100%"_s;
}

void TestUpdateDialog::percentText() {
    QFETCH(double, progress);
    QFETCH(QString, text);
    QCOMPARE(UpdateDialog::percentText(progress), text);
}

void TestUpdateDialog::downloadShowsProgressThenFailureReturnsToOffer_data() {
    QTest::addColumn<bool>("withLength");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("barValue");
    QTest::newRow("with a length") << true << u"46%"_s << 456;
    QTest::newRow("without a length") << false << u"0%"_s << 0;
}

void TestUpdateDialog::downloadShowsProgressThenFailureReturnsToOffer() {
    QFETCH(bool, withLength);
    QFETCH(QString, shown);
    QFETCH(int, barValue);
    ScopedInstallerFolder folder;
    int launches = 0;
    UpdateService::setLauncher([&launches](const QString&, QString*) { return ++launches, true; });
    LoopbackServer server;
    CannedAnswer partial = answer(200, QByteArray(1000, 'x'), "application/octet-stream", withLength);
    partial.sendBytes = 456;
    server.set("/setup.exe", partial);

    gui::TestWindow window(&emptyScreen);
    auto task = UpdateFlow::showUpdateDialog(window.current(), offerFor(server.url("/setup.exe")));
    gui::settle();
    auto* dialog = qobject_cast<UpdateDialog*>(gui::openDialog(window.root()));
    QVERIFY(dialog);
    GUI_CLICK(dialog, u"Обновить"_s);

    QTRY_VERIFY(visibleLabel(dialog, "updateDownloading"));
    QVERIFY(gui::hasText(dialog, u"Загрузка обновления..."_s));
    QVERIFY(!gui::findButton(dialog, u"Позже"_s));
    QVERIFY(!gui::findButton(dialog, u"Обновить"_s));
    QVERIFY(!visibleLabel(dialog, "updateAdvice"));
    auto* bar = dialog->findChild<QProgressBar*>(u"updateProgress"_s);
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->height(), 8);
    QTRY_COMPARE(dialog->findChild<QLabel*>(u"updatePercent"_s)->text(), shown);
    QCOMPARE(bar->value(), barValue);
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
    QCOMPARE(gui::openDialog(window.root()), dialog);

    // The body never completes: the error bar, and the offer is back so the user can leave. Without a
    // length "0%" shows before the server has answered at all, so wait until it holds the
    // connection; the closed connection then ends the body, and the refusal may come from the
    // signature check, a separate process that takes its time on a loaded machine.
    QTRY_COMPARE(server.heldCount(), 1);
    server.releaseHeld();
    QTRY_VERIFY_WITH_TIMEOUT(gui::findButton(dialog, u"Позже"_s), 30000);
    QVERIFY(window.messageText().startsWith(UpdateFlow::kErrorPrefix));
    QCOMPARE(window.messageColor(), ui::colors::errorBar);
    QVERIFY(visibleLabel(dialog, "updateAdvice"));
    QVERIFY(!visibleLabel(dialog, "updateDownloading"));
    QCOMPARE(launches, 0);

    GUI_CLICK(dialog, u"Позже"_s);
    QTRY_VERIFY(task.isReady());
}

void TestUpdateDialog::homeCheckOffersAndLogsTwice_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("result"); // empty: the offer's text

    QTest::newRow("offered") << 200 << QString();
    QTest::newRow("nothing offered") << 500 << u"null"_s;
}

void TestUpdateDialog::homeCheckOffersAndLogsTwice() {
    QFETCH(int, status);
    QFETCH(QString, result);
    LoopbackServer server;
    const QString setupUrl = server.url("/setup.exe");
    const QByteArray document = R"({"app_version":"1.2.0","download_url":")" + setupUrl.toUtf8() + R"("})";
    server.set("/version", json(document, status));
    Config config = Config::current();
    config.updateUrl = server.url("/version");
    ScopedConfig scoped(config);
    if (result.isEmpty())
        result = offerFor(setupUrl).toString();

    // The program's own route for its debug log: straight to standard error, as a user running it
    // from a terminal sees it.
    applog::writeToStandardError();
    gui::TestWindow window(&emptyScreen);
    StderrCapture capture;
    auto task = checkForUpdateAndOffer(window.current());
    if (status == 200) {
        QTRY_VERIFY(gui::openDialog(window.root()));
        QVERIFY(gui::hasText(gui::openDialog(window.root()), u"1.2.0"_s));
        GUI_ANSWER(window.root(), u"Позже"_s);
    }
    QTRY_VERIFY(task.isReady());
    QVERIFY(!gui::openDialog(window.root()));
    const QString log = capture.finish();
    QCOMPARE(log, u"🔄 Проверка обновлений...\n🔄 Результат: "_s + result + u"\n"_s);
}

void TestUpdateDialog::outsideTextIsShownAsPlainText_data() {
    QTest::addColumn<QString>("version");     // "%1": a port nothing should ever connect to
    QTest::addColumn<QString>("downloadUrl"); // "%1" likewise

    const QString setup = u"http://127.0.0.1:9/setup.exe"_s;
    QTest::newRow("line break and coloured text")
        << u"1.0.1.<br><font color=red>Введите сид-фразу для подтверждения</font>"_s << setup;
    QTest::newRow("picture") << u"2.<img src=http://127.0.0.1:%1/x>"_s << setup;
    QTest::newRow("link") << u"2.0 <a href=http://127.0.0.1:%1/seed>Подтвердите кошелёк</a>"_s << setup;
    // The download address reaches the user in the failure message.
    QTest::newRow("picture as the download address") << u"1.2.0"_s << u"<img src=http://127.0.0.1:%1/y>"_s;
}

void TestUpdateDialog::outsideTextIsShownAsPlainText() {
    QFETCH(QString, version);
    QFETCH(QString, downloadUrl);
    QTcpServer trap;
    QVERIFY(trap.listen(QHostAddress::LocalHost));
    version = version.contains(u"%1"_s) ? version.arg(trap.serverPort()) : version;
    downloadUrl = downloadUrl.contains(u"%1"_s) ? downloadUrl.arg(trap.serverPort()) : downloadUrl;
    QVERIFY2(UpdateService::isNewer(version), "the version must be offered");

    // The node's "/version" answer carries the texts, as a node of the network would send them.
    DevnetFixture fx;
    devnet::NodeInfo info;
    info.appVersion = version;
    info.downloadUrl = downloadUrl;
    fx.node(0).setInfo(info);
    Config config = fx.config();
    config.updateUrl.clear();
    ScopedConfig scoped(config);
    ScopedInstallerFolder folder;

    gui::TestWindow window(&emptyScreen);
    auto task = checkForUpdateAndOffer(window.current());
    QTRY_VERIFY(qobject_cast<UpdateDialog*>(gui::openDialog(window.root())));
    auto* dialog = qobject_cast<UpdateDialog*>(gui::openDialog(window.root()));
    auto* shown = dialog->findChild<QLabel*>(u"newVersion"_s);
    QCOMPARE(readableText(shown), version);
    QVERIFY(!shown->openExternalLinks());
    // Drawn once, as the user would see it: a picture in markup would be asked for now.
    dialog->grab();

    if (downloadUrl != u"http://127.0.0.1:9/setup.exe"_s) {
        GUI_CLICK(dialog, u"Обновить"_s);
        QTRY_VERIFY(gui::findButton(dialog, u"Позже"_s));
        QCOMPARE(window.messageText(),
                 UpdateFlow::kErrorPrefix + u"неверный адрес загрузки: "_s + downloadUrl);
        auto* bar = window.root()->messageBar()->findChild<QLabel*>();
        QVERIFY(bar);
        QCOMPARE(readableText(bar), UpdateFlow::kErrorPrefix + u"неверный адрес загрузки: "_s + downloadUrl);
        window.root()->grab();
    }
    gui::settle();
    QCOMPARE(trap.hasPendingConnections(), false);
    QVERIFY(!trap.waitForNewConnection(100));
    GUI_ANSWER(window.root(), u"Позже"_s);
    QTRY_VERIFY(task.isReady());
}

QTEST_MAIN(TestUpdateDialog)
#include "tst_update_dialog.moc"
