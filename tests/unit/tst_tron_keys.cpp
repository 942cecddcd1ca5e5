// TRON keys and addresses: Base58 and the byte helpers, key → public key → address, the wallet's
// settings keys. Known answers come from tests/fixtures/make_tron_vectors.py (its own Keccak and
// curve arithmetic, not the code under test).
#include "app/crypto/base58.h"
#include "app/crypto/hex.h"
#include "app/platform/config.h"
#include "app/platform/sealed_storage.h"
#include "app/platform/settings_store.h"
#include "app/services/tron_api_service.h"
#include "app/services/tron_wallet_service.h"
#include "tests/common/test_env.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Checks the path from a phrase to a private key, a public key and a TRON address, along with the
// encoders it rests on and the wallet entries in the settings. Known answers are read from a JSON
// fixture, which is parsed again on each call and ends the run if it cannot be opened. Each test
// and each data row gets new settings, while one temporary key directory serves the sealing for
// the whole run. The last slot holds the shipped deposit address against the same fixture.
QJsonObject vectors() {
    QFile file(QStringLiteral(VRNT_TEST_FIXTURES "/tron_vectors.json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("tron_vectors.json is missing");
    return QJsonDocument::fromJson(file.readAll()).object();
}

// QByteArray::fromHex skips characters that are not hex digits, so a typing error in a literal
// gives other bytes and no error.
QByteArray hex(const char* digits) {
    return QByteArray::fromHex(digits);
}

const QRegularExpression kAddressShape(u"^T[1-9A-HJ-NP-Za-km-z]{33}$"_s);

} // namespace

class TestTronKeys : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_keyDir;
    std::unique_ptr<ScopedSettings> m_settings;

    // Reads the file itself instead of going through SettingsStore, so a test can search the
    // stored bytes for secrets in clear.
    QByteArray rawSettings() const {
        QFile file(m_settings->filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private Q_SLOTS:
    // Set before the first init(), so whatever the tests seal uses a key file in the temporary
    // directory.
    void initTestCase() { SealedStorage::useKeyFileOnly(m_keyDir.path()); }
    void cleanupTestCase() { SealedStorage::useKeyFileOnly({}); }
    // The tests that expect no wallet at the start depend on these new settings; a wallet saved by
    // an earlier test would break them.
    void init() { m_settings = std::make_unique<ScopedSettings>(); }
    void cleanup() { m_settings.reset(); }

    // Each leading zero byte becomes one "1", and the rest is written as a number in base 58. So
    // 00 00 01 gives "11" for the zeros and "2" for the value 1, as the digits start at "1" for 0.
    void base58Encode_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("one zero") << hex("00") << u"1"_s;
        QTest::newRow("four zeros") << hex("00000000") << u"1111"_s;
        QTest::newRow("00 00 01") << hex("000001") << u"112"_s;
        QTest::newRow("57") << hex("39") << u"z"_s;
        // 58 is 1 * 58 + 0: the digit for 1 is "2" and the digit for 0 is "1". The 57 above is the
        // last value that fits in one digit.
        QTest::newRow("58") << hex("3a") << u"21"_s;
        // Published vectors of the Bitcoin Base58 test suite.
        QTest::newRow("hello world") << QByteArray("Hello World!") << u"2NEpo7TZRRrLZSi2U"_s;
        QTest::newRow("fox") << QByteArray("The quick brown fox jumps over the lazy dog")
                             << u"7DdiPPYtxLjCD3wA1po2rvZHTDYjkZYiEtazrfiwJcwnKCizhGFhBGHeRdx"_s;
        QTest::newRow("leading zeros") << hex("0000287fb4cd") << u"11233QC4"_s;
    }
    void base58Encode() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(crypto::base58Encode(bytes), text);
    }

    // The payload is the prefix byte 41 and 20 account bytes; four checksum bytes are appended
    // before encoding, and decoding must take them off again.
    void base58CheckRoundTrip() {
        const QByteArray payload = hex("41a614f803b6fd780986a42c78ec9c7f77e6ded13c");
        const QString text = crypto::base58CheckEncode(payload);
        QCOMPARE(text, u"TR7NHqjeKQxGTCi8q8ZY4pL8otSzgjLj6t"_s); // the USDT contract
        QCOMPARE(crypto::base58CheckDecode(text).value_or(QByteArray()), payload);
        QString mistyped = text;
        // Swaps one character for another that is surely different and still in the alphabet (here
        // q becomes a), so the checksum has to catch it and not the alphabet check.
        mistyped[5] = mistyped[5] == u'a' ? u'b' : u'a';
        QVERIFY(!crypto::base58CheckDecode(mistyped));
    }

    // The result is the decoded number in hex without its last 8 digits, the checksum. In the
    // "leading ones" row the zero bytes vanish and 12345678abc remains; its 11 digits are padded
    // to 012345678abc, and dropping 45678abc leaves 0123.
    void base58ToHex_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hex");
        QTest::newRow("usdt contract")
            << u"TR7NHqjeKQxGTCi8q8ZY4pL8otSzgjLj6t"_s << u"41a614f803b6fd780986a42c78ec9c7f77e6ded13c"_s;
        // The checksum is dropped, not verified.
        QTest::newRow("bad checksum")
            << u"TR7NHqjeKQxGTCi8q8ZY4pL8otSzgjLj6u"_s << u"41a614f803b6fd780986a42c78ec9c7f77e6ded13c"_s;
        // Leading "1"s (zero bytes) leave no digits; an odd digit count gets one "0" in front.
        QTest::newRow("leading ones") << crypto::base58Encode(hex("0000012345678abc")) << u"0123"_s;
        // Four bytes are 8 digits, all of them checksum, so the result is empty and not an error.
        // The three-byte row in the error table lies just below this limit.
        QTest::newRow("exactly the checksum") << crypto::base58Encode(hex("12345678")) << QString();
    }
    void base58ToHex() {
        QFETCH(QString, text);
        QFETCH(QString, hex);
        QCOMPARE(TronApiService::base58ToHex(text), hex);
    }

    // badCharacter selects the expected exception: Base58Error for a character outside the
    // alphabet, std::range_error for text that decodes to fewer than the 8 digits to be cut off.
    void base58ToHexErrors_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("badCharacter");
        // The character takes the place of the T after "TR7NHqjeKQxG", so the rest of the address
        // stays valid. The list has the four letters and digits Base58 leaves out, a space and a
        // character beyond ASCII.
        for (const QString& c : {u"0"_s, u"O"_s, u"I"_s, u"l"_s, u" "_s, u"é"_s})
            QTest::addRow("contains '%s'", qPrintable(c))
                << u"TR7NHqjeKQxG"_s + c + u"Ci8q8ZY4pL8otSzgjLj6t"_s << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("three bytes") << crypto::base58Encode(hex("123456")) << false;
    }
    void base58ToHexErrors() {
        QFETCH(QString, text);
        QFETCH(bool, badCharacter);
        if (badCharacter) {
            // Written out instead of using QVERIFY_THROWS_EXCEPTION because the message is
            // compared as well as the type.
            try {
                TronApiService::base58ToHex(text);
                QFAIL("no error raised");
            } catch (const crypto::Base58Error& error) {
                QCOMPARE(QString::fromUtf8(error.what()), u"Invalid Base58 character"_s);
            }
        } else {
            QVERIFY_THROWS_EXCEPTION(std::range_error, TronApiService::base58ToHex(text));
        }
    }

    // The result is 32 bytes, big-endian: shorter values get zeros in front, and longer ones lose
    // their high bytes. In the last row 33 bytes go in, ff is dropped, and 31 zeros and 05 remain.
    void bigIntToBytes_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("zero") << QByteArray() << QByteArray(32, '\0');
        QTest::newRow("one") << hex("01") << QByteArray(31, '\0') + hex("01");
        QTest::newRow("32 bytes") << QByteArray(32, '\x7f') << QByteArray(32, '\x7f');
        QTest::newRow("above 256 bits")
            << hex("ff") + QByteArray(31, '\0') + hex("05") << QByteArray(31, '\0') + hex("05");
    }
    void bigIntToBytes() {
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, bytes);
        QCOMPARE(crypto::bigIntToBytes(value), bytes);
    }

    // The error column names the kind of exception: "range" for an odd number of digits, "format"
    // for a character that is not a hex digit. "+1" has an even length, so it would slip through a
    // number parser that accepts a sign.
    void hexToBytes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty") << QString() << QByteArray() << QString();
        QTest::newRow("mixed case") << u"00aBfF"_s << hex("00abff") << QString();
        QTest::newRow("odd length") << u"abc"_s << QByteArray() << u"range"_s;
        QTest::newRow("not hex") << u"0g"_s << QByteArray() << u"format"_s;
        QTest::newRow("sign") << u"+1"_s << QByteArray() << u"format"_s;
    }
    void hexToBytes() {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        if (error == u"range")
            QVERIFY_THROWS_EXCEPTION(std::range_error, crypto::hexToBytes(text));
        else if (error == u"format")
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, crypto::hexToBytes(text));
        else
            QCOMPARE(crypto::hexToBytes(text), bytes);
    }

    // Keccak's padding, not SHA3-256's: the two digests of "" differ.
    void keccakIsNotSha3() {
        QCOMPARE(TronWalletService::keccak256({}).toHex(),
                 QByteArray("c5d2460186f7233c927e7db2dcc703c0e500b653ca82273b7bfad8045d85a470"));
        QVERIFY(TronWalletService::keccak256({}) !=
                QCryptographicHash::hash({}, QCryptographicHash::Sha3_256));
    }

    // Rows come from the fixture's keys array and are named by address, so a failure points at its
    // vector. A member missing there reads as an empty string.
    void keyAndAddressFromPhrase_data() {
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<QString>("privateKey");
        QTest::addColumn<QString>("publicKey");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("hexAddress");
        for (const QJsonValue& value : vectors().value(u"keys"_s).toArray()) {
            const QJsonObject v = value.toObject();
            QTest::newRow(qPrintable(v.value(u"address"_s).toString()))
                << v.value(u"mnemonic"_s).toString() << v.value(u"privateKey"_s).toString()
                << v.value(u"publicKey"_s).toString() << v.value(u"address"_s).toString()
                << v.value(u"hex"_s).toString();
        }
    }
    // Each step feeds the next: phrase to key, key to public key, public key to address. As each
    // is compared on its own, the first failing line shows which step broke.
    void keyAndAddressFromPhrase() {
        QFETCH(QString, phrase);
        QFETCH(QString, privateKey);
        QFETCH(QString, publicKey);
        QFETCH(QString, address);
        QFETCH(QString, hexAddress);
        const QByteArray key = TronWalletService::privateKeyFromMnemonic(phrase);
        QCOMPARE(QString::fromLatin1(key.toHex()), privateKey);
        const QByteArray pub = TronWalletService::publicKeyFromPrivateKey(key);
        QCOMPARE(QString::fromLatin1(pub.toHex()), publicKey);
        QCOMPARE(TronWalletService::addressFromPublicKey(pub), address);
        QCOMPARE(TronApiService::base58ToHex(address), hexAddress);
        // Cutting the leading 41 from the 42-digit address leaves 40 digits, and 24 zeros in front
        // make the 64 digits of one call argument.
        QCOMPARE(TronApiService::addressToHexParameter(address), QString(24, u'0') + hexAddress.mid(2));

        // Surrounding white space and capitals do not change the key.
        const QString untidy = u"  \t"_s + phrase.toUpper() + u" \n"_s;
        QCOMPARE(TronWalletService::privateKeyFromMnemonic(untidy), key);
    }

    // With key 1 the public key is the curve's generator point itself, the smallest valid input.
    // bigIntToBytes pads the single byte to 32, because shorter keys are refused.
    void addressOfPrivateKeyOne() {
        const QJsonObject v = vectors().value(u"privateKeyOne"_s).toObject();
        const QByteArray pub = TronWalletService::publicKeyFromPrivateKey(crypto::bigIntToBytes(hex("01")));
        QCOMPARE(QString::fromLatin1(pub.toHex()), v.value(u"publicKey"_s).toString());
        QCOMPARE(TronWalletService::addressFromPublicKey(pub), v.value(u"address"_s).toString());
    }

    // A key must be 32 bytes long and lie between 1 and n - 1, where n is the order of the curve.
    // Zero and n both lead to no usable point. The 31-byte key is in range as a number, so its
    // length alone must cause the refusal.
    void invalidPrivateKeys_data() {
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("zero") << QByteArray(32, '\0');
        QTest::newRow("order n") << hex("fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141");
        QTest::newRow("31 bytes") << QByteArray(31, '\x01');
    }
    void invalidPrivateKeys() {
        QFETCH(QByteArray, key);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, TronWalletService::publicKeyFromPrivateKey(key));
    }

    void createWallet() {
        const TronWalletRecord record = TronWalletService::createWallet();
        QCOMPARE(record.mnemonic.split(u' ').size(), 12);
        QCOMPARE(record.mnemonic, record.mnemonic.toLower());
        QCOMPARE(record.address.size(), 34);
        QVERIFY2(kAddressShape.match(record.address).hasMatch(), qPrintable(record.address));
        QVERIFY(crypto::base58CheckDecode(record.address).has_value());
        // The prefix byte 41 and 20 account bytes, written as 42 lowercase digits.
        QVERIFY(QRegularExpression(u"^41[0-9a-f]{40}$"_s)
                    .match(TronApiService::base58ToHex(record.address))
                    .hasMatch());
        QVERIFY(QRegularExpression(u"^[0-9a-f]{64}$"_s).match(record.privateKey).hasMatch());
        // Derives the key and the address again from the phrase alone. This ties the three fields
        // of the record together: a user who restores from the phrase must get the same wallet
        // back.
        const QByteArray key = TronWalletService::privateKeyFromMnemonic(record.mnemonic);
        QCOMPARE(QString::fromLatin1(key.toHex()), record.privateKey);
        QCOMPARE(TronWalletService::addressFromPublicKey(TronWalletService::publicKeyFromPrivateKey(key)),
                 record.address);
        // Fresh entropy every time, and nothing stored.
        QVERIFY(TronWalletService::createWallet().mnemonic != record.mnemonic);
        QVERIFY(!TronWalletService::hasWalletSync());
    }

    // Goes through the awaitable functions for saving and reading, while saveOverwrites() uses the
    // Sync ones. Before the save, the private key must read as no value, not as an empty string.
    void saveAndRead() {
        const TronWalletRecord record = TronWalletService::createWallet();
        QVERIFY(!TronWalletService::hasWalletSync());
        QCOMPARE(TronWalletService::getPrivateKeySync(), std::optional<QString>());
        QCoro::waitFor(TronWalletService::saveWallet(record.mnemonic, record.address, record.privateKey));
        QVERIFY(QCoro::waitFor(TronWalletService::hasWallet()));
        QCOMPARE(QCoro::waitFor(TronWalletService::getAddress()), std::optional<QString>(record.address));
        QCOMPARE(QCoro::waitFor(TronWalletService::getPrivateKey()),
                 std::optional<QString>(record.privateKey));

        // Phrase and key are sealed; the address is stored in clear.
        const QString storedSeed = SettingsStore::readText(u"tron_wallet_seed"_s).value_or(QString());
        const QString storedKey = SettingsStore::readText(u"tron_wallet_private_key"_s).value_or(QString());
        QVERIFY(SealedStorage::isSealed(storedSeed));
        QVERIFY(SealedStorage::isSealed(storedKey));
        QCOMPARE(SealedStorage::unseal(storedSeed), record.mnemonic);
        QCOMPARE(SettingsStore::readText(u"tron_wallet_address"_s), std::optional<QString>(record.address));
        const QByteArray raw = rawSettings();
        QVERIFY(!raw.contains(record.privateKey.toLatin1()));
        // Looks for the first three words joined by spaces, as a single short word could turn up
        // in the file by chance.
        QVERIFY(!raw.contains(record.mnemonic.section(u' ', 0, 2).toUtf8()));
    }

    // A stored key without a seal is returned as it stands and not treated as damaged. The value
    // is 63 zeros and a 1, the usual 64 digits.
    void legacyClearKeyIsReadUnchanged() {
        const QString clearKey = QString(63, u'0') + u"1"_s;
        SettingsStore::writeText(u"tron_wallet_private_key"_s, clearKey);
        QCOMPARE(TronWalletService::getPrivateKeySync(), std::optional<QString>(clearKey));
    }

    // The presence of the address entry decides, not its content: an empty stored string still
    // comes back as a value, unlike an entry that was never written.
    void emptyAddressStillCountsAsWallet() {
        SettingsStore::writeText(u"tron_wallet_address"_s, QString());
        QVERIFY(TronWalletService::hasWalletSync());
        QCOMPARE(TronWalletService::getAddressSync(), std::optional<QString>(QString()));
    }

    // Address and key must both come from the second wallet; a mix would pair an address with a
    // key that cannot spend from it.
    void saveOverwrites() {
        const TronWalletRecord first = TronWalletService::createWallet();
        const TronWalletRecord second = TronWalletService::createWallet();
        TronWalletService::saveWalletSync(first.mnemonic, first.address, first.privateKey);
        TronWalletService::saveWalletSync(second.mnemonic, second.address, second.privateKey);
        QCOMPARE(TronWalletService::getAddressSync(), std::optional<QString>(second.address));
        QCOMPARE(TronWalletService::getPrivateKeySync(), std::optional<QString>(second.privateKey));
    }

    // The shipped deposit address must be a real TRON address, or every purchase would fail.
    void shippedDepositAddressIsValid() {
        // Opens the shipped file in the source tree directly, so the scoped settings of the test
        // have no influence on the value.
        QSettings ini(QStringLiteral(VRNT_SOURCE_DIR "/assets/config.ini"), QSettings::IniFormat);
        const QString deposit = ini.value(u"wallet/deposit_address"_s).toString();
        const std::optional<QByteArray> payload = crypto::base58CheckDecode(deposit);
        // A correct checksum alone does not make a TRON address, so the length of 21 bytes and the
        // prefix 41 are checked too. The order matters: payload and its size are tested before
        // at(0) reads the first byte.
        QVERIFY2(payload && payload->size() == 21 && payload->at(0) == '\x41', qPrintable(deposit));
        const QJsonObject v = vectors().value(u"depositAddress"_s).toObject();
        // Pins the address to the fixture as well, so changing it in config.ini means changing
        // depositAddress in the vectors too.
        QCOMPARE(deposit, v.value(u"address"_s).toString());
    }
};

QTEST_GUILESS_MAIN(TestTronKeys)
#include "tst_tron_keys.moc"
