// The TRON API's /wallet/getaccount answer as TronApiService::getTrxBalance reads it.
#include "fuzz/fuzz_support.h"

#include "app/services/json_answer.h"
#include "app/services/tron_answers.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const HttpResult answer = fuzz::answerOf(data, size);
    const double trx = tronAnswers::trxBalance(answer);
    // Shown as it is: always a number, 0 when the answer is unusable.
    FUZZ_CHECK(std::isfinite(trx));
    if (!answer.answered() || answer.status != 200 || !jsonAnswer::object(answer))
        FUZZ_CHECK(trx == 0.0);
    return 0;
}
