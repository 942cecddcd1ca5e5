/*
 * Converts amounts between text and double in both directions, without consulting the user's
 * locale. Reading normalises the text, checks its shape by hand and only then lets std::from_chars
 * compute the value, so the grammar and the arithmetic stay separate. Writing takes the shortest
 * round-trip digits from std::to_chars and places the point itself. No state is kept between
 * calls.
 */
#include "app/services/amount.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The accepted grammar (see the header). std::from_chars alone would also take "inf", "infinity"
// and "nan", and would refuse a leading "+", so the shape is checked here first.
bool hasDecimalShape(const std::string& s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < s.size() && isDigit(s[i])) {
        ++i;
        ++digits;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) {
            ++i;
            ++digits;
        }
    }
    // Digits on both sides of the point share one count, so "5." and ".5" pass while ".", "+" and
    // an empty string fail here.
    if (digits == 0)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        std::size_t exponentDigits = 0;
        while (i < s.size() && isDigit(s[i])) {
            ++i;
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return false;
    }
    // Leftover characters mean refusal: "1,000.5" arrives as "1.000.5" and the scan stops at its
    // second point.
    return i == s.size();
}

} // namespace

std::optional<double> parseAmount(const QString& text) {
    QString normalised = text.trimmed();
    normalised.replace(QLatin1Char(','), QLatin1Char('.'));
    for (const QChar c : normalised) {
        if (c.unicode() > 0x7F)
            return std::nullopt;
    }
    std::string s = normalised.toStdString();
    // A pass also proves that s is not empty, which the s[0] below relies on.
    if (!hasDecimalShape(s))
        return std::nullopt;

    // from_chars takes no leading "+".
    std::size_t start = s[0] == '+' ? 1 : 0;
    double value = 0.0;
    const char* first = s.data() + start;
    const char* last = s.data() + s.size();
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    // The shape check does not look at magnitude; "1e400" gets through it and is refused here by
    // the range error from from_chars.
    if (error != std::errc() || end != last || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString amountText(double value) {
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");

    const bool negative = std::signbit(value);
    // Both zeros compare equal to 0.0, so only the sign bit read above tells them apart.
    if (value == 0.0)
        return negative ? QStringLiteral("-0.0") : QStringLiteral("0.0");

    // Shortest round-trip digits in scientific form, e.g. "1.2345678901234568e+20".
    char buffer[64];
    // The sign is dropped here and put back through `negative`, so the text starts with a digit
    // and any point sits at index 1.
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    (void)error; // 64 characters always suffice for a double
    const std::string scientific(buffer, end);
    const auto ePos = scientific.find('e');
    std::string digits = scientific.substr(0, ePos);
    if (digits.size() > 1)
        digits.erase(1, 1); // the point after the first digit
    const int exponent = std::atoi(scientific.c_str() + ePos + 1);
    const int count = static_cast<int>(digits.size());

    std::string out = negative ? "-" : "";
    // The value is d.ddd times 10^exponent. With 12.345, digits are "12345" and exponent is 1, so
    // the last branch cuts after two digits. With 1200, "12" and exponent 3 get two zeros and
    // ".0". With 0.00025, "25" and exponent -4 get "0." and three zeros.
    if (exponent >= 21 || exponent < -6) {
        out += digits.substr(0, 1);
        if (count > 1)
            out += "." + digits.substr(1);
        out += exponent >= 0 ? "e+" : "e-";
        out += std::to_string(std::abs(exponent));
    } else if (exponent < 0) {
        out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else if (count <= exponent + 1) {
        out += digits + std::string(static_cast<std::size_t>(exponent + 1 - count), '0') + ".0";
    } else {
        out += digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
               digits.substr(static_cast<std::size_t>(exponent + 1));
    }
    return QString::fromStdString(out);
}
