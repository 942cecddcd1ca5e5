// The node's /stats answer as ApiService::getStats reads it.
#include "fuzz/fuzz_support.h"

#include "app/services/node_answers.h"

#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const HttpResult answer = fuzz::answerOf(data, size);
    const std::optional<QJsonObject> stats = nodeAnswers::stats(answer);
    // Read as any JSON value, kept only when it is an object: the same verdict as reading the text
    // as a JSON object document directly.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(answer.text.toUtf8(), &error);
    const bool isObject = answer.textValid && error.error == QJsonParseError::NoError && document.isObject();
    FUZZ_CHECK(stats.has_value() == isObject);
    if (stats)
        FUZZ_CHECK(*stats == document.object());
    return 0;
}
