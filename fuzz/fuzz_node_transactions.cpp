// The node's /transactions answer as ApiService::getTransactions reads it.
#include "fuzz/fuzz_support.h"

#include "app/services/node_answers.h"

#include <QJsonArray>
#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const HttpResult answer = fuzz::answerOf(data, size);
    const std::optional<QList<QJsonObject>> records = nodeAnswers::transactions(answer);
    if (!records)
        return 0;
    FUZZ_CHECK(answer.textValid);
    const std::optional<QJsonValue> value = nodeAnswers::jsonValue(answer);
    FUZZ_CHECK(value && (value->isNull() || value->isArray()));
    FUZZ_CHECK(value->isNull() ? records->isEmpty() : records->size() == value->toArray().size());
    return 0;
}
