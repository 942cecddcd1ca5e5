#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

#include <secp256k1.h>

// secp256k1 for TRON: public keys, recoverable signatures with the wallet's own deterministic nonce,
// recovery and verification. One context serves the whole process; libsecp256k1 allows its const use
// from any thread.
namespace crypto::secp256k1 {

const secp256k1_context* context();

// The 64-byte public key X‖Y (uncompressed, without the 0x04 byte) of a 32-byte private key.
// Throws std::invalid_argument when the key is not 32 bytes or not in [1, n-1].
QByteArray publicKey(QByteArrayView privateKey);

// The nonce sequence: an HMAC-SHA256 construction close to RFC 6979 but not equal to it (the key is
// first updated with K rather than V, and no extra V update precedes each candidate). `attempt` is how
// many candidates were refused before; the candidate is returned whether or not it lies in (0, n).
QByteArray nonceCandidate(QByteArrayView digest, QByteArrayView privateKey, unsigned attempt);

// The first candidate k with 0 < k < n, as 32 big-endian bytes.
QByteArray generateK(QByteArrayView digest, QByteArrayView privateKey);

// ECDSA over a 32-byte digest with the nonce of generateK: 65 bytes r‖s‖v, s in low form, v in {0, 1}
// (the parity of R.y, flipped when s was negated). Throws std::invalid_argument for a digest that is not
// 32 bytes or an invalid key.
QByteArray signRecoverable(QByteArrayView digest, QByteArrayView privateKey);

// The 64-byte public key that a 65-byte r‖s‖v signature over the digest was made with; v may also be
// 27 or 28. None when the signature does not parse or recovers no key.
std::optional<QByteArray> recoverPublicKey(QByteArrayView digest, QByteArrayView signature);

// Standard ECDSA verification of r‖s (the first 64 bytes of the signature) against a 64-byte key.
// High-s signatures fail, as libsecp256k1 requires the low form.
bool verify(QByteArrayView digest, QByteArrayView signature, QByteArrayView publicKey);

} // namespace crypto::secp256k1
