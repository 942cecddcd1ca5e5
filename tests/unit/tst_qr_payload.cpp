// qr::payloadText, the rule that turns a scanned code's bytes into the recipient field's text: valid
// UTF-8 is read as such, anything else byte for byte as ISO-8859-1, so no byte is ever lost.
#include "app/qr/qr_payload.h"

#include <QtTest>

using namespace Qt::Literals::StringLiterals;

class TestQrPayload : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsUtf8AsUtf8_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("address") << "T6c3e5a4f1b2d7e8f90a1b2c3d4e5f60718"_ba
                                 << u"T6c3e5a4f1b2d7e8f90a1b2c3d4e5f60718"_s;
        QTest::newRow("payment URI kept whole") << "varnet:Tabc?amount=5"_ba << u"varnet:Tabc?amount=5"_s;
        QTest::newRow("spaces kept") << "  Tabc \t\n"_ba << u"  Tabc \t\n"_s;
        QTest::newRow("Cyrillic") << u"Кошелёк Алисы"_s.toUtf8() << u"Кошелёк Алисы"_s;
        QTest::newRow("four-byte sequence") << "\xF0\x9F\x92\xB0 VRNT"_ba << u"\U0001F4B0 VRNT"_s;
        QTest::newRow("NUL inside") << QByteArray("a\0b", 3) << QStringView(u"a\0b", 3).toString();
    }
    void readsUtf8AsUtf8() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(qr::payloadText(bytes), text);
    }

    // Anything that is not valid UTF-8 as a whole is read byte for byte: one character per byte,
    // none replaced, even where part of it would decode.
    void readsEverythingElseAsLatin1_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("Latin-1 text") << "caf\xE9"_ba << u"café"_s;
        QTest::newRow("lone 0xFF") << "\xFF"_ba << u"\u00FF"_s;
        QTest::newRow("sequence cut short") << "Tab\xD0"_ba << u"Tab\u00D0"_s;
        QTest::newRow("overlong slash") << "a\xC0\xAF"_ba << u"a\u00C0\u00AF"_s;
        QTest::newRow("encoded surrogate") << "\xED\xA0\x80"_ba << u"\u00ED\u00A0\u0080"_s;
        QTest::newRow("beyond U+10FFFF") << "\xF4\x90\x80\x80"_ba << u"\u00F4\u0090\u0080\u0080"_s;
        QTest::newRow("valid Cyrillic, then a stray byte")
            << u"Алиса"_s.toUtf8() + "\xFF"_ba << QString::fromLatin1(u"Алиса"_s.toUtf8() + "\xFF"_ba);
    }
    void readsEverythingElseAsLatin1() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        const QString read = qr::payloadText(bytes);
        QCOMPARE(read, text);
        QCOMPARE(read.size(), bytes.size());
        QCOMPARE(read.toLatin1(), bytes);
    }
};

QTEST_GUILESS_MAIN(TestQrPayload)

#include "tst_qr_payload.moc"
