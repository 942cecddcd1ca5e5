// The TRON API's /wallet/getaccount answer as TronApiService::getTrxBalance reads it.
#include "fuzz/fuzz_support.h"

#include "app/services/json_answer.h"
#include "app/services/tron_answers.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const HttpResult answer = fuzz::answerOf(data, size);
    const tronAnswers::Balance trx = tronAnswers::trxBalance(answer);
    // Shown as it is: a number, never negative, or no number and a reason; never a number read
    // out of an answer that is not one.
    if (trx.value)
        FUZZ_CHECK(std::isfinite(*trx.value) && *trx.value >= 0.0 && trx.error.isEmpty());
    else
        FUZZ_CHECK(!trx.error.isEmpty());
    if (!answer.answered() || answer.status != 200 || !jsonAnswer::object(answer))
        FUZZ_CHECK(!trx.value);
    return 0;
}
