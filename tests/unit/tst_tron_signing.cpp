// Signing of TRON transaction IDs: the wallet's nonce sequence, known answers from the independent
// script tests/fixtures/make_tron_vectors.py, and checks with libsecp256k1's own verification and key
// recovery.
#include "app/crypto/hex.h"
#include "app/crypto/secp256k1_signer.h"
#include "app/services/tron_transfer_service.h"
#include "app/services/tron_wallet_service.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

#include <secp256k1_recovery.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Parses the fixture again on each call, so no test depends on another having loaded it. A file
// that cannot be opened aborts the whole run through qFatal. A file that is not a JSON object
// gives an empty object, and the callers' lookups then yield empty arrays and strings.
QJsonObject vectors() {
    QFile file(QStringLiteral(VRNT_TEST_FIXTURES "/tron_vectors.json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("tron_vectors.json is missing");
    return QJsonDocument::fromJson(file.readAll()).object();
}

// n / 2, the largest s of the low form.
const QByteArray kHalfOrder =
    QByteArray::fromHex("7fffffffffffffffffffffffffffffff5d576e7357a4501ddfe92f46681b20a0");

// Hashes "signing check 0", "signing check 1" and so on, which gives 32 bytes that look random but
// repeat exactly. A failure at some index can therefore be reproduced.
QByteArray digestOf(int i) {
    return QCryptographicHash::hash(QByteArray("signing check ") + QByteArray::number(i),
                                    QCryptographicHash::Sha256);
}

// r‖s of libsecp256k1's own RFC 6979 signer for the same digest and key.
QByteArray rfc6979Signature(const QByteArray& digest, const QByteArray& key) {
    secp256k1_ecdsa_recoverable_signature signature;
    const auto* ctx = crypto::secp256k1::context();
    // The library returns 0 for a key that is zero or not below the group order. The empty result
    // then fails the caller's check for 64 bytes.
    if (secp256k1_ecdsa_sign_recoverable(ctx, &signature,
                                         reinterpret_cast<const unsigned char*>(digest.data()),
                                         reinterpret_cast<const unsigned char*>(key.data()),
                                         secp256k1_nonce_function_rfc6979, nullptr) != 1)
        return {};
    // The buffer has its full size beforehand because the serializer writes straight into it: r in
    // bytes 0 to 31, s in bytes 32 to 63. The recovery ID comes back separately and is dropped, so
    // this form is one byte shorter than the wallet's.
    QByteArray out(64, '\0');
    int recoveryId = 0;
    secp256k1_ecdsa_recoverable_signature_serialize_compact(ctx, reinterpret_cast<unsigned char*>(out.data()),
                                                            &recoveryId, &signature);
    return out;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot without that suffix. The class has no fields, so the tests share no state and can run
// singly.
class TestTronSigning : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void nonceCandidates() {
        const QJsonObject v = vectors().value(u"nonceCandidates"_s).toObject();
        const QByteArray digest = crypto::hexToBytes(v.value(u"digest"_s).toString());
        const QByteArray key = crypto::hexToBytes(v.value(u"privateKey"_s).toString());
        const QJsonArray candidates = v.value(u"candidates"_s).toArray();
        // Checked first because QJsonArray::at gives an undefined value past the end, and a short
        // fixture would then be compared as empty strings.
        QCOMPARE(candidates.size(), 3);
        // Later candidates are what a refused k is replaced with.
        for (unsigned attempt = 0; attempt < 3; ++attempt)
            QCOMPARE(QString::fromLatin1(crypto::secp256k1::nonceCandidate(digest, key, attempt).toHex()),
                     candidates.at(attempt).toString());
        // The nonce actually used for signing has to be attempt 0 of the same sequence, otherwise
        // the candidates above would describe something the signer does not do.
        QCOMPARE(crypto::secp256k1::generateK(digest, key),
                 crypto::secp256k1::nonceCandidate(digest, key, 0));
    }

    void knownSignatures_data() {
        QTest::addColumn<QString>("txid");
        QTest::addColumn<QString>("privateKey");
        QTest::addColumn<QString>("k");
        QTest::addColumn<QString>("signature");
        QTest::addColumn<int>("v");
        for (const QJsonValue& value : vectors().value(u"signatures"_s).toArray()) {
            const QJsonObject s = value.toObject();
            // The row name shows the last byte, whether s was negated and the leading digits of r
            // and s, so a failure report tells which case broke. The last arg() takes two strings
            // at once and fills %4 and %5 in one pass.
            const QString name =
                u"%1, v=%2, s %3, r=%4.., s=%5.."_s.arg(s.value(u"txid"_s).toString().left(8))
                    .arg(s.value(u"v"_s).toInt())
                    .arg(s.value(u"sNegated"_s).toBool() ? u"negated"_s : u"kept"_s)
                    .arg(s.value(u"r"_s).toString().left(4), s.value(u"s"_s).toString().left(4));
            QTest::newRow(qPrintable(name))
                << s.value(u"txid"_s).toString() << s.value(u"privateKey"_s).toString()
                << s.value(u"k"_s).toString() << s.value(u"signature"_s).toString()
                << s.value(u"v"_s).toInt();
        }
    }
    void knownSignatures() {
        QFETCH(QString, txid);
        QFETCH(QString, privateKey);
        QFETCH(QString, k);
        QFETCH(QString, signature);
        QFETCH(int, v);
        const QByteArray digest = crypto::hexToBytes(txid);
        const QByteArray key = crypto::hexToBytes(privateKey);
        // Compared before the signature, so that a wrong nonce is reported as such and not as an
        // unexplained difference in r and s.
        QCOMPARE(QString::fromLatin1(crypto::secp256k1::generateK(digest, key).toHex()), k);

        const QString text = TronTransferService::signTransaction(txid, privateKey);
        QCOMPARE(text, signature);
        // 130 hex digits are 65 bytes: 32 of r, 32 of s and one recovery byte at index 64.
        QCOMPARE(text.size(), 130);
        QVERIFY(QRegularExpression(u"^[0-9a-f]{130}$"_s).match(text).hasMatch());
        QCOMPARE(crypto::hexToBytes(text).at(64), char(v));

        const QByteArray bytes = crypto::hexToBytes(text);
        const QByteArray publicKey = TronWalletService::publicKeyFromPrivateKey(key);
        QVERIFY(crypto::secp256k1::verify(digest, bytes, publicKey));
        // The result is an optional, so a failed recovery also differs from the expected key and
        // fails here.
        QCOMPARE(crypto::secp256k1::recoverPublicKey(digest, bytes), std::optional<QByteArray>(publicKey));
        // With the other v the recovered key is someone else's.
        QByteArray flipped = bytes;
        // XOR with 1 turns 0 into 1 and 1 into 0. This selects the other of the two curve points
        // that share the same x coordinate, so recovery yields a different key or none.
        flipped[64] = char(v ^ 1);
        QVERIFY(crypto::secp256k1::recoverPublicKey(digest, flipped) != std::optional<QByteArray>(publicKey));
    }

    // Many random-looking inputs: every signature is low-s, verifies and recovers the signer.
    void signaturesVerifyAndRecover() {
        // A fixed phrase gives a fixed key. Together with digestOf's fixed digests, the loop signs
        // the same 64 inputs on each run.
        const QByteArray key = TronWalletService::privateKeyFromMnemonic(
            u"legal winner thank year wave sausage worth useful legal winner thank yellow"_s);
        const QByteArray publicKey = TronWalletService::publicKeyFromPrivateKey(key);
        QSet<int> seenV;
        for (int i = 0; i < 64; ++i) {
            const QByteArray digest = digestOf(i);
            const QString text = TronTransferService::signTransaction(QString::fromLatin1(digest.toHex()),
                                                                      QString::fromLatin1(key.toHex()));
            QCOMPARE(text.size(), 130);
            const QByteArray bytes = crypto::hexToBytes(text);
            // QByteArray compares bytes as unsigned values from the left. Both sides are 32
            // big-endian bytes, so this order is the numeric one.
            QVERIFY(bytes.mid(32, 32) <= kHalfOrder);
            const int v = bytes.at(64);
            QVERIFY(v == 0 || v == 1);
            seenV.insert(v);
            QVERIFY(crypto::secp256k1::verify(digest, bytes, publicKey));
            QCOMPARE(crypto::secp256k1::recoverPublicKey(digest, bytes),
                     std::optional<QByteArray>(publicKey));
            // Deterministic: the same input signs the same way.
            QCOMPARE(TronTransferService::signTransaction(QString::fromLatin1(digest.toHex()),
                                                          QString::fromLatin1(key.toHex())),
                     text);
        }
        // Both recovery values must turn up among the 64 signatures, or the loop would have
        // exercised one case alone. The inputs are fixed, so this cannot fail by chance.
        QCOMPARE(seenV.size(), 2);
    }

    // The sequence is not RFC 6979: the library's default signer picks another nonce for the same input,
    // and both signatures are valid.
    void differsFromRfc6979() {
        const QJsonObject v = vectors().value(u"signatures"_s).toArray().first().toObject();
        const QByteArray digest = crypto::hexToBytes(v.value(u"txid"_s).toString());
        const QByteArray key = crypto::hexToBytes(v.value(u"privateKey"_s).toString());
        const QByteArray ours = crypto::hexToBytes(TronTransferService::signTransaction(
            v.value(u"txid"_s).toString(), v.value(u"privateKey"_s).toString()));
        const QByteArray rfc = rfc6979Signature(digest, key);
        // An empty result from a failed signer would differ from any r, and the next check would
        // pass without proving anything.
        QCOMPARE(rfc.size(), 64);
        // r is derived from the x coordinate of the nonce's curve point, so two different values
        // of r mean two different nonces.
        QVERIFY(rfc.left(32) != ours.left(32));
        const QByteArray publicKey = TronWalletService::publicKeyFromPrivateKey(key);
        QVERIFY(crypto::secp256k1::verify(digest, rfc, publicKey));
        QVERIFY(crypto::secp256k1::verify(digest, ours, publicKey));
    }

    // Each row spoils one argument and keeps the other valid, so the error can be traced to that
    // argument. The good key is the number 1, the smallest valid private key.
    void malformedInputs_data() {
        QTest::addColumn<QString>("txid");
        QTest::addColumn<QString>("privateKey");
        const QString goodTx = QString(64, u'a');
        const QString goodKey = QString(63, u'0') + u"1"_s;
        QTest::newRow("txid not hex") << QString(62, u'a') + u"zz"_s << goodKey;
        QTest::newRow("txid odd length") << QString(63, u'a') << goodKey;
        QTest::newRow("txid 31 bytes") << QString(62, u'a') << goodKey;
        QTest::newRow("key not hex") << goodTx << QString(63, u'0') + u"x"_s;
        // Well-formed hex of the right length, but outside the valid range, which starts at 1. A
        // check of format and length alone would let it through.
        QTest::newRow("key zero") << goodTx << QString(64, u'0');
        QTest::newRow("key 33 bytes") << goodTx << QString(66, u'1');
    }
    void malformedInputs() {
        QFETCH(QString, txid);
        QFETCH(QString, privateKey);
        try {
            // The result is ignored because returning at all is the failure: QFAIL on the next
            // line is reached when nothing was thrown.
            TronTransferService::signTransaction(txid, privateKey);
            QFAIL("no error raised");
        } catch (const std::exception& error) {
            // The description may reach the user; it never carries the key.
            QVERIFY(!QString::fromUtf8(error.what()).contains(privateKey));
        }
    }
};

// Runs the tests under QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestTronSigning)
#include "tst_tron_signing.moc"
