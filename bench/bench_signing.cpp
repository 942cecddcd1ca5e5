// Cost of signing a TRON transaction ID with the wallet's nonce sequence next to a plain libsecp256k1
// RFC 6979 signature of the same digest with the same key. Prints figures only.
#include "app/crypto/secp256k1_signer.h"
#include "app/services/tron_transfer_service.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

#include <secp256k1_recovery.h>

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 2000;

template <typename Sign> double microsecondsPerSignature(Sign&& sign) {
    sign(-1); // warm-up: context creation and caches
    const auto start = Clock::now();
    for (int i = 0; i < kRounds; ++i)
        sign(i);
    const std::chrono::duration<double, std::micro> elapsed = Clock::now() - start;
    return elapsed.count() / kRounds;
}

QByteArray digest(int i) {
    return QCryptographicHash::hash(QByteArray("bench transaction ") + QByteArray::number(i),
                                    QCryptographicHash::Sha256);
}

} // namespace

int main() {
    // A throw-away key of the benchmark, not a wallet's.
    const QByteArray key =
        QCryptographicHash::hash(QByteArrayLiteral("bench signing key"), QCryptographicHash::Sha256);
    const QString keyText = QString::fromLatin1(key.toHex());
    const secp256k1_context* ctx = crypto::secp256k1::context();

    volatile int sink = 0;
    const double wallet = microsecondsPerSignature([&](int i) {
        const QString signature =
            TronTransferService::signTransaction(QString::fromLatin1(digest(i).toHex()), keyText);
        sink = sink + static_cast<int>(signature.size());
    });
    const double rfc6979 = microsecondsPerSignature([&](int i) {
        const QByteArray d = digest(i);
        // The same text round trip as the wallet's call, so only the nonce and the signing differ.
        const QByteArray keyBytes = QByteArray::fromHex(keyText.toLatin1());
        secp256k1_ecdsa_recoverable_signature signature;
        unsigned char out[64];
        int recoveryId = 0;
        secp256k1_ecdsa_sign_recoverable(ctx, &signature, reinterpret_cast<const unsigned char*>(d.data()),
                                         reinterpret_cast<const unsigned char*>(keyBytes.data()),
                                         secp256k1_nonce_function_rfc6979, nullptr);
        secp256k1_ecdsa_recoverable_signature_serialize_compact(ctx, out, &recoveryId, &signature);
        const QString text = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(out), 64).toHex());
        sink = sink + static_cast<int>(text.size()) + recoveryId;
    });

    std::printf("signTransaction (wallet nonce sequence): %8.2f us per signature\n", wallet);
    std::printf("libsecp256k1 RFC 6979 signature:         %8.2f us per signature\n", rfc6979);
    std::printf("ratio wallet / RFC 6979:                 %8.2f\n", wallet / rfc6979);
    std::printf("(%d signatures each, same key, same digests)\n", kRounds);
    return sink == -1 ? 1 : 0;
}
