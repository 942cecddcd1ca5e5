// Typed amounts (parseAmount) and the amount text sent to the nodes (amountText).
#include "fuzz/fuzz_support.h"

#include "app/services/amount.h"

#include <cmath>
#include <cstring>

namespace {

bool sameDouble(double a, double b) {
    return a == b && std::signbit(a) == std::signbit(b);
}

bool hasAmountTextCharacters(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || u == u'.' || u == u'e' || u == u'+' || u == u'-'))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A typed text: when it is accepted, it is a finite number, and the text the node is sent for
    // it reads back as the very same number.
    if (const std::optional<double> typed = parseAmount(fuzz::textOf(data, size))) {
        FUZZ_CHECK(std::isfinite(*typed));
        const std::optional<double> again = parseAmount(amountText(*typed));
        FUZZ_CHECK(again && sameDouble(*again, *typed));
    }

    // Any double: amountText(x) reads back as x when x is finite, and is refused otherwise.
    if (size >= sizeof(double)) {
        double value = 0;
        std::memcpy(&value, data, sizeof value);
        const QString text = amountText(value);
        const std::optional<double> back = parseAmount(text);
        if (std::isfinite(value)) {
            FUZZ_CHECK(hasAmountTextCharacters(text));
            FUZZ_CHECK(back && sameDouble(*back, value));
        } else {
            FUZZ_CHECK(!back);
        }
    }
    return 0;
}
