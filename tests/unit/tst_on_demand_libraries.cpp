// The libraries only some screens need are mapped when those screens first need them, not at the
// start: zbar with the first picture read, libsecret (and GLib's I/O libraries) with the first
// Secret Service call, and no image-format plug-in for the home screen's PNG logo. A missing
// plug-in is reported by name.
#include "app/platform/plugin_library.h"
#include "app/platform/sealed_storage_backend.h"
#include "app/screens/send_screen/qr_decode.h"
#include "app/ui/png_image.h"
#include "app/ui/qr_view.h"

#include <QFile>
#include <QPainter>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

enum class FirstUse { ReadPicture, AskSecretService };

// A generated code, scaled up on a light ground with a quiet zone round it.
QImage framed(const QString& text) {
    const QImage modules = ui::QrView::render(text);
    const QImage code = modules.scaled(modules.size() * 6);
    QImage picture(code.width() * 2, code.height() * 2, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.drawImage(code.width() / 2, code.height() / 2, code);
    return picture;
}

bool mapped(const QByteArray& fragment) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains(fragment);
}

} // namespace

class TestOnDemandLibraries : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // The Secret Service is never really asked here.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vrnt-test-no-session-bus");
    }

    void mappedOnlyWhenFirstNeeded_data() {
        QTest::addColumn<QByteArray>("library");
        QTest::addColumn<int>("use");
        QTest::newRow("zbar, with the first picture read")
            << QByteArray("libzbar.so") << int(FirstUse::ReadPicture);
        QTest::newRow("libsecret, with the first Secret Service call")
            << QByteArray("libsecret-1.so") << int(FirstUse::AskSecretService);
    }
    void mappedOnlyWhenFirstNeeded() {
        QFETCH(QByteArray, library);
        QFETCH(int, use);
        QVERIFY2(!mapped(library), library + " is mapped before anything needs it");
        switch (FirstUse(use)) {
        case FirstUse::ReadPicture:
            QCOMPARE(qr::decodeFirstText(framed(QStringLiteral("T123"))), std::optional<QString>(u"T123"_s));
            break;
        case FirstUse::AskSecretService: {
            const auto answer = sealed_storage_backend::lookupDataKey();
            QCOMPARE(answer.status, sealed_storage_backend::KeyringStatus::Unavailable);
            QVERIFY(!answer.error.empty());
            break;
        }
        }
        QVERIFY2(mapped(library), library + " was never loaded: the first use did not reach the plug-in");
    }

    void pngLogoLoadsNoImagePlugin() {
        const QPixmap logo = ui::pngPixmap(QStringLiteral(VRNT_SOURCE_DIR "/assets/vrnt.png"));
        QCOMPARE(logo.size(), QSize(256, 256));
        QVERIFY2(!mapped("/imageformats/"), "an image-format plug-in was loaded for a PNG");
        // A file that is no PNG gives a null pixmap, never a guess by another reader.
        QVERIFY(ui::pngPixmap(QStringLiteral(VRNT_SOURCE_DIR "/assets/tray/tray_icon.ico")).isNull());
    }

    void missingPluginIsNamed_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("symbol");
        QTest::addColumn<QString>("named");
        QTest::newRow("no such file") << QStringLiteral("no_such_plugin.so") << QByteArray("anything")
                                      << QStringLiteral("no_such_plugin.so");
        QTest::newRow("no such entry point")
            << QStringLiteral("qr_reader.so") << QByteArray("vrnt_no_such_entry")
            << QStringLiteral("vrnt_no_such_entry");
    }
    void missingPluginIsNamed() {
        QFETCH(QString, file);
        QFETCH(QByteArray, symbol);
        QFETCH(QString, named);
        QString problem;
        QVERIFY(!plugin_library::resolve(file, symbol.constData(), &problem));
        QVERIFY2(problem.contains(named), qPrintable(problem));
    }
};

QTEST_MAIN(TestOnDemandLibraries)

#include "tst_on_demand_libraries.moc"
