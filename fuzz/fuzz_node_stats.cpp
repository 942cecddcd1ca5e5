// The node's /stats answer as ApiService::getStats reads it.
#include "fuzz/fuzz_support.h"

#include "app/services/node_answers.h"

#include <QJsonDocument>

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const HttpResult answer = fuzz::answerOf(data, size);
    const std::optional<NetworkStats> stats = nodeAnswers::stats(answer);
    // Read as any JSON value, kept only when it is an object: the same verdict as reading the text
    // as a JSON object document directly.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(answer.text.toUtf8(), &error);
    const bool isObject = answer.textValid && error.error == QJsonParseError::NoError && document.isObject();
    FUZZ_CHECK(stats.has_value() == isObject);
    if (!stats)
        return 0;
    // A figure is there exactly when the member is a number; the count is that number cut toward
    // zero.
    const QJsonValue supply = document.object().value(QStringLiteral("total_supply"));
    FUZZ_CHECK(stats->totalSupply.has_value() == supply.isDouble());
    if (supply.isDouble())
        FUZZ_CHECK(*stats->totalSupply == supply.toDouble());
    const QJsonValue addresses = document.object().value(QStringLiteral("total_addresses"));
    FUZZ_CHECK(stats->totalAddresses.has_value() == addresses.isDouble());
    if (addresses.isDouble() && std::fabs(addresses.toDouble()) < 9.0e15)
        FUZZ_CHECK(*stats->totalAddresses == static_cast<qint64>(std::trunc(addresses.toDouble())));
    return 0;
}
