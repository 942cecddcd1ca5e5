/*
 * Checks that Unseal reverses Seal, that the sealed form is a marker followed by base64, and that
 * values without the marker or with damage are told apart. Decode and Encode use the system's
 * base64 functions, so a case can take a sealed value back to bytes, alter them and wrap them
 * again. Unseal is expected to give the clear text for an intact sealed value, the input itself
 * for one without the marker, and no value for a marked one that does not open.
 */
#include "check.h"
#include "platform_win/sealed.h"
#include "platform_win/win.h"

#include <wincrypt.h>

#include <algorithm>

using platform_win::IsSealed;
using platform_win::kSealedMarker;
using platform_win::Seal;
using platform_win::Unseal;

namespace {

// The first word is searched for in the sealed text below, so the two must change together.
const std::string kMnemonic =
    "abandon ability able about above absent absorb abstract absurd abuse access accident";

std::vector<BYTE> Decode(const std::string& base64) {
    DWORD size = 0;
    CryptStringToBinaryA(base64.c_str(), static_cast<DWORD>(base64.size()), CRYPT_STRING_BASE64, nullptr,
                         &size, nullptr, nullptr);
    std::vector<BYTE> bytes(size);
    CryptStringToBinaryA(base64.c_str(), static_cast<DWORD>(base64.size()), CRYPT_STRING_BASE64, bytes.data(),
                         &size, nullptr, nullptr);
    bytes.resize(size);
    return bytes;
}

std::string Encode(const std::vector<BYTE>& bytes) {
    DWORD length = 0;
    // Without NOCRLF the function would add line breaks, and the text would no longer be a single
    // line.
    const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    CryptBinaryToStringA(bytes.data(), static_cast<DWORD>(bytes.size()), flags, nullptr, &length);
    std::string text(length, '\0');
    CryptBinaryToStringA(bytes.data(), static_cast<DWORD>(bytes.size()), flags, text.data(), &length);
    // The size query counts the terminating zero, the second call does not: four bytes give 9
    // first, then 8.
    text.resize(length);
    return text;
}

std::string Body(const std::string& sealed) {
    return sealed.substr(kSealedMarker.size());
}

} // namespace

TEST_CASE("sealed values open again to the same bytes") {
    // The length 11 is passed because a plain literal would end at its zero byte.
    const std::string rows[] = {
        kMnemonic, "", "приватный ключ: ёЁ 🚪", std::string("zero\0inside", 11), std::string(10000, 'k'),
    };
    for (const auto& clear : rows) {
        const auto sealed = Seal(clear);
        REQUIRE(sealed.has_value());
        CHECK(IsSealed(*sealed));
        CHECK_EQ(Unseal(*sealed), std::optional(clear));
    }
}

TEST_CASE("the sealed form is the marker and one line of base64 that does not show the clear text") {
    const auto sealed = Seal(kMnemonic);
    REQUIRE(sealed.has_value());
    CHECK(sealed->starts_with("dpapi:"));
    const std::string body = Body(*sealed);
    CHECK(!body.empty());
    CHECK_EQ(body.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
             std::string::npos);
    CHECK_EQ(body.size() % 4, 0U);
    CHECK_EQ(sealed->find("abandon"), std::string::npos);
    // Base64 alone would hide the words from a text search, so the decoded bytes are searched too.
    const auto blob = Decode(body);
    CHECK(std::search(blob.begin(), blob.end(), kMnemonic.begin(), kMnemonic.end()) == blob.end());
}

TEST_CASE("a clear value from an earlier version passes through unchanged") {
    // The near misses show that the marker counts only in its exact case and at the very first
    // character.
    const std::string rows[] = {kMnemonic, "", "Dpapi:not a marker", " dpapi:leading space", "sealed:v1:abc"};
    for (const auto& clear : rows) {
        CHECK(!IsSealed(clear));
        CHECK_EQ(Unseal(clear), std::optional(clear));
    }
}

TEST_CASE("a damaged sealed value does not open") {
    const auto sealed = Seal(kMnemonic);
    REQUIRE(sealed.has_value());
    const auto blob = Decode(Body(*sealed));
    REQUIRE(blob.size() > 32);

    auto flippedMiddle = blob;
    // Exclusive or always changes the byte, whatever it held.
    flippedMiddle[blob.size() / 2] ^= 0x01;
    auto flippedLast = blob;
    flippedLast.back() ^= 0x80;
    auto truncated = blob;
    truncated.resize(blob.size() - 1);

    const struct {
        const char* what;
        std::string stored;
    } rows[] = {
        {"a bit flipped in the middle", "dpapi:" + Encode(flippedMiddle)},
        {"a bit flipped in the last byte", "dpapi:" + Encode(flippedLast)},
        {"the last byte cut off", "dpapi:" + Encode(truncated)},
        {"the marker alone", "dpapi:"},
        {"not base64", "dpapi:!!!!not base64!!!!"},
        {"four bytes that are no blob", "dpapi:" + Encode({1, 2, 3, 4})},
    };
    for (const auto& row : rows) {
        // The expected result is no value, which differs from the empty string that a sealed empty
        // text opens to.
        if (!CHECK_EQ(Unseal(row.stored), std::optional<std::string>())) {
            std::printf("     (%s)\n", row.what);
        }
    }
}

int main() {
    return check::RunAllCases();
}
