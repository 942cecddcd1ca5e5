// The TRON API simulator against what a java-tron node does: the raw transaction it builds read back
// by protobuf's own decoder, a broadcast that only pools, blocks that execute and burn energy in TRX,
// the refusals and their messages, faults, and the whole TRON side end to end on the devnet.
#include "app/crypto/base58.h"
#include "app/crypto/hex.h"
#include "app/crypto/secp256k1_signer.h"
#include "app/platform/sealed_storage.h"
#include "app/services/api_service.h"
#include "app/services/http_client.h"
#include "app/services/tron_api_service.h"
#include "app/services/tron_wallet_service.h"
#include "tests/common/devnet_fixture.h"
#include "tests/common/test_env.h"

#include <QCoro/QCoroTask>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using devnet::Fault;
using devnet::TronChain;

namespace {

// This address and the key below belong together: the chain accepts transfers from kOwner when
// they are signed with kOwnerKey and answers SIGERROR for kOtherKey. Replacing one of the pair
// means replacing the other.
const QString kOwner = u"TXLmZpMb8Nb3HpQ21tDDTPKUmj2BP71QQk"_s;
const QString kOwnerKey = u"5eb00bbddcf069084889a8ab9155568165f5c453ccb85e70811aaed6f6da5fc1"_s;
const QString kOtherKey = u"878386efb78845b3355bd15ea4d39ef97d179cb712b77d5c12b6be415fffeffe"_s;
const QString kRecipient = u"TC7TqQdtxUHRQP6g8KAJszUkff8Sba6Ldq"_s;
// The price in sun of one unit of energy on a chain whose fee was not changed. Expected burns are
// energy times this price, so a test that sets its own fee has to multiply by that one instead.
const qint64 kFee = devnet::tron::defaultEnergyFeeSun;

QString hexOf(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex());
}

// The payload is 21 bytes: the prefix byte 0x41 and the 20 bytes of the account. An address that
// does not decode gives an empty array, which then fails the comparison it is used in.
QByteArray addressBytes(const QString& address) {
    return TronChain::addressPayload(address).value_or(QByteArray());
}

QString hexAddress(const QString& address) {
    return hexOf(addressBytes(address));
}

// transfer(address,uint256)'s arguments: the address's 20 bytes and the amount, 32 bytes each.
QString transferParameter(const QString& to, qint64 units) {
    // mid(1) drops the prefix byte, since contract arguments carry the bare 20 bytes. 24 zeros and
    // 40 address digits make the first 64-digit word. An amount of 2'500'000 is 2625a0 in hex and
    // gets 58 zeros in front to fill the second.
    return QString(24, u'0') + hexOf(addressBytes(to).mid(1)) +
           QString::number(units, 16).rightJustified(64, u'0');
}

// Builds the request body for a transfer from kOwner to kRecipient. The visible flag selects
// Base58 or hex for the two address members and is passed on so that the node reads them the same
// way; the parameter is hex in both cases. The fee limit of 100'000'000 sun is 100 TRX, and tests
// overwrite single members with insert().
QJsonObject transferRequest(qint64 units, bool visible = true) {
    return QJsonObject{
        {u"owner_address"_s, visible ? kOwner : hexAddress(kOwner)},
        {u"contract_address"_s, visible ? TronChain::usdtContract : hexAddress(TronChain::usdtContract)},
        {u"function_selector"_s, u"transfer(address,uint256)"_s},
        {u"parameter"_s, transferParameter(kRecipient, units)},
        {u"fee_limit"_s, 100'000'000},
        {u"call_value"_s, 0},
        {u"visible"_s, visible}};
}

// The transaction ID is already the SHA-256 of the raw data, so its bytes are signed as the digest
// without hashing again.
QString signature(const QString& txId, const QString& key) {
    return hexOf(crypto::secp256k1::signRecoverable(crypto::hexToBytes(txId), crypto::hexToBytes(key)));
}

// Works on a copy, so the caller's unsigned transaction stays as it was. The signature covers the
// txID found in the object at this moment; tests that edit raw_data afterwards leave it standing
// and so send a signature that no longer fits.
QJsonObject signedWith(QJsonObject transaction, const QString& key) {
    transaction.insert(u"signature"_s, QJsonArray{signature(transaction.value(u"txID"_s).toString(), key)});
    return transaction;
}

// For tests in which building is mere preparation: a refusal aborts the run through qFatal. Tests
// that expect a refusal call triggerSmartContract themselves. Nothing is pooled yet; that takes a
// broadcast.
QJsonObject built(TronChain& chain, const QJsonObject& request) {
    const QJsonObject answer = chain.triggerSmartContract(request);
    if (answer.value(u"result"_s)[u"result"_s] != QJsonValue(true))
        qFatal("triggersmartcontract refused: %s", QJsonDocument(answer).toJson().constData());
    return answer.value(u"transaction"_s).toObject();
}

// The request body for both lookups, by transaction and by receipt. The visible flag decides the
// form of the addresses in the answer.
QJsonObject byId(const QString& txId, bool visible = true) {
    return QJsonObject{{u"value"_s, txId}, {u"visible"_s, visible}};
}

// Turns a hex-encoded message back into text, as needed for resMessage and for the messages given
// to a client that did not ask for visible output.
QString text(const QJsonValue& hex) {
    return QString::fromUtf8(QByteArray::fromHex(hex.toString().toLatin1()));
}

// A chain where the owner has an account with TRX and USDT.
struct FundedChain {
    // Both currencies have six decimals, so the defaults are 100 TRX and 50 USDT. The TRX is what
    // makes the owner an account; USDT alone would not.
    explicit FundedChain(qint64 trxSun = 100'000'000, qint64 usdtUnits = 50'000'000) {
        chain.setTrxSun(kOwner, trxSun);
        chain.setUsdtUnits(kOwner, usdtUnits);
    }
    TronChain chain;
};

// The status stays 0 when the connection closed without an HTTP response, which is how the
// lost-answer test recognises that case.
struct HttpAnswer {
    int status = 0;
    QJsonObject json;
};

// Sends a request through the application's own HTTP client, so these tests pass through the
// simulator's HTTP side, whereas calls on TronChain bypass it along with any fault set there.
HttpAnswer post(const QString& base, const QString& path, const QJsonObject& body) {
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(base + path);
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    request.contentType = "application/json";
    request.deadlineMs = 5000;
    // waitFor runs a nested event loop until the task ends, so objects living on this thread can
    // go on working in the meantime.
    const HttpResult result = QCoro::waitFor(HttpClient::send(request));
    // A body that is not a JSON object becomes an empty object, so an answer without usable
    // content reads as having no members.
    return {result.status, QJsonDocument::fromJson(result.body).object()};
}

// protoc --decode_raw's text, as a tree of field numbers. A length-delimited field prints as a nested
// message whenever its bytes happen to parse as one, and as a C-escaped string otherwise.
struct Decoded {
    int number = 0;
    QString value; // a number, or a string's bytes as Latin-1
    bool isString = false;
    // Kept in the order printed. A repeated field appears once per occurrence, which is what
    // count() relies on.
    std::vector<Decoded> fields;

    // Returns the first field with that number, or a shared empty one, so chains such as
    // at(11).at(2).at(1) need no check at each step: a missing field reads as an empty value that
    // is not a string. The reference points into this tree, so the tree has to outlive it.
    const Decoded& at(int field) const {
        static const Decoded none;
        const auto found = std::find_if(fields.begin(), fields.end(),
                                        [field](const Decoded& decoded) { return decoded.number == field; });
        return found == fields.end() ? none : *found;
    }
    // Tells a field that is absent from one that is present but empty, which at() cannot do, and
    // shows repetitions.
    qsizetype count(int field) const {
        return std::count_if(fields.begin(), fields.end(),
                             [field](const Decoded& decoded) { return decoded.number == field; });
    }
    // Latin-1 maps each byte to one character and back, so the exact bytes return, including zeros
    // and those above 127.
    QByteArray bytes() const { return value.toLatin1(); }
};

// Undoes the C escapes in the text between the quotes. A backslash must be followed by at least
// one more character, as it is in protoc's output, because the next one is read without a bounds
// check.
QByteArray unescaped(QStringView quoted) {
    QByteArray bytes;
    for (qsizetype i = 0; i < quoted.size(); ++i) {
        const QChar c = quoted[i];
        if (c != u'\\') {
            bytes.append(char(c.unicode()));
            continue;
        }
        const QChar next = quoted[++i];
        if (next.isDigit()) {
            // Octal escapes have three digits, and i stands on the first. For \245 this reads 245
            // in base 8, which is 165 or 0xa5. Adding 2 moves i to the last digit, and the loop's
            // own step goes past it.
            bytes.append(char(quoted.mid(i, 3).toString().toInt(nullptr, 8)));
            i += 2;
        } else if (next == u'x') {
            // Here i stands on the x, so the two digits begin one place later. Adding 2 again
            // leaves i on the last digit used.
            bytes.append(char(quoted.mid(i + 1, 2).toString().toInt(nullptr, 16)));
            i += 2;
        } else {
            // Newline, carriage return and tab have letters of their own. Other escaped
            // characters, such as a quote or a backslash, stand for themselves.
            bytes.append(next == u'n'   ? '\n'
                         : next == u'r' ? '\r'
                         : next == u't' ? '\t'
                                        : char(next.unicode()));
        }
    }
    return bytes;
}

// Reads one message and recurses for each nested one. The position is shared by reference, so the
// inner call consumes its lines up to and including the closing brace and the caller goes on right
// after it.
Decoded parseDecodeRaw(const QStringList& lines, qsizetype& at) {
    static const QRegularExpression scalar(u"^(\\d+): (.*)$"_s);
    static const QRegularExpression nested(u"^(\\d+) \\{$"_s);
    Decoded message;
    while (at < lines.size()) {
        // Indentation can go because the braces alone carry the nesting. Spaces that belong to a
        // string are inside its quotes and survive.
        const QString line = lines[at++].trimmed();
        // Ends a nested message. The outermost one has no brace and ends when the lines run out.
        if (line == u"}"_s)
            break;
        if (const QRegularExpressionMatch match = nested.match(line); match.hasMatch()) {
            // The inner call knows nothing of the number in front of the brace, so it is filled in
            // afterwards from the opening line.
            Decoded field = parseDecodeRaw(lines, at);
            field.number = match.captured(1).toInt();
            message.fields.push_back(std::move(field));
        } else if (const QRegularExpressionMatch value = scalar.match(line); value.hasMatch()) {
            Decoded field;
            field.number = value.captured(1).toInt();
            const QString printed = value.captured(2);
            field.isString = printed.startsWith(u'"');
            field.value =
                field.isString
                    ? QString::fromLatin1(unescaped(QStringView(printed).mid(1, printed.size() - 2)))
                    : printed;
            message.fields.push_back(std::move(field));
        }
    }
    return message;
}

// Has protoc decode the bytes without any schema, which makes the check independent of the
// simulator's own encoder. A protoc that is missing, too slow or unable to parse the input aborts
// the run instead of returning an empty tree.
Decoded decodeRaw(const QByteArray& bytes) {
    QProcess protoc;
    protoc.start(u"protoc"_s, {u"--decode_raw"_s});
    if (!protoc.waitForStarted())
        qFatal("protoc (package protobuf-compiler) did not start: %s", qPrintable(protoc.errorString()));
    protoc.write(bytes);
    // protoc reads its input to the end, so without closing the channel it would go on waiting
    // until the timeout below.
    protoc.closeWriteChannel();
    if (!protoc.waitForFinished(30000) || protoc.exitCode() != 0)
        qFatal("protoc --decode_raw failed: %s", protoc.readAllStandardError().constData());
    const QStringList lines =
        QString::fromLatin1(protoc.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    qsizetype at = 0;
    return parseDecodeRaw(lines, at);
}

} // namespace

// Lets a Fault be stored in a test data column and fetched again. The macro has to stand at global
// scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(devnet::Fault)

class TestTronSimulator : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // raw_data_hex is protobuf's encoding of raw_data: protoc reads it by field numbers alone, and the
    // transaction ID is its SHA-256.
    void rawDataHexIsTheProtobufOfRawData() {
#ifdef Q_OS_WIN
        QSKIP("protoc runs on the build machine, not under wine");
#endif
        FundedChain funded;
        // decode_raw shows the reference hash (random bytes) as a nested message when they happen to
        // parse as one; a later head block gives other bytes.
        for (int attempt = 0; attempt < 50; ++attempt) {
            // Built anew on each pass, since the reference block fields follow the head block and
            // a block may have been added.
            const QJsonObject transaction = built(funded.chain, transferRequest(2'500'000));
            const QJsonObject raw = transaction.value(u"raw_data"_s).toObject();
            const QByteArray bytes = crypto::hexToBytes(transaction.value(u"raw_data_hex"_s).toString());
            const Decoded decoded = decodeRaw(bytes);
            // Field 4 is the reference hash. Shown as a nested message it has no value to compare,
            // so the chain moves on one block and the next pass tries another hash.
            if (!decoded.at(4).isString) {
                funded.chain.produceBlock();
                continue;
            }
            // The hash is taken over the decoded bytes, not over their hex text.
            QCOMPARE(transaction.value(u"txID"_s).toString(),
                     hexOf(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256)));
            QCOMPARE(transaction.value(u"visible"_s), QJsonValue(true));
            QCOMPARE(hexOf(decoded.at(1).bytes()), raw.value(u"ref_block_bytes"_s).toString());
            QCOMPARE(hexOf(decoded.at(4).bytes()), raw.value(u"ref_block_hash"_s).toString());
            QCOMPARE(decoded.at(4).bytes().size(), 8);
            QCOMPARE(decoded.at(8).value.toLongLong(), raw.value(u"expiration"_s).toInteger());
            QCOMPARE(decoded.at(14).value.toLongLong(), raw.value(u"timestamp"_s).toInteger());
            QCOMPARE(decoded.at(18).value.toLongLong(), raw.value(u"fee_limit"_s).toInteger());
            // Expiration and timestamp were each compared with the protobuf above; this ties the
            // two together by the lifetime the chain promises.
            QCOMPARE(raw.value(u"expiration"_s).toInteger() - raw.value(u"timestamp"_s).toInteger(),
                     devnet::tron::transactionLifetimeMs);
            QCOMPARE(decoded.count(11), 1);

            const QJsonObject contract = raw.value(u"contract"_s)[0].toObject();
            const QJsonObject value = contract.value(u"parameter"_s)[u"value"_s].toObject();
            QCOMPARE(contract.value(u"type"_s).toString(), u"TriggerSmartContract"_s);
            // The enum number on the wire that goes with the type name compared just above. The
            // JSON form prints the name, the protobuf form holds the number.
            QCOMPARE(decoded.at(11).at(1).value, u"31"_s);
            // The parameter is a protobuf Any: field 1 names the type and field 2 holds the
            // serialized message as bytes. decode_raw can open those bytes because they parse as a
            // message themselves.
            const Decoded& any = decoded.at(11).at(2);
            QCOMPARE(any.at(1).value, contract.value(u"parameter"_s)[u"type_url"_s].toString());
            QCOMPARE(any.at(1).value, u"type.googleapis.com/protocol.TriggerSmartContract"_s);
            const Decoded& trigger = any.at(2);
            QVERIFY2(!trigger.fields.empty(), "the TriggerSmartContract decodes as a message");
            // These bytes are the same on each pass, so how protoc prints them does not vary with
            // the head block as the hash does. Were one printed as a nested message, bytes() would
            // be empty and the comparisons below would mislead.
            QVERIFY2(trigger.at(1).isString && trigger.at(2).isString && trigger.at(4).isString,
                     "these fixed addresses and call data print as strings");
            QCOMPARE(trigger.at(1).bytes(), addressBytes(value.value(u"owner_address"_s).toString()));
            QCOMPARE(trigger.at(2).bytes(), addressBytes(value.value(u"contract_address"_s).toString()));
            QCOMPARE(hexOf(trigger.at(4).bytes()), value.value(u"data"_s).toString());
            // a9059cbb is the four-byte selector of transfer(address,uint256). The node puts it in
            // front of the parameter, which the request carries without it.
            QCOMPARE(value.value(u"data"_s).toString(),
                     u"a9059cbb"_s + transferParameter(kRecipient, 2'500'000));
            // call_value 0 is left out of both forms, as proto3 and java-tron's printer leave it.
            QCOMPARE(trigger.count(3), 0);
            QVERIFY(!value.contains(u"call_value"_s));
            QCOMPARE(value.value(u"owner_address"_s).toString(), kOwner);
            // One readable transaction is enough. The failure below is reached when all 50 passes
            // gave a hash that parsed as a message.
            return;
        }
        QFAIL("no head block gave a reference hash that protoc prints as a string");
    }

    void hiddenAddressesAreHex() {
        FundedChain funded;
        const QJsonObject transaction = built(funded.chain, transferRequest(1, /*visible=*/false));
        QCOMPARE(transaction.value(u"visible"_s), QJsonValue(false));
        const QJsonObject value =
            transaction.value(u"raw_data"_s)[u"contract"_s][0][u"parameter"_s][u"value"_s].toObject();
        QCOMPARE(value.value(u"owner_address"_s).toString(), hexAddress(kOwner));
        QCOMPARE(value.value(u"contract_address"_s).toString(), hexAddress(TronChain::usdtContract));
        // The hex form keeps the prefix byte, unlike the address inside the transfer parameter.
        QVERIFY(value.value(u"owner_address"_s).toString().startsWith(u"41"_s));
        // Sends the hex form back to the chain. Acceptance shows that the raw data rebuilt from
        // hex addresses has the same hash as the one that was signed.
        const QJsonObject answer = funded.chain.broadcastTransaction(signedWith(transaction, kOwnerKey));
        QCOMPARE(answer.value(u"result"_s), QJsonValue(true));
    }

    // Broadcasting pools; only a block executes, burning the energy in TRX and moving the USDT.
    void blockExecutesPooledTransfer() {
        FundedChain funded(/*trxSun=*/100'000'000, /*usdtUnits=*/50'000'000);
        TronChain& chain = funded.chain;
        const QJsonObject transaction = built(chain, transferRequest(20'000'000));
        const QString txId = transaction.value(u"txID"_s).toString();
        const QJsonObject accepted = chain.broadcastTransaction(signedWith(transaction, kOwnerKey));
        QCOMPARE(accepted, (QJsonObject{{u"result"_s, true}, {u"txid"_s, txId}}));
        QCOMPARE(chain.pendingCount(), 1);
        // Both balances are still the starting ones: neither the amount nor the fee is taken while
        // the transaction waits in the pool.
        QCOMPARE(chain.usdtUnits(kOwner), qint64(50'000'000));
        QCOMPARE(chain.trxSun(kOwner), qint64(100'000'000));
        // An empty object means there is no receipt yet. The lookup by transaction below already
        // finds it, so a client can tell a pending transfer from an unknown one.
        QCOMPARE(chain.getTransactionInfoById(byId(txId)), QJsonObject());
        const QJsonObject pooled = chain.getTransactionById(byId(txId));
        QCOMPARE(pooled.value(u"txID"_s).toString(), txId);
        QCOMPARE(pooled.value(u"signature"_s)[0].toString(), signature(txId, kOwnerKey));
        // The ret member holds the execution result and appears once a block has carried the
        // transaction, as checked further down.
        QVERIFY(!pooled.contains(u"ret"_s));
        // The count is compared as a difference, so the check does not depend on the list starting
        // out empty.
        const int transfersBefore = int(chain.transfers().size());

        const qint64 block = chain.produceBlock();
        QCOMPARE(chain.pendingCount(), 0);
        QCOMPARE(chain.usdtUnits(kOwner), qint64(30'000'000));
        QCOMPARE(chain.usdtUnits(kRecipient), qint64(20'000'000));
        // The recipient has no USDT yet, so the higher energy figure applies. The whole of it is
        // paid in TRX at the default price, and 50 USDT less 20 leaves 30.
        const qint64 firstFee = devnet::tron::usdtTransferToNewHolderEnergy * kFee;
        QCOMPARE(chain.trxSun(kOwner), 100'000'000 - firstFee);
        QCOMPARE(chain.transfers().size(), transfersBefore + 1);
        QCOMPARE(chain.transfers().last().txId, txId);

        const QJsonObject info = chain.getTransactionInfoById(byId(txId));
        QCOMPARE(info.value(u"id"_s).toString(), txId);
        QCOMPARE(info.value(u"fee"_s).toInteger(), firstFee);
        QCOMPARE(info.value(u"blockNumber"_s).toInteger(), block);
        QCOMPARE(info.value(u"blockTimeStamp"_s).toInteger(), chain.headBlockTimestamp());
        QCOMPARE(info.value(u"contract_address"_s).toString(), TronChain::usdtContract);
        // The contract returned true, encoded as one 32-byte word: 63 zeros and a 1.
        QCOMPARE(info.value(u"contractResult"_s)[0].toString(), QString(63, u'0') + u'1');
        const QJsonObject receipt = info.value(u"receipt"_s).toObject();
        QCOMPARE(receipt.value(u"result"_s).toString(), u"SUCCESS"_s);
        QCOMPARE(receipt.value(u"energy_usage_total"_s).toInteger(),
                 devnet::tron::usdtTransferToNewHolderEnergy);
        QCOMPARE(receipt.value(u"energy_fee"_s).toInteger(), firstFee);
        QVERIFY(receipt.value(u"net_usage"_s).toInteger() > 0);
        // A top-level result member marks failure; failedExecutions expects FAILED there. Its
        // absence is the sign of success, alongside SUCCESS in the receipt.
        QVERIFY(!info.contains(u"result"_s));
        QCOMPARE(chain.getTransactionById(byId(txId)).value(u"ret"_s)[0][u"contractRet"_s].toString(),
                 u"SUCCESS"_s);
        // The same stored receipt asked for without visible: the form of the address is chosen by
        // the lookup, not by how the transaction was built.
        QCOMPARE(chain.getTransactionInfoById(byId(txId, /*visible=*/false))
                     .value(u"contract_address"_s)
                     .toString(),
                 hexAddress(TronChain::usdtContract));

        // The recipient holds USDT now: the next transfer to it writes no fresh storage slot.
        chain.setEnergyFeeSun(210);
        const QJsonObject second = built(chain, transferRequest(1'000'000));
        QCOMPARE(chain.broadcastTransaction(signedWith(second, kOwnerKey)).value(u"result"_s),
                 QJsonValue(true));
        chain.produceBlock();
        QCOMPARE(chain.getTransactionInfoById(byId(second.value(u"txID"_s).toString()))
                     .value(u"fee"_s)
                     .toInteger(),
                 devnet::tron::usdtTransferEnergy * 210);
        // Each transfer was charged at the price in force for it, so the first fee stays as it was
        // although the price has changed since.
        QCOMPARE(chain.trxSun(kOwner), 100'000'000 - firstFee - devnet::tron::usdtTransferEnergy * 210);
    }

    // Failing in a block is not a refusal: the transaction is accepted, executes, fails, and its TRX burns.
    void failedExecutions_data() {
        QTest::addColumn<qint64>("trxSun");
        QTest::addColumn<qint64>("feeLimit");
        QTest::addColumn<qint64>("units");
        QTest::addColumn<QString>("result");
        QTest::addColumn<qint64>("burnt");
        QTest::addColumn<QString>("resMessage");
        // Has to equal the USDT balance that failedExecutions gives the owner. The last row sends
        // one unit more than this to make the contract revert.
        const qint64 funds = 10'000'000;
        // One TRX does not cover the energy of a transfer, so all of it burns. The amount is a
        // single unit, which rules out the USDT balance as the cause.
        QTest::newRow("TRX short of the energy")
            << qint64(1'000'000) << qint64(100'000'000) << qint64(1) << u"OUT_OF_ENERGY"_s
            << qint64(1'000'000) << u"Not enough energy"_s;
        // The owner has TRX enough, but the limit stops execution at 2'000'000 sun. The limit is
        // burnt in full and the rest of the balance is left alone.
        QTest::newRow("fee_limit short of the energy")
            << qint64(100'000'000) << qint64(2'000'000) << qint64(1) << u"OUT_OF_ENERGY"_s
            << qint64(2'000'000) << u"Not enough energy"_s;
        // A revert ends execution early and burns just the energy used up to that point, unlike
        // the two rows above, where the whole allowance goes.
        QTest::newRow("amount above the USDT balance")
            << qint64(100'000'000) << qint64(100'000'000) << funds + 1 << u"REVERT"_s
            << devnet::tron::usdtTransferRevertEnergy * kFee << u"REVERT opcode executed"_s;
    }
    void failedExecutions() {
        QFETCH(qint64, trxSun);
        QFETCH(qint64, feeLimit);
        QFETCH(qint64, units);
        QFETCH(QString, result);
        QFETCH(qint64, burnt);
        QFETCH(QString, resMessage);
        FundedChain funded(trxSun, /*usdtUnits=*/10'000'000);
        TronChain& chain = funded.chain;
        QJsonObject request = transferRequest(units);
        // insert() replaces the default limit before the node builds the transaction, so the
        // signature covers the new value.
        request.insert(u"fee_limit"_s, feeLimit);
        const QJsonObject transaction = built(chain, request);
        const QString txId = transaction.value(u"txID"_s).toString();
        QCOMPARE(chain.broadcastTransaction(signedWith(transaction, kOwnerKey)).value(u"result"_s),
                 QJsonValue(true));
        const int transfersBefore = int(chain.transfers().size());
        chain.produceBlock();

        const QJsonObject info = chain.getTransactionInfoById(byId(txId));
        QCOMPARE(info.value(u"receipt"_s)[u"result"_s].toString(), result);
        QCOMPARE(info.value(u"result"_s).toString(), u"FAILED"_s);
        QCOMPARE(info.value(u"fee"_s).toInteger(), burnt);
        // resMessage is hex in the receipt and is decoded first. The prefix check leaves room for
        // details after the fixed wording.
        QVERIFY2(text(info.value(u"resMessage"_s)).startsWith(resMessage),
                 qPrintable(text(info.value(u"resMessage"_s))));
        // The fee is gone although no USDT moved, as the following checks on both holders and the
        // transfer list show.
        QCOMPARE(chain.trxSun(kOwner), trxSun - burnt);
        QCOMPARE(chain.usdtUnits(kOwner), qint64(10'000'000));
        QCOMPARE(chain.usdtUnits(kRecipient), qint64(0));
        QCOMPARE(chain.transfers().size(), transfersBefore);
        QCOMPARE(chain.getTransactionById(byId(txId)).value(u"ret"_s)[0][u"contractRet"_s].toString(),
                 result);
    }

    // Changes made before building are part of what gets signed, so those rows reach the contract
    // checks with a valid signature. Changes to raw_data after signing leave the signature as it
    // was, which suits the rows about tampering and about the reference block.
    void broadcastRefusals_data() {
        QTest::addColumn<QJsonObject>("buildChanges"); // merged into the triggersmartcontract request
        QTest::addColumn<QJsonObject>("rawChanges");   // merged into raw_data after signing
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("ownerHasAccount");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        const QJsonObject none;
        // The build used 100'000'000. With 200'000'000 the rebuilt raw data has another hash, and
        // the signature no longer leads to the owner.
        QTest::newRow("fee_limit raised after signing")
            << none << QJsonObject{{u"fee_limit"_s, 200'000'000}} << kOwnerKey << true << u"SIGERROR"_s
            << u"validate signature error"_s;
        QTest::newRow("signed by another key")
            << none << none << kOtherKey << true << u"SIGERROR"_s << u"validate signature error"_s;
        QTest::newRow("owner without an account")
            << none << none << kOwnerKey << false << u"CONTRACT_VALIDATE_ERROR"_s
            << u"Contract validate error : Validate TriggerSmartContract error, no OwnerAccount."_s;
        QTest::newRow("call_value above the TRX balance")
            << QJsonObject{{u"call_value"_s, 200'000'000}} << none << kOwnerKey << true
            << u"CONTRACT_VALIDATE_ERROR"_s << u"Contract validate error : validateForSmartContract"_s;
        // One word of 64 digits holds the address argument and leaves no bytes for the amount.
        QTest::newRow("call data cut short")
            << QJsonObject{{u"parameter"_s, QString(64, u'0')}} << none << kOwnerKey << true
            << u"CONTRACT_VALIDATE_ERROR"_s << u"Contract validate error : "_s;
        // The first word is an ordinary address word of 24 zeros and 40 digits. The second is the
        // largest 256-bit number, which does not fit the signed 64-bit balances.
        QTest::newRow("amount above 63 bits")
            << QJsonObject{{u"parameter"_s, QString(24, u'0') + QString(40, u'1') + QString(64, u'f')}}
            << none << kOwnerKey << true << u"CONTRACT_VALIDATE_ERROR"_s << u"Contract validate error : "_s;
        QTest::newRow("fee_limit above the chain's maximum")
            << QJsonObject{{u"fee_limit"_s, qint64(20'000'000'000)}} << none << kOwnerKey << true
            << u"CONTRACT_VALIDATE_ERROR"_s << u"Contract validate error : feeLimit must be"_s;
        // This change also spoils the signature, yet the answer is TAPOS_ERROR: the reference
        // block is checked before the signature.
        QTest::newRow("reference block unknown")
            << none << QJsonObject{{u"ref_block_hash"_s, u"0000000000000000"_s}} << kOwnerKey << true
            << u"TAPOS_ERROR"_s << u"Tapos check error"_s;
    }
    void broadcastRefusals() {
        QFETCH(QJsonObject, buildChanges);
        QFETCH(QJsonObject, rawChanges);
        QFETCH(QString, key);
        QFETCH(bool, ownerHasAccount);
        QFETCH(QString, code);
        QFETCH(QString, message);
        // A bare chain and not FundedChain, because the TRX that makes the owner an account must
        // be optional. The USDT is given either way and does not create one.
        TronChain chain;
        chain.setUsdtUnits(kOwner, 50'000'000);
        if (ownerHasAccount)
            chain.setTrxSun(kOwner, 100'000'000);
        QJsonObject request = transferRequest(1'000'000);
        for (auto it = buildChanges.begin(); it != buildChanges.end(); ++it)
            request.insert(it.key(), it.value());
        // Building has to succeed in all rows, even for an owner without an account or with a
        // limit that is too high, since built() aborts otherwise. The refusal under test comes
        // from the broadcast.
        QJsonObject transaction = signedWith(built(chain, request), key);
        QJsonObject raw = transaction.value(u"raw_data"_s).toObject();
        for (auto it = rawChanges.begin(); it != rawChanges.end(); ++it)
            raw.insert(it.key(), it.value());
        // The edited member goes back in as a copy, because value() returned one. The txID, the
        // signature and raw_data_hex still describe the data before the edit.
        transaction.insert(u"raw_data"_s, raw);

        const QJsonObject answer = chain.broadcastTransaction(transaction);
        QCOMPARE(answer.value(u"code"_s).toString(), code);
        QVERIFY2(answer.value(u"message"_s).toString().startsWith(message),
                 qPrintable(answer.value(u"message"_s).toString()));
        // A refusal carries code and message and has no result member at all, so clients cannot
        // expect to find false there.
        QVERIFY(!answer.contains(u"result"_s));
        QCOMPARE(chain.pendingCount(), 0);
    }

    void moreThanOneContractIsRefused() {
        FundedChain funded;
        QJsonObject transaction = signedWith(built(funded.chain, transferRequest(1)), kOwnerKey);
        QJsonObject raw = transaction.value(u"raw_data"_s).toObject();
        QJsonArray contracts = raw.value(u"contract"_s).toArray();
        // Repeats the valid contract, so the number of contracts is the fault and not their
        // content. The signature no longer matches either, but the answer names the count, which
        // is therefore checked first.
        contracts.append(contracts.first());
        raw.insert(u"contract"_s, contracts);
        transaction.insert(u"raw_data"_s, raw);
        const QJsonObject answer = funded.chain.broadcastTransaction(transaction);
        QCOMPARE(answer.value(u"code"_s).toString(), u"CONTRACT_VALIDATE_ERROR"_s);
        QVERIFY(answer.value(u"message"_s).toString().contains(u"exactly 1"_s));
    }

    // The raw part is rebuilt from raw_data's members; raw_data_hex plays no part.
    void rawDataHexIsNotTrusted() {
        FundedChain funded;
        QJsonObject transaction = signedWith(built(funded.chain, transferRequest(1)), kOwnerKey);
        // Replaces the hex with a single zero byte. The transfer is still accepted, since ID and
        // signature are checked against the data rebuilt from the JSON members.
        transaction.insert(u"raw_data_hex"_s, u"00"_s);
        QCOMPARE(funded.chain.broadcastTransaction(transaction).value(u"result"_s), QJsonValue(true));
        // Sends 2 units instead of 1, so this is a different transaction from the one already
        // pooled.
        QJsonObject unreadable = signedWith(built(funded.chain, transferRequest(2)), kOwnerKey);
        QJsonObject raw = unreadable.value(u"raw_data"_s).toObject();
        // Not hex, so the raw data cannot be rebuilt at all. The answer then has java-tron's
        // exception form under Error and not a refusal with a code.
        raw.insert(u"ref_block_bytes"_s, u"xyz"_s);
        unreadable.insert(u"raw_data"_s, raw);
        QVERIFY(funded.chain.broadcastTransaction(unreadable)
                    .value(u"Error"_s)
                    .toString()
                    .startsWith(u"class "_s));
    }

    void expiredTransactionsAreRefusedAndDropped() {
        FundedChain funded;
        TronChain& chain = funded.chain;
        const QJsonObject late = signedWith(built(chain, transferRequest(1)), kOwnerKey);
        // One second beyond the lifetime, so the transaction has expired by the time it is sent.
        chain.advanceClock(devnet::tron::transactionLifetimeMs + 1'000);
        QJsonObject answer = chain.broadcastTransaction(late);
        QCOMPARE(answer.value(u"code"_s).toString(), u"TRANSACTION_EXPIRATION_ERROR"_s);
        QCOMPARE(answer.value(u"message"_s).toString(), u"transaction expired"_s);

        // Accepted in time, then left in the pool past its expiration: no block carries it.
        const QJsonObject waiting = signedWith(built(chain, transferRequest(1)), kOwnerKey);
        const QString txId = waiting.value(u"txID"_s).toString();
        QCOMPARE(chain.broadcastTransaction(waiting).value(u"result"_s), QJsonValue(true));
        // Moves the clock by the full lifetime while the transaction sits in the pool. The next
        // block drops it without a receipt, and the lookup by ID forgets it too, so a client sees
        // the same as for an ID that never existed.
        chain.advanceClock(devnet::tron::transactionLifetimeMs);
        chain.produceBlock();
        QCOMPARE(chain.pendingCount(), 0);
        QCOMPARE(chain.getTransactionInfoById(byId(txId)), QJsonObject());
        QCOMPARE(chain.getTransactionById(byId(txId)), QJsonObject());
        QCOMPARE(chain.usdtUnits(kOwner), qint64(50'000'000));
        // No TRX burns either: a dropped transaction was never executed, in contrast to one that
        // fails in a block.
        QCOMPARE(chain.trxSun(kOwner), qint64(100'000'000));
    }

    void duplicatesAreRefused() {
        FundedChain funded;
        TronChain& chain = funded.chain;
        const QJsonObject transaction = signedWith(built(chain, transferRequest(1)), kOwnerKey);
        QCOMPARE(chain.broadcastTransaction(transaction).value(u"result"_s), QJsonValue(true));
        // Refused while the first copy is still pooled, and refused again below once a block has
        // carried it, so the chain remembers IDs beyond the pool.
        QCOMPARE(chain.broadcastTransaction(transaction).value(u"code"_s).toString(),
                 u"DUP_TRANSACTION_ERROR"_s);
        chain.produceBlock();
        QCOMPARE(chain.broadcastTransaction(transaction).value(u"code"_s).toString(),
                 u"DUP_TRANSACTION_ERROR"_s);
        // 50'000'000 less 1: the transfer ran once in spite of three broadcasts.
        QCOMPARE(chain.usdtUnits(kOwner), qint64(49'999'999));
    }

    // Every "message" is text for a client that asked with "visible": true and hex for one that did not.
    void messagesFollowVisible_data() {
        QTest::addColumn<bool>("visible");
        QTest::newRow("visible") << true;
        QTest::newRow("hidden") << false;
    }
    void messagesFollowVisible() {
        QFETCH(bool, visible);
        FundedChain funded;
        // Brings both forms to plain text, so that the checks below are the same for both rows. A
        // message in the wrong form would come out garbled and fail.
        const auto read = [visible](const QJsonValue& message) {
            return visible ? message.toString() : text(message);
        };
        const QJsonObject transaction = built(funded.chain, transferRequest(1, visible));
        const QJsonObject refused = funded.chain.broadcastTransaction(signedWith(transaction, kOtherKey));
        QVERIFY2(read(refused.value(u"message"_s)).startsWith(u"validate signature error"_s),
                 qPrintable(refused.value(u"message"_s).toString()));

        QJsonObject request = transferRequest(1, visible);
        // A well-formed address with no contract behind it, so the refusal comes from the lookup
        // and not from decoding the address.
        request.insert(u"contract_address"_s, visible ? kRecipient : hexAddress(kRecipient));
        const QJsonObject result = funded.chain.triggerSmartContract(request).value(u"result"_s).toObject();
        QCOMPARE(result.value(u"code"_s).toString(), u"CONTRACT_VALIDATE_ERROR"_s);
        QCOMPARE(read(result.value(u"message"_s)), u"No contract or not a smart contract"_s);

        // 90'000'000 units exceed the owner's 50'000'000, which makes the estimate revert and
        // brings its message into the answer.
        QJsonObject estimate = transferRequest(90'000'000, visible);
        QCOMPARE(read(funded.chain.triggerConstantContract(estimate).value(u"result"_s)[u"message"_s]),
                 u"REVERT opcode executed"_s);
    }

    void refusesBadBuilds_data() {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("message");
        // kOwner with its last character changed from k to m. The Base58Check checksum no longer
        // fits, so the address is refused before any account is looked up.
        QTest::newRow("owner mistyped")
            << u"owner_address"_s << QJsonValue(u"TXLmZpMb8Nb3HpQ21tDDTPKUmj2BP71QQm"_s)
            << u"Invalid ownerAddress"_s;
        QTest::newRow("other contract")
            << u"contract_address"_s << QJsonValue(kRecipient) << u"No contract or not a smart contract"_s;
        QTest::newRow("parameter not hex") << u"parameter"_s << QJsonValue(u"zz"_s) << u"Invalid parameter"_s;
    }
    void refusesBadBuilds() {
        QFETCH(QString, member);
        QFETCH(QJsonValue, value);
        QFETCH(QString, message);
        FundedChain funded;
        QJsonObject request = transferRequest(1);
        // Replaces one member of a request that is otherwise good. The request keeps visible set,
        // so the message can be compared as text.
        request.insert(member, value);
        const QJsonObject result = funded.chain.triggerSmartContract(request).value(u"result"_s).toObject();
        QCOMPARE(result.value(u"code"_s).toString(), u"CONTRACT_VALIDATE_ERROR"_s);
        QCOMPARE(result.value(u"message"_s).toString(), message);
    }

    // triggerconstantcontract estimates a transfer by the same energy model, executing nothing.
    void estimatesTransfers_data() {
        QTest::addColumn<qint64>("recipientUnits");
        QTest::addColumn<qint64>("units");
        QTest::addColumn<qint64>("energy");
        QTest::addColumn<bool>("reverts");
        QTest::newRow("to a holder") << qint64(5) << qint64(1'000'000) << devnet::tron::usdtTransferEnergy
                                     << false;
        QTest::newRow("to a new holder")
            << qint64(0) << qint64(1'000'000) << devnet::tron::usdtTransferToNewHolderEnergy << false;
        // One unit above the 50'000'000 that FundedChain gives the owner by default.
        QTest::newRow("above the balance")
            << qint64(5) << qint64(50'000'001) << devnet::tron::usdtTransferRevertEnergy << true;
    }
    void estimatesTransfers() {
        QFETCH(qint64, recipientUnits);
        QFETCH(qint64, units);
        QFETCH(qint64, energy);
        QFETCH(bool, reverts);
        FundedChain funded;
        // Without this the recipient holds no USDT, and the transfer is estimated at the higher
        // energy for a new holder.
        if (recipientUnits > 0)
            funded.chain.setUsdtUnits(kRecipient, recipientUnits);
        const QJsonObject answer = funded.chain.triggerConstantContract(transferRequest(units));
        QCOMPARE(answer.value(u"energy_used"_s).toInteger(), energy);
        // True in the reverting row as well: it says that the call was carried out. Whether the
        // transfer would succeed is told by ret, read just below, so a client has to look at both.
        QCOMPARE(answer.value(u"result"_s)[u"result"_s], QJsonValue(true));
        const QJsonValue ret = answer.value(u"transaction"_s)[u"ret"_s][0][u"ret"_s];
        QCOMPARE(ret.toString(), reverts ? u"FAILED"_s : QString());
        // A successful transfer returns true as one 32-byte word. In the reverting row the entry
        // reads as an empty string.
        QCOMPARE(answer.value(u"constant_result"_s)[0].toString(),
                 reverts ? QString() : QString(63, u'0') + u'1');
        QCOMPARE(funded.chain.usdtUnits(kOwner), qint64(50'000'000));
        QCOMPARE(funded.chain.trxSun(kOwner), qint64(100'000'000));
        QCOMPARE(funded.chain.pendingCount(), 0);
    }

    void chainParametersTellTheEnergyFee() {
        DevnetFixture fx;
        fx.net().tron()->chain().setEnergyFeeSun(420);
        const HttpAnswer answer = post(fx.net().tronUrl(), u"/wallet/getchainparameters"_s, {});
        QCOMPARE(answer.status, 200);
        // Starts at 0 so that an answer without the getEnergyFee entry fails the comparison. The
        // parameters are a list of key and value pairs, and the entry is found by key, not by
        // position.
        qint64 energyFee = 0;
        for (const QJsonValue parameter : answer.json.value(u"chainParameter"_s).toArray()) {
            if (parameter[u"key"_s] == u"getEnergyFee"_s)
                energyFee = parameter[u"value"_s].toInteger();
        }
        QCOMPARE(energyFee, qint64(420));
    }

    // A node in trouble answers java-tron's {"Error"} or a public endpoint's rate limit, and does nothing.
    void errorAndRateLimitFaults_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("java-tron exception")
            << Fault::tronError(u"Invalid request"_s) << 200
            << u"class java.lang.IllegalArgumentException : Invalid request"_s;
        // The text form names the kind of fault, its argument after the colon and, after the @,
        // the path that this test posts to. parse() returns an optional, which is dereferenced
        // here on the understanding that the spelling is valid.
        QTest::newRow("parsed spelling") << *Fault::parse(u"error:boom@/wallet/broadcasttransaction"_s) << 200
                                         << u"class java.lang.IllegalArgumentException : boom"_s;
        for (const int status : {403, 429, 503})
            QTest::newRow(qPrintable(u"rate limited %1"_s.arg(status)))
                << *Fault::parse(u"rate-limit:%1"_s.arg(status)) << status << u"request rate exceeded"_s;
    }
    void errorAndRateLimitFaults() {
        QFETCH(Fault, fault);
        QFETCH(int, status);
        QFETCH(QString, error);
        DevnetFixture fx;
        TronChain& chain = fx.net().tron()->chain();
        chain.setTrxSun(kOwner, 100'000'000);
        chain.setUsdtUnits(kOwner, 50'000'000);
        // Built directly on the chain object and before the fault is set, so the fault meets the
        // broadcast and not the preparation.
        const QJsonObject transaction = signedWith(built(chain, transferRequest(1)), kOwnerKey);
        fx.net().tron()->setFault(fault);
        const HttpAnswer answer = post(fx.net().tronUrl(), u"/wallet/broadcasttransaction"_s, transaction);
        QCOMPARE(answer.status, status);
        QVERIFY2(answer.json.value(u"Error"_s).toString().startsWith(error),
                 qPrintable(answer.json.value(u"Error"_s).toString()));
        // The faulty answer came in place of the chain's work. In lostAnswerStillBroadcasts the
        // count is 1 at this point, which is the difference between the two kinds of fault.
        QCOMPARE(chain.pendingCount(), 0);
    }

    // The node takes the transaction, then its answer is lost on the way: the client sees a gateway's
    // error or a closed connection, and the transaction is in the pool all the same.
    void lostAnswerStillBroadcasts_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("status");
        QTest::newRow("bad gateway") << Fault::lost(502) << 502;
        QTest::newRow("gateway time-out") << *Fault::parse(u"lost:504"_s) << 504;
        QTest::newRow("connection closed") << Fault::lost() << 0;
    }
    void lostAnswerStillBroadcasts() {
        QFETCH(Fault, fault);
        QFETCH(int, status);
        DevnetFixture fx;
        // The test makes its block itself with produceBlock(). A block arriving in between would
        // empty the pool before the count is read.
        fx.net().tron()->setBlockIntervalMs(0);
        TronChain& chain = fx.net().tron()->chain();
        chain.setTrxSun(kOwner, 100'000'000);
        chain.setUsdtUnits(kOwner, 50'000'000);
        const QJsonObject transaction = signedWith(built(chain, transferRequest(3)), kOwnerKey);
        const QString txId = transaction.value(u"txID"_s).toString();
        fx.net().tron()->setFault(fault);
        const HttpAnswer answer = post(fx.net().tronUrl(), u"/wallet/broadcasttransaction"_s, transaction);
        QCOMPARE(answer.status, status);
        // The client has no way to tell from this answer whether the transaction was taken; it
        // learns that from the lookup below.
        QVERIFY(!answer.json.contains(u"result"_s));
        QCOMPARE(chain.pendingCount(), 1);
        // Cleared so that the lookup and the second broadcast get real answers.
        fx.net().tron()->setFault(Fault::none());
        const HttpAnswer found = post(fx.net().tronUrl(), u"/wallet/gettransactionbyid"_s, byId(txId));
        QCOMPARE(found.json.value(u"txID"_s).toString(), txId);
        // Sending the very same signed transaction again is harmless: it is refused as a
        // duplicate, and the recipient ends up with 3 units and not 6.
        const HttpAnswer again = post(fx.net().tronUrl(), u"/wallet/broadcasttransaction"_s, transaction);
        QCOMPARE(again.json.value(u"code"_s).toString(), u"DUP_TRANSACTION_ERROR"_s);
        chain.produceBlock();
        QCOMPARE(chain.usdtUnits(kRecipient), qint64(3));
    }

    void faucetGivesOnlyNewAddresses() {
        TronChain chain;
        // Set before the faucet is opened, so this address already has a balance when it is first
        // asked about.
        chain.setUsdtUnits(kRecipient, 7);
        chain.setFaucet(100, 200);
        chain.getAccount(QJsonObject{{u"address"_s, kOwner}, {u"visible"_s, true}});
        // Asking is what triggers the gift. The second request for the same address must add
        // nothing, so the balances stay at 100 and 200 and do not double.
        chain.getAccount(QJsonObject{{u"address"_s, kOwner}, {u"visible"_s, true}});
        chain.getAccount(QJsonObject{{u"address"_s, kRecipient}, {u"visible"_s, true}});
        QCOMPARE(chain.trxSun(kOwner), qint64(100));
        QCOMPARE(chain.usdtUnits(kOwner), qint64(200));
        QCOMPARE(chain.usdtUnits(kRecipient), qint64(7));
        // USDT alone makes no account: only TRX does.
        QCOMPARE(chain.getAccount(QJsonObject{{u"address"_s, kRecipient}, {u"visible"_s, true}}),
                 QJsonObject());
    }

    void stateSurvivesSaveAndLoad() {
        QTemporaryDir dir;
        TronChain chain;
        // One currency for each address, so both kinds of balance have to survive, each under its
        // own holder.
        chain.setTrxSun(kOwner, 11);
        chain.setUsdtUnits(kRecipient, 22);
        QString error;
        QVERIFY2(chain.save(dir.filePath(u"tron.json"_s), &error), qPrintable(error));
        // A second, empty chain, so the values compared below can come from the file alone.
        TronChain loaded;
        QVERIFY2(loaded.load(dir.filePath(u"tron.json"_s), &error), qPrintable(error));
        QCOMPARE(loaded.trxSun(kOwner), qint64(11));
        QCOMPARE(loaded.usdtUnits(kRecipient), qint64(22));
    }

    // The services on the devnet: a new TRON wallet is funded by the faucet, and selling VRNT pays USDT
    // to it.
    void endToEnd() {
        // Declared first and therefore destroyed last, so the directory with the key file exists
        // for as long as the settings and the devnet below.
        QTemporaryDir keyDir;
        SealedStorage::useKeyFileOnly(keyDir.path());
        ScopedSettings settings;
        DevnetFixture fx;
        fx.net().tron()->chain().setFaucet(devnet::TronSimulator::demoFaucetTrxSun,
                                           devnet::TronSimulator::demoFaucetUsdtUnits);
        // Comes after the fixture because it takes the fixture's configuration, and is destroyed
        // before it for the same reason.
        ScopedConfig scoped(fx.config());

        const TronWalletRecord record = TronWalletService::createWallet();
        QCoro::waitFor(TronWalletService::saveWallet(record.mnemonic, record.address, record.privateKey));
        // Read back through the service and not taken from the record, so the saved wallet is what
        // the rest of the test uses. A failed read gives an empty address.
        const QString address = QCoro::waitFor(TronWalletService::getAddress()).value_or(QString());
        // The first request for this new address also makes the faucet pay. The services report
        // whole TRX and USDT, whereas the chain counts in millionths.
        QCOMPARE(QCoro::waitFor(TronApiService::getTrxBalance(address)).value, std::optional(100.0));
        QCOMPARE(QCoro::waitFor(TronApiService::getUsdtBalance(address)).value, std::optional(1000.0));

        // Selling 150 VRNT pays 15 USDT to the TRON wallet through the simulator.
        const QString vrnt = DevnetFixture::address(7);
        fx.ledger().mint(vrnt, 500.0);
        // The 500 minted above cover the 150 sold. At 0.1 USDT each that pays 15, which takes the
        // balance from 1000 to 1015.
        const RedeemAnswer redeemed = QCoro::waitFor(ApiService::redeemVrnt(vrnt, address, 150.0));
        QVERIFY2(redeemed.success, qPrintable(redeemed.error));
        QCOMPARE(QCoro::waitFor(TronApiService::getUsdtBalance(address)).value, std::optional(1015.0));
        // The payout is the most recent transfer on the chain. Matching its ID with the one in the
        // answer shows that the service reports the real transaction.
        const devnet::TronTransfer payout = fx.net().tron()->chain().transfers().last();
        QCOMPARE(payout.to, address);
        QCOMPARE(payout.txId, redeemed.txId);

        SealedStorage::useKeyFileOnly({});
    }
};

// No display is needed, but the HTTP tests need the event loop that the QCoreApplication created
// here makes possible.
QTEST_GUILESS_MAIN(TestTronSimulator)
#include "tst_tron_simulator.moc"
