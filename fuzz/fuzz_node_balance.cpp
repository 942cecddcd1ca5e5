// The node's /balance answer as ApiService::getBalance reads it.
#include "fuzz/fuzz_support.h"

#include "app/services/node_answers.h"

#include <QJsonDocument>

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const HttpResult answer = fuzz::answerOf(data, size);
    if (const std::optional<double> balance = nodeAnswers::balance(answer)) {
        // Shown and sent on as it is: always a number.
        FUZZ_CHECK(std::isfinite(*balance));
        FUZZ_CHECK(answer.textValid);
    }
    return 0;
}
