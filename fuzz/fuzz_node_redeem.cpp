// The node's /redeem answer as ApiService::redeemVrnt reads it; the first byte picks the status.
#include "fuzz/fuzz_support.h"

#include "app/services/node_answers.h"

#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const int statuses[] = {200, 200, 200, 200, 400, 404, 500, 503};
    const int status = statuses[data[0] % 8];
    const HttpResult answer = fuzz::answerOf(data + 1, size - 1, status);
    const QJsonObject result = nodeAnswers::redeem(answer);
    const std::optional<QJsonObject> body = nodeAnswers::jsonObject(answer);
    if (status == 200 && body) {
        FUZZ_CHECK(result == *body);
    } else {
        // A failure always carries its text for the user.
        FUZZ_CHECK(result.value(QStringLiteral("success")) == QJsonValue(false));
        FUZZ_CHECK(result.value(QStringLiteral("error")).isString());
        FUZZ_CHECK(result.value(QStringLiteral("error")).toString() ==
                   (status == 200 ? ApiMessages::redeemUnknown : answer.text));
    }
    return 0;
}
