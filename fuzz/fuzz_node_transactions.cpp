// The node's /transactions answer as ApiService::getTransactions reads it.
#include "fuzz/fuzz_support.h"

#include "app/services/json_answer.h"
#include "app/services/node_answers.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const HttpResult answer = fuzz::answerOf(data, size);
    const std::optional<QList<Transaction>> records = nodeAnswers::transactions(answer);
    if (!records)
        return 0;
    FUZZ_CHECK(answer.textValid);
    const std::optional<QJsonValue> value = jsonAnswer::value(answer);
    FUZZ_CHECK(value && (value->isNull() || value->isArray()));
    FUZZ_CHECK(value->isNull() ? records->isEmpty() : records->size() == value->toArray().size());
    // Each record is its element, read on its own: members of the wrong type are empty texts and 0.
    for (qsizetype i = 0; i < records->size(); ++i) {
        const QJsonObject element = value->toArray().at(i).toObject();
        const Transaction& record = records->at(i);
        FUZZ_CHECK(record == nodeAnswers::transactionOf(element));
        FUZZ_CHECK(std::isfinite(record.amount));
        FUZZ_CHECK(element.value(QStringLiteral("type")).isString() || record.type.isEmpty());
        FUZZ_CHECK(element.value(QStringLiteral("amount")).isDouble() || record.amount == 0.0);
    }
    return 0;
}
