// The node's /transfer answer as ApiService::transfer reads it; the first byte picks the status.
#include "fuzz/fuzz_support.h"

#include "app/services/node_answers.h"

#include <QJsonDocument>

// Checks that a transfer result carries either the node it was given or the answer's text as its
// error, depending on the status.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const int statuses[] = {200, 400, 402, 404, 409, 500, 502, 503};
    // A first byte of 10 gives index 2, so status 402.
    const int status = statuses[data[0] % 8];
    const HttpResult answer = fuzz::answerOf(data + 1, size - 1, status);
    const QString node = QStringLiteral("http://127.0.0.1:18081");
    const TransferResult result = nodeAnswers::transfer(answer, node);
    // The status alone decides: a 200 with an unreadable body still succeeds.
    FUZZ_CHECK(result.success == (status == 200));
    FUZZ_CHECK(result.success ? result.node == node && result.error.isEmpty()
                              : result.node.isEmpty() && result.error == answer.text);
    return 0;
}
