// The node's /redeem answer as ApiService::redeemVrnt reads it; the first byte picks the status.
#include "fuzz/fuzz_support.h"

#include "app/services/json_answer.h"
#include "app/services/node_answers.h"

#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const int statuses[] = {200, 200, 200, 200, 400, 404, 500, 503};
    const int status = statuses[data[0] % 8];
    const HttpResult answer = fuzz::answerOf(data + 1, size - 1, status);
    const RedeemAnswer result = nodeAnswers::redeem(answer);
    const std::optional<QJsonObject> body = jsonAnswer::object(answer);
    if (status == 200 && body) {
        // Only a JSON true is a sale; a sale is never turned into an error by its other members.
        const bool sold = body->value(QStringLiteral("success")) == QJsonValue(true);
        FUZZ_CHECK(result.success == sold);
        const QJsonValue txId = body->value(QStringLiteral("tx_id"));
        const QJsonValue error = body->value(QStringLiteral("error"));
        if (sold) {
            FUZZ_CHECK(result.readable && result.error.isEmpty());
            FUZZ_CHECK(result.txId == (txId.isString() ? txId.toString() : QString()));
        } else {
            FUZZ_CHECK(result.txId.isEmpty());
            FUZZ_CHECK(result.readable == (error.isString() || error.isNull() || error.isUndefined()));
            if (error.isString())
                FUZZ_CHECK(result.error == error.toString());
            else if (result.readable)
                FUZZ_CHECK(result.error == QStringLiteral("Неизвестная ошибка"));
        }
    } else {
        // A failure always carries its text for the user.
        FUZZ_CHECK(!result.success && result.readable && result.txId.isEmpty());
        FUZZ_CHECK(result.error == (status == 200 ? ApiMessages::redeemUnknown : answer.text));
    }
    return 0;
}
