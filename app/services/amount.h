#pragma once

#include <QString>

#include <optional>

// The two amount helpers every amount field and node request shares (Overview: "Amount input",
// "Amount text").

// Reads a typed amount: the text is trimmed, every "," becomes ".", and the whole remainder must
// be one plain decimal number in the C locale, else the result is absent. Accepted:
//   [+|-] digits [. [digits]] [(e|E) [+|-] digits]   or   [+|-] . digits [(e|E) [+|-] digits]
// e.g. "12", "0,5" (= 0.5), "+3", "-3", "5.", ".5", "1e3", "2.5E-7".
// Refused (absent): empty or blank text, "1,000.5" (two points once "," became "."), digit
// grouping, inner spaces, hexadecimal, non-ASCII digits, spelled-out infinity or not-a-number
// ("inf", "Infinity", "nan"), and values that overflow or underflow a double ("1e400",
// "1e-400"). So the result, when present, is always a finite number; its sign is kept, which lets
// the amount rules answer "-3" with their "greater than 0" message.
std::optional<double> parseAmount(const QString& text);

// Writes a double as the shortest decimal text that reads back as the same double: ".0" after a
// whole value ("10.0", "123456789012345680000.0"), plain form for magnitudes from 1e-6 up to
// below 1e21 ("0.1", "12.345", "0.000001"), exponent form otherwise: mantissa, "e", signed
// exponent with "+" before a positive one ("2.5e-7", "1e-7", "1e+21", "1.5e+300"). Zero is
// "0.0" and negative zero "-0.0". Not-a-number is "NaN", infinities "Infinity" and "-Infinity".
QString amountText(double value);
