// The node's /reserve answer as ApiService::getReserve reads it.
#include "fuzz/fuzz_support.h"

#include "app/services/node_answers.h"

#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const HttpResult answer = fuzz::answerOf(data, size);
    const nodeAnswers::ReserveAnswer reserve = nodeAnswers::reserve(answer);
    FUZZ_CHECK(reserve.readable == nodeAnswers::jsonObject(answer).has_value());
    if (!reserve.readable)
        FUZZ_CHECK(!reserve.reserve);
    if (reserve.reserve) {
        const QJsonValue error = reserve.reserve->value(QStringLiteral("error"));
        FUZZ_CHECK(error.isUndefined() || error.isNull());
    }
    return 0;
}
