// The node's /version answer as ApiService::getVersion reads it.
#include "fuzz/fuzz_support.h"

#include "app/services/json_answer.h"
#include "app/services/node_answers.h"

#include <QJsonDocument>

// Compares the three texts of an accepted version answer with the members of the same body, parsed
// separately.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const HttpResult answer = fuzz::answerOf(data, size);
    const std::optional<VersionMap> version = nodeAnswers::version(answer);
    if (!version)
        return 0;
    const std::optional<QJsonObject> object = jsonAnswer::object(answer);
    FUZZ_CHECK(object);
    // A missing, null or non-string member shows as a dash, so the number 2 gives "—"; an empty
    // string stays empty.
    const auto shownAs = [&](const QString& key, const QString& shown) {
        const QJsonValue value = object->value(key);
        return value.isString() ? shown == value.toString() : shown == QStringLiteral("—");
    };
    FUZZ_CHECK(shownAs(QStringLiteral("version"), version->version));
    FUZZ_CHECK(shownAs(QStringLiteral("chain"), version->chain));
    FUZZ_CHECK(shownAs(QStringLiteral("token"), version->token));
    // Stays empty even if the body has a member called node.
    FUZZ_CHECK(version->node.isEmpty());
    return 0;
}
