/*
 * Wraps libsecp256k1 for key derivation, signing, recovery and verification, and supplies its own
 * nonce function to the signing call. fillCandidate is the one source of nonces: the library
 * reaches it through nonceFunction while signing, and nonceCandidate and generateK expose the same
 * sequence directly. All operations share the context built on the first call of context(). The
 * library takes raw pointers without lengths for keys, digests and signatures, so the size checks
 * at the start of the functions must come before the calls.
 */
#include "app/crypto/secp256k1_signer.h"
#include "app/platform/log.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <secp256k1_recovery.h>

#include <array>
#include <cstring>
#include <stdexcept>

namespace crypto::secp256k1 {

namespace {

using Block = std::array<unsigned char, 32>;

// Clears the nonce state on every way out; K and V determine k and hence the private key.
struct NonceState {
    Block k{};
    Block v{};
    ~NonceState() {
        OPENSSL_cleanse(k.data(), k.size());
        OPENSSL_cleanse(v.data(), v.size());
    }
};

// K = HMAC(K, parts...), or V = HMAC(K, V): every step of the sequence is one HMAC-SHA256 under K.
template <typename... Parts> void hmacInto(Block& out, const Block& key, const Parts&... parts) {
    // Room for 129 bytes. The longest message built here is a 32-byte block, one marker byte, the
    // key and the digest, 97 bytes in all; append does not check the space, so a longer call needs
    // a larger buffer.
    unsigned char buffer[32 * 4 + 1];
    size_t length = 0;
    auto append = [&](QByteArrayView part) {
        std::memcpy(buffer + length, part.data(), static_cast<size_t>(part.size()));
        length += static_cast<size_t>(part.size());
    };
    (append(parts), ...);
    // The result goes through a scratch block because the key or the data may be `out` itself.
    Block result;
    unsigned int outLength = 0;
    const bool ok = HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), buffer, length,
                         result.data(), &outLength) != nullptr &&
                    outLength == result.size();
    // Wiped before any throw, since the buffer may have held the private key.
    OPENSSL_cleanse(buffer, sizeof buffer);
    if (ok)
        out = result;
    OPENSSL_cleanse(result.data(), result.size());
    if (!ok)
        throw std::runtime_error("HMAC-SHA256 failed");
}

QByteArrayView view(const Block& block) {
    return QByteArrayView(reinterpret_cast<const char*>(block.data()), static_cast<qsizetype>(block.size()));
}

// The explicit length is needed: measured as a C string, "\x00" would be empty and the marker byte
// would vanish from the HMAC input.
const QByteArrayView kZero("\x00", 1);
const QByteArrayView kOne("\x01", 1);

void fillCandidate(unsigned char* out, QByteArrayView digest, QByteArrayView key, unsigned attempt) {
    // Bounds what hmacInto copies into its fixed buffer.
    if (digest.size() > 32 || key.size() > 32)
        throw std::invalid_argument("digest and key must be at most 32 bytes");
    NonceState s;
    s.v.fill(0x01);
    s.k.fill(0x00);
    // The order of these four steps and their inputs fixes every nonce, and with it every
    // signature; any change yields different signatures for the same key and digest.
    hmacInto(s.k, s.k, view(s.k), kZero, key, digest);
    hmacInto(s.v, s.k, view(s.v));
    hmacInto(s.k, s.k, view(s.v), kOne, key, digest);
    hmacInto(s.v, s.k, view(s.v));
    // The state is rebuilt on every call and stepped forward attempt times, so candidate 2 costs
    // the 4 opening HMACs plus 2 * 2 more. No state is kept between calls, and the same inputs
    // give the same candidate.
    for (unsigned i = 0; i < attempt; ++i) {
        hmacInto(s.k, s.k, view(s.v), kZero);
        hmacInto(s.v, s.k, view(s.v));
    }
    std::memcpy(out, s.v.data(), s.v.size());
}

// libsecp256k1 calls this with attempt = 0 first and again with attempt + 1 whenever it refuses the
// candidate, which is exactly the retry rule of the sequence.
int nonceFunction(unsigned char* nonce32, const unsigned char* msg32, const unsigned char* key32,
                  const unsigned char* /*algo16*/, void* /*data*/, unsigned int attempt) {
    // A C++ exception must not travel through the C library. Returning 0 makes the signing call
    // fail instead, which signRecoverable reports as a runtime_error.
    try {
        fillCandidate(nonce32, QByteArrayView(msg32, 32), QByteArrayView(key32, 32), attempt);
        return 1;
    } catch (...) {
        return 0;
    }
}

secp256k1_context* createContext() {
    secp256k1_context* ctx = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
    // Blinding against side channels; it changes no result.
    unsigned char seed[32];
    // Randomizing modifies the context, so it happens here, before context() hands it out as const
    // for shared use.
    if (RAND_bytes(seed, sizeof seed) == 1 && secp256k1_context_randomize(ctx, seed) != 1)
        qCWarning(lcWallet, "secp256k1: context blinding failed; continuing without it");
    OPENSSL_cleanse(seed, sizeof seed);
    return ctx;
}

const unsigned char* bytes(QByteArrayView data) {
    return reinterpret_cast<const unsigned char*>(data.data());
}

void requireKey(QByteArrayView privateKey) {
    // The size test comes first because the library reads 32 bytes whatever the view's length. The
    // verify call then refuses zero and values of n or more.
    if (privateKey.size() != 32 || secp256k1_ec_seckey_verify(context(), bytes(privateKey)) != 1)
        throw std::invalid_argument("invalid secp256k1 private key");
}

} // namespace

const secp256k1_context* context() {
    // Created once, even with several threads calling, and kept until the process ends, so callers
    // never free it.
    static secp256k1_context* const ctx = createContext();
    return ctx;
}

QByteArray publicKey(QByteArrayView privateKey) {
    requireKey(privateKey);
    secp256k1_pubkey point;
    if (secp256k1_ec_pubkey_create(context(), &point, bytes(privateKey)) != 1)
        throw std::invalid_argument("invalid secp256k1 private key");
    unsigned char serialized[65];
    size_t length = sizeof serialized;
    secp256k1_ec_pubkey_serialize(context(), serialized, &length, &point, SECP256K1_EC_UNCOMPRESSED);
    // The uncompressed form is 0x04, X and Y, 65 bytes; starting at byte 1 drops the prefix.
    return QByteArray(reinterpret_cast<const char*>(serialized) + 1, 64);
}

QByteArray nonceCandidate(QByteArrayView digest, QByteArrayView privateKey, unsigned attempt) {
    QByteArray out(32, '\0');
    fillCandidate(reinterpret_cast<unsigned char*>(out.data()), digest, privateKey, attempt);
    return out;
}

QByteArray generateK(QByteArrayView digest, QByteArrayView privateKey) {
    // Repeats the library's range rule outside a signing call. A candidate is almost never
    // refused, because n is very close to 2^256.
    for (unsigned attempt = 0;; ++attempt) {
        QByteArray k = nonceCandidate(digest, privateKey, attempt);
        // The private-key range check is exactly 0 < k < n.
        if (secp256k1_ec_seckey_verify(context(), bytes(k)) == 1)
            return k;
    }
}

QByteArray signRecoverable(QByteArrayView digest, QByteArrayView privateKey) {
    if (digest.size() != 32)
        throw std::invalid_argument("the transaction ID must be 32 bytes");
    requireKey(privateKey);
    secp256k1_ecdsa_recoverable_signature signature;
    // The library hands digest and key to nonceFunction unchanged, so the nonce follows the same
    // sequence as generateK.
    if (secp256k1_ecdsa_sign_recoverable(context(), &signature, bytes(digest), bytes(privateKey),
                                         nonceFunction, nullptr) != 1)
        throw std::runtime_error("secp256k1 signing failed");
    QByteArray out(65, '\0');
    int recoveryId = 0;
    secp256k1_ecdsa_recoverable_signature_serialize_compact(
        context(), reinterpret_cast<unsigned char*>(out.data()), &recoveryId, &signature);
    // Bit 1 of the id marks R.x >= n (about 2^-127 likely); the wire format carries only the parity.
    out[64] = static_cast<char>(recoveryId & 1);
    return out;
}

std::optional<QByteArray> recoverPublicKey(QByteArrayView digest, QByteArrayView signature) {
    if (digest.size() != 32 || signature.size() != 65)
        return std::nullopt;
    // The cast keeps bytes from 0x80 up positive. 27 and 28 become 0 and 1, while 4 to 26 and
    // anything above 30 fail the range test below.
    int v = static_cast<unsigned char>(signature[64]);
    if (v >= 27)
        v -= 27;
    if (v < 0 || v > 3)
        return std::nullopt;
    secp256k1_ecdsa_recoverable_signature parsed;
    if (secp256k1_ecdsa_recoverable_signature_parse_compact(context(), &parsed, bytes(signature), v) != 1)
        return std::nullopt;
    secp256k1_pubkey point;
    if (secp256k1_ecdsa_recover(context(), &point, &parsed, bytes(digest)) != 1)
        return std::nullopt;
    unsigned char serialized[65];
    size_t length = sizeof serialized;
    secp256k1_ec_pubkey_serialize(context(), serialized, &length, &point, SECP256K1_EC_UNCOMPRESSED);
    return QByteArray(reinterpret_cast<const char*>(serialized) + 1, 64);
}

bool verify(QByteArrayView digest, QByteArrayView signature, QByteArrayView publicKey) {
    if (digest.size() != 32 || signature.size() < 64 || publicKey.size() != 64)
        return false;
    secp256k1_ecdsa_signature parsed;
    if (secp256k1_ecdsa_signature_parse_compact(context(), &parsed, bytes(signature)) != 1)
        return false;
    unsigned char uncompressed[65];
    // Puts back the prefix that publicKey removed, as the parser expects the 65-byte form. Parsing
    // also refuses coordinates that are not on the curve.
    uncompressed[0] = 0x04;
    std::memcpy(uncompressed + 1, publicKey.data(), 64);
    secp256k1_pubkey point;
    if (secp256k1_ec_pubkey_parse(context(), &point, uncompressed, sizeof uncompressed) != 1)
        return false;
    return secp256k1_ecdsa_verify(context(), &parsed, bytes(digest), &point) == 1;
}

} // namespace crypto::secp256k1
