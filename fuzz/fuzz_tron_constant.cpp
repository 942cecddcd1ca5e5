// The TRON API's /wallet/triggerconstantcontract answer of balanceOf as
// TronApiService::getUsdtBalance reads it, and the hexadecimal number inside.
#include "fuzz/fuzz_support.h"

#include "app/crypto/hex.h"
#include "app/services/json_answer.h"
#include "app/services/tron_answers.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const HttpResult answer = fuzz::answerOf(data, size);
    const double usdt = tronAnswers::usdtBalance(answer);
    // Shown as it is: always a number, never negative, 0 when the answer is unusable.
    FUZZ_CHECK(std::isfinite(usdt) && usdt >= 0.0);
    if (!answer.answered() || answer.status != 200 || !jsonAnswer::object(answer))
        FUZZ_CHECK(usdt == 0.0);

    // The number itself: hex digits only; small values are exact.
    const QString text = fuzz::textOf(data, size);
    const std::optional<double> number = tronAnswers::hexToDouble(text);
    const bool hexDigits = text.isEmpty() || crypto::isHexDigits(text);
    if (number)
        FUZZ_CHECK(hexDigits && std::isfinite(*number));
    else if (hexDigits) {
        // Refused only past the largest double: more than 256 significant binary digits' worth.
        qsizetype leadingZeros = 0;
        while (leadingZeros < text.size() && text.at(leadingZeros) == QLatin1Char('0'))
            ++leadingZeros;
        FUZZ_CHECK(text.size() - leadingZeros > 256);
    }
    if (number && text.size() <= 13)
        FUZZ_CHECK(*number == static_cast<double>(text.isEmpty() ? 0 : text.toULongLong(nullptr, 16)));
    return 0;
}
