// The node's /reserve answer as ApiService::getReserve reads it.
#include "fuzz/fuzz_support.h"

#include "app/services/json_answer.h"
#include "app/services/node_answers.h"

#include <QJsonDocument>

// Checks the reserve reader against the same body parsed separately as a plain JSON object,
// comparing each optional figure with its member.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const HttpResult answer = fuzz::answerOf(data, size);
    const nodeAnswers::ReserveAnswer reserve = nodeAnswers::reserve(answer);
    const std::optional<QJsonObject> object = jsonAnswer::object(answer);
    // An object with a non-null error member is still readable; it just yields no reserve.
    FUZZ_CHECK(reserve.readable == object.has_value());
    if (!reserve.readable)
        FUZZ_CHECK(!reserve.reserve);
    // A reserve implies readable, which implies an object, so object can be dereferenced from here
    // on.
    if (reserve.reserve) {
        const QJsonValue error = object->value(QStringLiteral("error"));
        FUZZ_CHECK(error.isUndefined() || error.isNull());
        const QJsonValue coverage = object->value(QStringLiteral("coverage_percent"));
        FUZZ_CHECK(reserve.reserve->coveragePercent.has_value() == coverage.isDouble());
        if (coverage.isDouble())
            FUZZ_CHECK(*reserve.reserve->coveragePercent == coverage.toDouble());
        const QJsonValue backed = object->value(QStringLiteral("fully_backed"));
        FUZZ_CHECK(reserve.reserve->fullyBacked.has_value() == backed.isBool());
        // A null or missing member is readable without a value; a string such as "yes" is neither.
        FUZZ_CHECK(reserve.reserve->fullyBackedReadable ==
                   (backed.isBool() || backed.isNull() || backed.isUndefined()));
    }
    return 0;
}
