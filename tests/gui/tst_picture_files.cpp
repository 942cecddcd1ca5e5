// The scanner's picture files: each kind of file the dialog offers is read on this machine (a phone's
// JPEG photo of a code and a GIF among them; under wine through the Windows Imaging Component, since
// the Windows build's Qt has no JPEG or GIF reader), and what is no picture gets the scanner's message.
#include "app/screens/send_screen/picture_file.h"
#include "app/screens/send_screen/qr_decode.h"
#include "app/screens/send_screen/scanner_view.h"
#include "app/ui/theme.h"
#include "tests/common/screen_test.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// What every picture in tests/fixtures/qr_pictures holds (tests/fixtures/make_qr_pictures.py).
const QString kPayload = u"T3f9a1c07e24b58d6a0c3e9f17b24d5a8c"_s;
const QString kCannotOpen = u"Не удалось открыть изображение"_s;

QString picture(const QString& name) {
    return QStringLiteral(VRNT_TEST_FIXTURES "/qr_pictures/") + name;
}

// "Изображения (*.png *.jpg)" → png, jpg; empty when the filter is not of that form.
QStringList offeredSuffixes(const QString& filter) {
    static const QRegularExpression form(u"^Изображения \\(((?:\\*\\.[a-z0-9]+ )*\\*\\.[a-z0-9]+)\\)$"_s);
    const QRegularExpressionMatch match = form.match(filter);
    if (!match.hasMatch())
        return {};
    QStringList suffixes;
    for (const QString& pattern : match.captured(1).split(u' '))
        suffixes.append(pattern.mid(2));
    return suffixes;
}

// The photo with a header that claims 30000 × 30000 pixels (3.6 GB at four bytes each); the rest of
// the file is the real 480 × 640 picture.
QByteArray photoClaimingAHugeSize() {
    QFile file(picture(u"photo.jpg"_s));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    const qsizetype frame =
        bytes.indexOf("\xFF\xC0"); // baseline start of frame: length, precision, height, width
    if (frame < 0 || frame + 9 > bytes.size())
        return {};
    for (const qsizetype at : {frame + 5, frame + 7}) {
        bytes[at] = char(30000 >> 8);
        bytes[at + 1] = char(30000 & 0xFF);
    }
    return bytes;
}

QFileDialog* imageDialog() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(top); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

} // namespace

class TestPictureFiles : public gui::ScreenTest {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_files.isValid()); }
    void init() { setUp(Network::Refused); }
    void cleanup() { tearDown(); }

    void filterNamesTheKindsOfPicture() {
        const QString filter = sending::pictureFileFilter();
        qInfo().noquote() << "offered:" << filter;
        const QStringList suffixes = offeredSuffixes(filter);
        QVERIFY2(!suffixes.isEmpty(), qPrintable(u"not a filter of picture kinds: "_s + filter));
        QCOMPARE(suffixes.size(), QSet<QString>(suffixes.cbegin(), suffixes.cend()).size());
        // The kinds people keep pictures in come first, the way they always stood in the dialog.
        QCOMPARE(suffixes.mid(0, 5), (QStringList{u"png"_s, u"jpg"_s, u"jpeg"_s, u"bmp"_s, u"gif"_s}));
#ifndef Q_OS_WIN
        // Linux reads WebP through Qt's image format plug-ins, which the wallet's packages bring.
        QVERIFY2(suffixes.contains(u"webp"_s), qPrintable(filter));
#endif
    }

    // Every fixture whose kind the dialog offers must give the code's text; a kind this machine cannot
    // read is not offered (under wine: WebP, for which Windows needs an extension).
    void readsEveryOfferedKind_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("copyAs"); // the name the user's file has, when not the fixture's
        QTest::addColumn<bool>("required");  // offered on every platform
        QTest::newRow("phone photo, JPEG") << u"photo.jpg"_s << QString() << true;
        QTest::newRow("phone photo named .JPEG") << u"photo.jpg"_s << u"IMG_0412.JPEG"_s << true;
        QTest::newRow("GIF") << u"code.gif"_s << QString() << true;
        QTest::newRow("PNG") << u"code.png"_s << QString() << true;
        QTest::newRow("BMP") << u"code.bmp"_s << QString() << true;
        QTest::newRow("TIFF") << u"code.tif"_s << QString() << false;
        QTest::newRow("WebP") << u"code.webp"_s << QString() << false;
        QTest::newRow("icon") << u"code.ico"_s << QString() << false;
        QTest::newRow("Targa") << u"code.tga"_s << QString() << false;
        QTest::newRow("DirectDraw surface") << u"code.dds"_s << QString() << false;
        QTest::newRow("JPEG XR") << u"code.jxr"_s << QString() << false;
        QTest::newRow("portable bitmap") << u"code.pbm"_s << QString() << false;
        QTest::newRow("X pixmap") << u"code.xpm"_s << QString() << false;
    }
    void readsEveryOfferedKind() {
        QFETCH(QString, file);
        QFETCH(QString, copyAs);
        QFETCH(bool, required);
        QString path = picture(file);
        if (!copyAs.isEmpty()) {
            const QString copy = m_files.filePath(copyAs);
            QFile::remove(copy);
            QVERIFY(QFile::copy(path, copy));
            path = copy;
        }
        const QString suffix = QFileInfo(path).suffix().toLower();
        const QStringList offered = offeredSuffixes(sending::pictureFileFilter());
        if (!offered.contains(suffix)) {
            QVERIFY2(!required, qPrintable(u"*.%1 is not offered"_s.arg(suffix)));
            QSKIP(qPrintable(u"*.%1 is not offered on this machine"_s.arg(suffix)));
        }
        const QImage image = sending::readPictureFile(path);
        QVERIFY2(!image.isNull(), qPrintable(u"offered but not read: "_s + path));
        QCOMPARE(qr::decodeFirstText(image), std::optional<QString>(kPayload));
    }

    void refusesWhatIsNoPicture_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray huge = photoClaimingAHugeSize();
        QVERIFY2(!huge.isEmpty(), "the photo fixture has no baseline frame header");
        QTest::newRow("text named .jpg")
            << u"code.jpg"_s << QByteArray("T3f9a1c07e24b58d6a0c3e9f17b24d5a8c\n");
        QTest::newRow("empty .png") << u"code.png"_s << QByteArray();
        QTest::newRow("a GIF's signature alone") << u"code.gif"_s << QByteArray("GIF89a");
        QTest::newRow("JPEG claiming 30000x30000") << u"huge.jpg"_s << huge;
    }
    void refusesWhatIsNoPicture() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const QString path = m_files.filePath(name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();
        QVERIFY(sending::readPictureFile(path).isNull());
    }

    void missingFileIsNoPicture() {
        QVERIFY(sending::readPictureFile(m_files.filePath(u"gone.jpg"_s)).isNull());
    }

    // The whole way a user goes: the dialog with the filter, a file that is no picture, then the photo.
    void scannerReadsThePhotoChosenInTheDialog() {
        const QString notAPicture = m_files.filePath(u"notes.jpg"_s);
        QFile notes(notAPicture);
        QVERIFY(notes.open(QIODevice::WriteOnly | QIODevice::Truncate));
        notes.write("not a picture\n");
        notes.close();
        sending::ScannerView* scanner = nullptr;
        openWindow([&scanner] { return scanner = new sending::ScannerView; });
        gui::settle();
        QVERIFY(scanner);
        QSignalSpy detected(scanner, &sending::ScannerView::detected);

        chooseInDialog(scanner, notAPicture);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_window->messageText(), kCannotOpen);
        QCOMPARE(detected.size(), 0);

        // Chosen where the user keeps files: a fixture's path has no drive letter, which the Windows
        // dialog would take as a folder of its own current drive.
        const QString photo = m_files.filePath(u"IMG_0415.jpg"_s);
        QVERIFY(QFile::copy(picture(u"photo.jpg"_s), photo));
        chooseInDialog(scanner, photo);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(detected.size(), 1);
        QCOMPARE(detected.at(0).at(0).toString(), kPayload);
    }

private:
    // Opens the dialog from the scanner's "Из файла", checks its filter and answers it with `path`,
    // typed into its file name field the way a user answers it.
    void chooseInDialog(sending::ScannerView* scanner, const QString& path) {
        QVERIFY(gui::clickButton(scanner, u"Из файла"_s));
        QFileDialog* dialog = imageDialog();
        QVERIFY2(dialog, "the picture file dialog did not open");
        QCOMPARE(dialog->nameFilters(), QStringList{sending::pictureFileFilter()});
        auto* name = dialog->findChild<QLineEdit*>(u"fileNameEdit"_s);
        QVERIFY(name);
        QTest::keyClicks(name, path);
        QTest::keyClick(name, Qt::Key_Return);
        gui::settle();
        QVERIFY(!imageDialog());
    }

    QTemporaryDir m_files;
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ui::Theme::apply(app);
    TestPictureFiles test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_picture_files.moc"
