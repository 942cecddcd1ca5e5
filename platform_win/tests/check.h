/*
 * Static registrars built by TEST_CASE fill one shared list before main runs. The check macros
 * stay thin: they capture the source text and location, and Equal does the comparing. On a
 * mismatch both values go through a Describe overload, so a type used in CHECK_EQ needs operator==
 * and a matching overload. The container overloads call back into the others for their elements.
 */
#pragma once

// A small check framework: TEST_CASE registers a case, CHECK/CHECK_EQ record failures without
// stopping the case, REQUIRE stops it. RunAllCases prints one line per failure and a final
// "N passed, N failed" over the cases.

#include "platform_win/arguments.h"

#include <cstdio>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace check {

struct Case {
    const char* name;
    std::function<void()> body;
};

std::vector<Case>& Registry();
void Fail(const char* file, int line, const std::string& what);
int RunAllCases();

struct Registrar {
    Registrar(const char* name, std::function<void()> body) { Registry().push_back({name, std::move(body)}); }
};

// Has no std::exception base, so a handler for std::exception inside a case does not swallow it.
struct RequireFailed {};

// The quotes make an empty text and trailing spaces visible in a failure line.
inline std::string Describe(const std::string& value) {
    return "\"" + value + "\"";
}
inline std::string Describe(const char* value) {
    return Describe(std::string(value));
}
inline std::string Describe(const std::wstring& value) {
    return "L" + Describe(platform_win::ToUtf8(value));
}
inline std::string Describe(const wchar_t* value) {
    return Describe(std::wstring(value));
}
inline std::string Describe(bool value) {
    return value ? "true" : "false";
}

// Enums print as their number. Integers of four bytes or more add the hex form, widened to 64
// bits: 255 gives "255 (0xff)", and an int of -1 gives "-1 (0xffffffffffffffff)".
template <typename T>
requires std::is_arithmetic_v<T> || std::is_enum_v<T> std::string Describe(T value) {
    std::ostringstream text;
    if constexpr (std::is_enum_v<T>) {
        text << static_cast<long long>(value);
    } else if constexpr (std::is_integral_v<T> && sizeof(T) >= 4) {
        text << value << " (0x" << std::hex << static_cast<unsigned long long>(value) << ")";
    } else {
        // Unary plus promotes character types to int, so 'A' prints as 65 and not as a letter.
        text << +value;
    }
    return text.str();
}

// Declared ahead of the vector overload so that a vector of optionals finds it; argument-dependent
// lookup would search std, not this namespace.
template <typename T> std::string Describe(const std::optional<T>& value);

template <typename T> std::string Describe(const std::vector<T>& values) {
    std::string text = "[";
    for (size_t i = 0; i < values.size(); ++i) {
        text += (i ? ", " : "") + Describe(values[i]);
    }
    return text + "]";
}

template <typename T> std::string Describe(const std::optional<T>& value) {
    return value ? Describe(*value) : std::string("absent");
}

// Takes both operands by reference, so each macro argument is evaluated once even when the values
// are printed afterwards.
template <typename A, typename B>
bool Equal(const A& actual, const B& expected, const char* expression, const char* file, int line) {
    if (actual == expected) {
        return true;
    }
    Fail(file, line,
         std::string(expression) + ": got " + Describe(actual) + ", expected " + Describe(expected));
    return false;
}

} // namespace check

// Two steps are needed: ## alone would paste the literal text __LINE__, while the outer macro
// expands it to the number first.
#define CHECK_CONCAT2(a, b) a##b
#define CHECK_CONCAT(a, b) CHECK_CONCAT2(a, b)

// Declares the case function, registers it, then opens its definition, which the braces after the
// macro complete. The names carry the line number, so two cases cannot share a line in one file.
#define TEST_CASE(name)                                                                                      \
    static void CHECK_CONCAT(check_case_, __LINE__)();                                                       \
    static const ::check::Registrar CHECK_CONCAT(check_registrar_,                                           \
                                                 __LINE__)(name, CHECK_CONCAT(check_case_, __LINE__));       \
    static void CHECK_CONCAT(check_case_, __LINE__)()

// An expression yielding bool, which lets REQUIRE build on it.
#define CHECK(condition)                                                                                     \
    ((condition) ? true : (::check::Fail(__FILE__, __LINE__, "CHECK(" #condition ")"), false))

#define CHECK_EQ(actual, expected)                                                                           \
    ::check::Equal((actual), (expected), #actual " == " #expected, __FILE__, __LINE__)

// The do/while wrapper makes the macro a single statement, so it fits an unbraced if with an else.
#define REQUIRE(condition)                                                                                   \
    do {                                                                                                     \
        if (!CHECK(condition)) {                                                                             \
            throw ::check::RequireFailed{};                                                                  \
        }                                                                                                    \
    } while (false)
