// parseAmount and amountText (app/services/amount.h): the typed-amount reader and the amount text
// of node queries and summaries.
#include "app/services/amount.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// A streamed row value must have exactly its column's type, and a bare std::nullopt has a type of
// its own, so the rejected rows go through this typed empty optional.
std::optional<double> none() {
    return std::nullopt;
}

// Works on the bits, so a difference in the last digit counts too, where QCOMPARE on two plain
// doubles lets a small relative error pass.
bool sameDouble(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0; // tells -0.0 from 0.0
}

} // namespace

// Each table slot feeds the slot it is named after, which calls the tested function as
// ::parseAmount or ::amountText, because inside the class the slot's own name hides the global
// one. The round-trip slot then joins the two: what amountText writes, parseAmount must read.
class TestAmount : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parseAmount_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<double>>("value");
        QTest::newRow("whole") << u"12"_s << std::optional(12.0);
        QTest::newRow("comma as point") << u"0,5"_s << std::optional(0.5);
        QTest::newRow("point") << u"7.25"_s << std::optional(7.25);
        QTest::newRow("padded") << u" \t7.25\n "_s << std::optional(7.25);
        QTest::newRow("leading +") << u"+3"_s << std::optional(3.0);
        QTest::newRow("leading -") << u"-3"_s << std::optional(-3.0);
        QTest::newRow("trailing point") << u"5."_s << std::optional(5.0);
        QTest::newRow("leading point") << u".5"_s << std::optional(0.5);
        QTest::newRow("leading comma") << u",5"_s << std::optional(0.5);
        QTest::newRow("leading zeros") << u"00012"_s << std::optional(12.0);
        QTest::newRow("exponent") << u"1e3"_s << std::optional(1000.0);
        QTest::newRow("exponent E-") << u"2.5E-7"_s << std::optional(2.5e-7);
        QTest::newRow("exponent e+") << u"1e+21"_s << std::optional(1e21);
        QTest::newRow("comma and exponent") << u"1,5e2"_s << std::optional(150.0);
        QTest::newRow("zero") << u"0"_s << std::optional(0.0);
        // 0.1 + 0.2 is the double just above the one nearest to 0.3, so a reader that drops the
        // seventeenth digit fails here.
        QTest::newRow("many digits") << u"0.30000000000000004"_s << std::optional(0.1 + 0.2);
        QTest::newRow("largest double") << u"1.7976931348623157e308"_s << std::optional(DBL_MAX);

        QTest::newRow("empty") << QString() << none();
        QTest::newRow("blank") << u"   "_s << none();
        QTest::newRow("letters") << u"abc"_s << none();
        // The comma stands for a decimal point, so grouped text holds two of them and is refused,
        // not read as 1000.5.
        QTest::newRow("grouped 1,000.5") << u"1,000.5"_s << none();
        // Blanks are dropped at the ends only, as in the padded row; one between digits makes the
        // text unreadable.
        QTest::newRow("grouped 1 000") << u"1 000"_s << none();
        QTest::newRow("two points") << u"1.2.3"_s << none();
        QTest::newRow("trailing letters") << u"12abc"_s << none();
        QTest::newRow("point alone") << u"."_s << none();
        QTest::newRow("comma alone") << u","_s << none();
        QTest::newRow("sign alone") << u"+"_s << none();
        QTest::newRow("two signs") << u"+-3"_s << none();
        QTest::newRow("double minus") << u"--3"_s << none();
        QTest::newRow("sign then space") << u"- 3"_s << none();
        QTest::newRow("exponent without digits") << u"1e"_s << none();
        QTest::newRow("exponent sign without digits") << u"1e+"_s << none();
        QTest::newRow("exponent alone") << u"e5"_s << none();
        // C's strtod would take hexadecimal, inf and nan, so these rows pin a narrower grammar
        // than the library's.
        QTest::newRow("hexadecimal") << u"0x10"_s << none();
        QTest::newRow("inf") << u"inf"_s << none();
        QTest::newRow("-inf") << u"-inf"_s << none();
        QTest::newRow("Infinity") << u"Infinity"_s << none();
        QTest::newRow("nan") << u"nan"_s << none();
        QTest::newRow("NaN") << u"NaN"_s << none();
        // 1e400 is above DBL_MAX and 1e-400 is below the smallest subnormal, about 4.9e-324. Both
        // give no amount, not infinity or a silent zero.
        QTest::newRow("overflow") << u"1e400"_s << none();
        QTest::newRow("underflow") << u"1e-400"_s << none();
        // QChar::isDigit is true for these digits, so a check built on it would let them in; only
        // ASCII digits count.
        QTest::newRow("Arabic-Indic digits") << u"١٢"_s << none();
        QTest::newRow("full-width digits") << u"１２"_s << none();
        QTest::newRow("currency") << u"5 VRNT"_s << none();
    }

    void parseAmount() {
        QFETCH(QString, text);
        QFETCH(std::optional<double>, value);
        // Optionals are compared with ==, so the value must match exactly, yet -0.0 would pass for
        // 0.0; the next slot covers that.
        QCOMPARE(::parseAmount(text), value);
    }

    void parseAmountKeepsTheSignOfZero() {
        QVERIFY(sameDouble(::parseAmount(u"-0"_s).value(), -0.0));
        QVERIFY(sameDouble(::parseAmount(u"0"_s).value(), 0.0));
    }

    void amountText_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // The documented examples.
        QTest::newRow("10") << 10.0 << u"10.0"_s;
        QTest::newRow("5") << 5.0 << u"5.0"_s;
        QTest::newRow("0.5") << 0.5 << u"0.5"_s;
        QTest::newRow("0.1") << 0.1 << u"0.1"_s;
        QTest::newRow("12.345") << 12.345 << u"12.345"_s;
        QTest::newRow("2.5e-7") << 2.5e-7 << u"2.5e-7"_s;
        QTest::newRow("1e-7") << 1e-7 << u"1e-7"_s;
        QTest::newRow("1e21") << 1e21 << u"1e+21"_s;
        // Seventeen significant digits with exponent 20 need 21 integer digits, so four zeros are
        // filled in before the ".0".
        QTest::newRow("1.2345678901234568e20") << 1.2345678901234568e20 << u"123456789012345680000.0"_s;
        // Edges of the plain form.
        QTest::newRow("1e-6") << 1e-6 << u"0.000001"_s;
        // The plain form covers magnitudes from 1e-6 up to, but not including, 1e21; this value
        // lies just under the lower edge and takes the exponent form.
        QTest::newRow("9.99e-7") << 9.99e-7 << u"9.99e-7"_s;
        QTest::newRow("1.5e-6") << 1.5e-6 << u"0.0000015"_s;
        QTest::newRow("0.000123") << 0.000123 << u"0.000123"_s;
        QTest::newRow("1e20") << 1e20 << u"100000000000000000000.0"_s;
        QTest::newRow("just below 1e21") << 9.999999999999999e20 << u"999999999999999900000.0"_s;
        QTest::newRow("1e6") << 1e6 << u"1000000.0"_s;
        QTest::newRow("100") << 100.0 << u"100.0"_s;
        // Shortest round-trip digits.
        QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << u"0.30000000000000004"_s;
        QTest::newRow("1/3") << 1.0 / 3 << u"0.3333333333333333"_s;
        QTest::newRow("123.456") << 123.456 << u"123.456"_s;
        QTest::newRow("2^53 + 2") << 9007199254740994.0 << u"9007199254740994.0"_s;
        // Exponent form.
        QTest::newRow("1.5e300") << 1.5e300 << u"1.5e+300"_s;
        QTest::newRow("largest") << DBL_MAX << u"1.7976931348623157e+308"_s;
        // The exact value is nearer 4.94e-324, but one digit is enough to read the same double
        // back.
        QTest::newRow("smallest subnormal") << 5e-324 << u"5e-324"_s;
        QTest::newRow("1.25e-10") << 1.25e-10 << u"1.25e-10"_s;
        // Signs and specials.
        QTest::newRow("-5") << -5.0 << u"-5.0"_s;
        QTest::newRow("-0.25") << -0.25 << u"-0.25"_s;
        QTest::newRow("-2.5e-7") << -2.5e-7 << u"-2.5e-7"_s;
        QTest::newRow("-1e21") << -1e21 << u"-1e+21"_s;
        QTest::newRow("0") << 0.0 << u"0.0"_s;
        QTest::newRow("-0") << -0.0 << u"-0.0"_s;
        // These three texts go one way: parseAmount refuses "NaN", "Infinity" and "-inf", so the
        // round trip leaves such values out.
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << u"NaN"_s;
        QTest::newRow("inf") << std::numeric_limits<double>::infinity() << u"Infinity"_s;
        QTest::newRow("-inf") << -std::numeric_limits<double>::infinity() << u"-Infinity"_s;
    }

    void amountText() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(::amountText(value), text);
    }

    // Every finite double's amount text reads back as the same double.
    void amountTextRoundTrips() {
        // The fixed seed gives the same values on each run, so a failure can be repeated.
        QRandomGenerator random(20240611);
        for (int i = 0; i < 200000; ++i) {
            // Random bits, unlike random values from a range, spread over all exponents and both
            // signs, so tiny and huge numbers are reached as often as ordinary ones.
            quint64 bits = random.generate64();
            double value;
            std::memcpy(&value, &bits, sizeof value);
            // An exponent field of all ones means infinity or NaN, about one pattern in 2048.
            if (!std::isfinite(value))
                continue;
            const QString text = ::amountText(value);
            const std::optional<double> back = ::parseAmount(text);
            // The optional is tested first, so a text that does not parse fails the check and is
            // printed instead of being dereferenced.
            QVERIFY2(back && sameDouble(*back, value), qPrintable(text));
        }
    }
};

QTEST_GUILESS_MAIN(TestAmount)
#include "tst_amount.moc"
