// The TRON API's /wallet/triggerconstantcontract answer of balanceOf as
// TronApiService::getUsdtBalance reads it, and the hexadecimal number inside.
#include "fuzz/fuzz_support.h"

#include "app/crypto/hex.h"
#include "app/services/json_answer.h"
#include "app/services/tron_answers.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const HttpResult answer = fuzz::answerOf(data, size);
    const tronAnswers::Balance usdt = tronAnswers::usdtBalance(answer);
    // Shown as it is: a number, never negative, or no number and a reason; never a number read
    // out of an answer that is not one.
    if (usdt.value)
        FUZZ_CHECK(std::isfinite(*usdt.value) && *usdt.value >= 0.0 && usdt.error.isEmpty());
    else
        FUZZ_CHECK(!usdt.error.isEmpty());
    if (!answer.answered() || answer.status != 200 || !jsonAnswer::object(answer))
        FUZZ_CHECK(!usdt.value);

    // The number itself: hex digits only; small values are exact.
    const QString text = fuzz::textOf(data, size);
    const std::optional<double> number = tronAnswers::hexToDouble(text);
    const bool hexDigits = text.isEmpty() || crypto::isHexDigits(text);
    // Refused exactly when the value rounds past the largest double, 2^1024 - 2^971: at 256 significant
    // digits that is from 2^1024 - 2^970 (the halfway point, which rounds to even, upwards) on, the
    // numbers whose first 54 bits are all ones.
    qsizetype leadingZeros = 0;
    while (leadingZeros < text.size() && text.at(leadingZeros) == QLatin1Char('0'))
        ++leadingZeros;
    const qsizetype digits = text.size() - leadingZeros;
    const QString top = text.mid(leadingZeros, 14).toLower();
    const bool pastLargest =
        digits > 256 ||
        (digits == 256 && top.startsWith(QLatin1String("fffffffffffff")) && top.at(13) >= u'c');
    if (number)
        FUZZ_CHECK(hexDigits && std::isfinite(*number) && !pastLargest);
    else if (hexDigits)
        FUZZ_CHECK(pastLargest);
    if (number && text.size() <= 13)
        FUZZ_CHECK(*number == static_cast<double>(text.isEmpty() ? 0 : text.toULongLong(nullptr, 16)));
    return 0;
}
