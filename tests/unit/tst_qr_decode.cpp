// qr::decodeFirstText, the one path from a picture (camera frame, clipboard, file) to a code's text.
#include "app/screens/send_screen/qr_decode.h"
#include "app/ui/qr_view.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// A generated code scaled up and placed on a larger, slightly noisy grey picture, the way a camera
// frame or a screenshot holds one.
QImage scene(const QString& text, int scale, QImage::Format format, int rotation = 0) {
    const QImage modules = ui::QrView::render(text);
    // The default transformation does no smoothing, so a whole-number scale keeps the edges
    // between modules sharp.
    const QImage code = modules.scaled(modules.size() * scale);
    QImage picture(code.width() * 2, code.height() * 2, QImage::Format_RGB32);
    picture.fill(QColor(0xB0, 0xB0, 0xB0));
    // The fixed seed gives the same specks on every run, so a failure can be repeated.
    QRandomGenerator random(42);
    // One speck per 50 pixels, so a 100 by 100 picture gets 200, with greys from 0x90 to 0xCF
    // around the 0xB0 background. The code is painted afterwards and covers those beneath it.
    for (int i = 0; i < picture.width() * picture.height() / 50; ++i) {
        const int grey = 0x90 + int(random.bounded(0x40));
        picture.setPixelColor(int(random.bounded(picture.width())), int(random.bounded(picture.height())),
                              QColor(grey, grey, grey));
    }
    QPainter painter(&picture);
    // The origin moves to the centre before the rotation, and the code is drawn from minus half
    // its size, so it turns about its own middle and stays centred.
    painter.translate(picture.width() / 2.0, picture.height() / 2.0);
    painter.rotate(rotation);
    painter.drawImage(QPointF(-code.width() / 2.0, -code.height() / 2.0), code);
    // Painting has to be finished before the picture is converted and handed out.
    painter.end();
    return picture.convertToFormat(format);
}

} // namespace

class TestQrDecode : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsTheTextExactly_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("scale");
        // Held as an int and cast back to QImage::Format when the scene is built.
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("rotation");
        const QString address = u"T6c3e5a4f1b2d7e8f90a1b2c3d4e5f60718"_s;
        QTest::newRow("address, small") << address << 2 << int(QImage::Format_RGB32) << 0;
        QTest::newRow("address, large ARGB") << address << 10 << int(QImage::Format_ARGB32) << 0;
        QTest::newRow("address, grey, turned") << address << 6 << int(QImage::Format_Grayscale8) << 90;
        // The leading spaces and the trailing tab must come back, so a decoder that trims would
        // fail here.
        QTest::newRow("spaces kept") << u"  not an address \t"_s << 5 << int(QImage::Format_RGB888) << 0;
        QTest::newRow("payment URI unparsed")
            << u"varnet:Tabc?amount=5"_s << 5 << int(QImage::Format_RGB32) << 180;
        QTest::newRow("Cyrillic") << u"Кошелёк Алисы"_s << 5 << int(QImage::Format_RGB32) << 0;
    }
    void readsTheTextExactly() {
        QFETCH(QString, text);
        QFETCH(int, scale);
        QFETCH(int, format);
        QFETCH(int, rotation);
        const QImage picture = scene(text, scale, QImage::Format(format), rotation);
        QCOMPARE(qr::decodeFirstText(picture), std::optional<QString>(text));
    }

    void findsNothingWithoutACode() {
        QCOMPARE(qr::decodeFirstText(QImage()), std::nullopt);
        QImage blank(400, 300, QImage::Format_RGB32);
        blank.fill(Qt::white);
        QCOMPARE(qr::decodeFirstText(blank), std::nullopt);
        // Half a code is no code.
        const QImage code = scene(u"Tabc"_s, 6, QImage::Format_RGB32);
        // The code fills the middle half of the picture. If it is 100 pixels wide, it spans 50 to
        // 149 of 200, and the copy keeps 0 to 99, cutting it down the middle.
        QCOMPARE(qr::decodeFirstText(code.copy(0, 0, code.width() / 2, code.height())), std::nullopt);
    }
};

QTEST_MAIN(TestQrDecode)

#include "tst_qr_decode.moc"
