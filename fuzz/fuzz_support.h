#pragma once

#include "app/services/http_client.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// What the fuzz programs share: the input as the product receives it, and a check that ends the
// run as a crash (so libFuzzer keeps the input) when an invariant breaks.

#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "invariant broken at %s:%d: %s\n", __FILE__, __LINE__, #condition);         \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)

namespace fuzz {

inline QByteArray bytesOf(const std::uint8_t* data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// Typed or pasted text arrives as UTF-8 (invalid sequences become U+FFFD, as in Qt's widgets).
inline QString textOf(const std::uint8_t* data, std::size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// A raw HTTP answer: the first line is the Content-Type header's value, the rest the body. The
// body becomes text the way HttpClient turns a received body into HttpResult::text.
inline HttpResult answerOf(const std::uint8_t* data, std::size_t size, int status = 200) {
    const QByteArray input = bytesOf(data, size);
    const qsizetype newline = input.indexOf('\n');
    HttpResult result;
    result.sent = true;
    result.timesSent = 1;
    result.status = status;
    result.contentType = newline < 0 ? QByteArray("application/json") : input.left(newline);
    result.body = newline < 0 ? input : input.mid(newline + 1);
    result.bodyBytes = result.body.size();
    result.contentLength = result.bodyBytes;
    if (!result.body.isEmpty()) {
        const std::optional<QString> text = HttpClient::decodeBody(result.body, result.contentType);
        result.textValid = text.has_value();
        result.text = text ? *text : QString::fromLatin1(result.body);
    } else {
        result.textValid = true;
    }
    return result;
}

} // namespace fuzz
