// TronTransferService against the TRON API simulator: the amount and call parameter, the two
// requests, every failure text, the check of the built transaction before anything is signed, the
// lost broadcast answer, and the outcome read from the chain's receipt.
#include "app/crypto/hex.h"
#include "app/crypto/secp256k1_signer.h"
#include "app/services/http_client.h"
#include "app/services/tron_protocol.pb.h"
#include "app/services/tron_transfer_service.h"
#include "app/services/tron_wallet_service.h"
#include "tests/common/devnet_fixture.h"
#include "tests/common/test_env.h"

#include <QCoro/QCoroTask>
#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using devnet::Fault;

// Drives the transfer service from request to receipt against a local simulated TRON node, which
// each test row gets fresh. A test funds the sender, plants a fault if it needs one, calls
// sendUsdt, and then compares the returned state, text and ID with what the simulator recorded in
// its request list and its chain. Blocks come only when a test makes them, so awaitOutcome finds a
// receipt only if produceBlock ran before it. Tests of altered transactions take a real answer of
// the simulated node apart through Built, change one part and serve it back as the trigger answer.
// Faults travel through QtTest data tables, which is why the type is declared to the metatype
// system here.
Q_DECLARE_METATYPE(devnet::Fault)

namespace {

const QString kPhrase =
    u"abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about"_s;
// This address and the key below belong together: sendUsdt() recovers the public key from the
// broadcast signature and expects this address back, so neither can be changed alone.
const QString kSender = u"TXLmZpMb8Nb3HpQ21tDDTPKUmj2BP71QQk"_s;
const QString kSenderKey = u"5eb00bbddcf069084889a8ab9155568165f5c453ccb85e70811aaed6f6da5fc1"_s;
const QString kRecipient = u"TC7TqQdtxUHRQP6g8KAJszUkff8Sba6Ldq"_s;
// The recipient as a 32-byte call argument: 24 zero digits of padding, then the 40 hex digits of
// the 20-byte address without its leading 0x41. It has to change together with kRecipient.
const QString kRecipientParameter = u"000000000000000000000000177ff63448d85429a5411eb1880bd208d1bd24e2"_s;
const QString kTrigger = u"/wallet/triggersmartcontract"_s;
const QString kBroadcast = u"/wallet/broadcasttransaction"_s;

// A status 200 with a JSON body, tied to one path, so that the other request of a transfer still
// gets the simulator's normal answer.
Fault jsonAnswer(const QByteArray& body, const QString& path) {
    Fault fault = Fault::answer(200, body, "application/json");
    fault.path = path;
    return fault;
}

// Takes the fault by value, so a row can narrow a temporary such as Fault::hang() to one request
// in a single expression.
Fault onPath(Fault fault, const QString& path) {
    fault.path = path;
    return fault;
}

// Lower-case hex of the UTF-8 bytes, the form in which a node packs its messages; "OK" becomes
// 4f4b.
QByteArray hexOf(const QString& text) {
    return text.toUtf8().toHex();
}

// A valid address that is neither sender, recipient nor contract. Substituting it alters a part
// while leaving it well formed, so that a rejection comes from the comparison and not from
// decoding.
const QString kOther = u"TJRyWwFs9wTFGZg3JbrVriFbNfCug5tDeC"_s;
const QString kWrongTransaction = u"сервер TRON вернул не ту транзакцию, которую вы подтвердили"_s;

// A transaction the node built, taken apart so that a test can change one part of it and put it
// together again as a consistent whole: bytes, ID and JSON.
struct Built {
    QJsonObject answer;
    // Working copies of the decoded bytes. Changing them, or trigger below, has no effect on the
    // JSON answer until encode() runs.
    protocol::Transaction::raw raw;
    protocol::TriggerSmartContract trigger;

    // Decodes in two stages: raw_data_hex gives the raw message, and the value inside its first
    // contract's parameter gives the call. The answer must therefore hold a transaction with at
    // least one contract.
    explicit Built(const QJsonObject& triggerAnswer)
        : answer(triggerAnswer) {
        const QByteArray bytes =
            QByteArray::fromHex(transaction().value(u"raw_data_hex"_s).toString().toLatin1());
        raw.ParseFromString(bytes.toStdString());
        trigger.ParseFromString(raw.contract(0).parameter().value());
    }
    // Returns a copy, as Qt's JSON types are values. An edit to it is lost unless it is handed
    // back through setTransaction().
    QJsonObject transaction() const { return answer.value(u"transaction"_s).toObject(); }
    void setTransaction(const QJsonObject& transaction) { answer.insert(u"transaction"_s, transaction); }

    // The bytes and the ID from raw and trigger; raw_data is left as it is.
    void encode() {
        // The call goes in first because the outer bytes contain it. The ID is then the SHA-256 of
        // exactly the bytes written to raw_data_hex, so hash and bytes agree after any change.
        // Only contract 0 is rewritten; further contracts keep the value they were given.
        raw.mutable_contract(0)->mutable_parameter()->set_value(trigger.SerializeAsString());
        const std::string bytes = raw.SerializeAsString();
        QJsonObject tx = transaction();
        tx.insert(u"raw_data_hex"_s, QString::fromLatin1(QByteArray::fromStdString(bytes).toHex()));
        tx.insert(u"txID"_s, QString::fromLatin1(QCryptographicHash::hash(QByteArray::fromStdString(bytes),
                                                                          QCryptographicHash::Sha256)
                                                     .toHex()));
        setTransaction(tx);
    }
    // Changes the JSON view alone, not the bytes. A consistent alteration needs the matching
    // setter on raw or trigger as well, followed by encode(). An existing member of that name is
    // replaced.
    void setRawMember(const QString& name, const QJsonValue& value) {
        QJsonObject tx = transaction();
        QJsonObject rawData = tx.value(u"raw_data"_s).toObject();
        rawData.insert(name, value);
        tx.insert(u"raw_data"_s, rawData);
        setTransaction(tx);
    }
    QJsonObject contractJson() const {
        return transaction()
            .value(u"raw_data"_s)
            .toObject()
            .value(u"contract"_s)
            .toArray()
            .first()
            .toObject();
    }
    void setContracts(const QJsonArray& contracts) { setRawMember(u"contract"_s, contracts); }
    // Each level is a copy, so the edit is written back from the inside out: value, parameter,
    // contract, then the contract list. The list is rebuilt with this one contract, so a second
    // one would be dropped.
    void setValueMember(const QString& name, const QJsonValue& value) {
        QJsonObject contract = contractJson();
        QJsonObject parameter = contract.value(u"parameter"_s).toObject();
        QJsonObject member = parameter.value(u"value"_s).toObject();
        member.insert(name, value);
        parameter.insert(u"value"_s, member);
        contract.insert(u"parameter"_s, parameter);
        setContracts(QJsonArray{contract});
    }
    QByteArray body() const { return QJsonDocument(answer).toJson(QJsonDocument::Compact); }
};

// Builds the 21-byte form that the protobuf address fields hold: the last 40 hex digits of the
// call argument are the 20 address bytes, and 0x41 goes in front. For kRecipient that is 41
// followed by 177ff634 and so on.
QByteArray addressBytes(const QString& address) {
    return QByteArray::fromHex(TronTransferService::addressToHexParam(address).right(40).toLatin1())
        .prepend('\x41');
}

} // namespace

// QtTest runs each private slot as a test, once per row of the matching _data slot, with init()
// before and cleanup() after every row. Request counts and balances therefore start afresh for
// each row.
class TestTronTransfer : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<devnet::TronSimulator> m_sim;
    std::unique_ptr<ScopedConfig> m_config;

    // Both amounts are in millionths: 20'000'000 sun is 20 TRX and 50'000'000 units is 50 USDT. It
    // sets the balances on the chain directly, so no request is recorded.
    void fundSender(qint64 trxSun, qint64 usdtUnits) {
        m_sim->chain().setTrxSun(kSender, trxSun);
        m_sim->chain().setUsdtUnits(kSender, usdtUnits);
    }

private Q_SLOTS:
    void init() {
        m_sim = std::make_unique<devnet::TronSimulator>();
        m_sim->setStrict(true);       // as a real node behind a proxy: a POST must give its length
        m_sim->setBlockIntervalMs(0); // blocks when a test makes them
        // The simulator has to be listening before its base URL goes into the configuration below,
        // since the service takes the API address from there.
        QVERIFY(m_sim->listen());
        Config config = Config::defaults();
        config.tronApi = m_sim->baseUrl();
        m_config = std::make_unique<ScopedConfig>(config);
    }
    void cleanup() {
        // Cleared in the reverse order of init(), so the configuration that points at the
        // simulator goes before the simulator itself.
        m_config.reset();
        m_sim.reset();
    }

    void units_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<qint64>("units");
        // One USDT is 1'000'000 units, so 10.5 becomes 10'500'000. The rows around it fix the
        // rounding to the nearest unit: 0.5 of a unit goes up to 1, 0.4 down to 0, and 1'000'001.5
        // up to 1'000'002.
        QTest::newRow("10.5") << 10.5 << qint64(10'500'000);
        QTest::newRow("half a millionth rounds up") << 0.0000005 << qint64(1);
        QTest::newRow("0.0000004") << 0.0000004 << qint64(0);
        QTest::newRow("1.0000015") << 1.0000015 << qint64(1'000'002);
        // In binary this sum is slightly more than 0.3; rounding to whole units has to remove the
        // excess.
        QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << qint64(300'000);
        QTest::newRow("zero") << 0.0 << qint64(0);
        // 9 * 10^18 units still fit in a qint64, whose limit is about 9.22 * 10^18. It checks that
        // large amounts below the limit are not refused.
        QTest::newRow("large") << 9'000'000'000'000.0 << qint64(9'000'000'000'000'000'000);
    }
    void units() {
        QFETCH(double, amount);
        QFETCH(qint64, units);
        QCOMPARE(TronTransferService::toUnits(amount), units);
        const QString parameter = TronTransferService::callParameter(kRecipient, amount);
        // The parameter is two 32-byte words in hex, 64 digits each: the address, then the amount
        // padded with zeros on the left. For 10.5 the second word ends in a037a0, which is
        // 10'500'000.
        QCOMPARE(parameter.size(), 128);
        QCOMPARE(parameter.left(64), kRecipientParameter);
        QCOMPARE(parameter.mid(64), QString::number(units, 16).rightJustified(64, u'0'));
    }

    void unitsOutOfRange_data() {
        QTest::addColumn<double>("amount");
        QTest::newRow("negative") << -1.0;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity();
        // Every ordered comparison with NaN is false, so a range check written as "too small or
        // too large" would let it through. This row keeps that case covered.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN();
        // 2^63 is one more than the largest qint64, so this is the first whole unit count that
        // must be refused instead of overflowing in the conversion.
        QTest::newRow("2^63 millionths") << 9223372036854.775808;
    }
    void unitsOutOfRange() {
        QFETCH(double, amount);
        QVERIFY_THROWS_EXCEPTION(std::range_error, TronTransferService::toUnits(amount));
    }

    void decodeHexMessage_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("decoded");
        QTest::newRow("utf-8 text") << QString::fromLatin1(hexOf(u"Недостаточно средств"_s))
                                    << u"Недостаточно средств"_s;
        QTest::newRow("upper-case digits") << u"4F4B"_s << u"OK"_s;
        // The byte ff can't occur in UTF-8. It becomes one replacement character, and the valid
        // letters on both sides of it survive.
        QTest::newRow("malformed utf-8") << u"41ff42"_s << u"A\uFFFDB"_s;
        // Text that can't be whole bytes of hex comes back unchanged, not cut or partly decoded.
        // The next row does the same for a digit outside the hex range.
        QTest::newRow("odd length") << u"414"_s << u"414"_s;
        QTest::newRow("outside 0-9a-f") << u"41g2"_s << u"41g2"_s;
        // This text has 16 characters, an even number, so only its characters, not its length,
        // show that it isn't hex.
        QTest::newRow("plain text") << u"Dup transaction."_s << u"Dup transaction."_s;
        QTest::newRow("empty") << QString() << QString();
    }
    void decodeHexMessage() {
        QFETCH(QString, text);
        QFETCH(QString, decoded);
        QCOMPARE(TronTransferService::decodeHexMessage(text), decoded);
    }

    void sendUsdt() {
        // 20 TRX covers the energy for a first transfer to this recipient and 50 USDT covers the
        // amount, so the later block can execute the transfer.
        fundSender(20'000'000, 50'000'000);
        const TronTransferResult result =
            QCoro::waitFor(TronTransferService::sendUsdt(kSender, kSenderKey, kRecipient, 10.5));
        // Taken into the pool is not done: nothing has moved yet.
        QVERIFY2(result.state == TronTransferState::Sent, qPrintable(result.error));
        QVERIFY(!result.success);
        QCOMPARE(result.error, QString());
        QCOMPARE(result.txid.size(), 64);
        QCOMPARE(m_sim->chain().usdtUnits(kSender), qint64(50'000'000));
        QCOMPARE(m_sim->chain().transfers().size(), 0);

        // Exactly two requests: one to have the transaction built and one to broadcast it. The
        // indexes below rely on that order.
        QCOMPARE(m_sim->requests().size(), 2);
        const devnet::TronRequest trigger = m_sim->requests().at(0);
        QCOMPARE(trigger.path, kTrigger);
        QCOMPARE(trigger.contentType, QByteArray("application/json"));
        // The body is compared as bytes, so member order and spacing count too. The fee limit of
        // 100000000 sun is 100 TRX, and call_value is 0 because the transfer sends no TRX to the
        // contract.
        const QString expected =
            u"{\"owner_address\":\"%1\",\"contract_address\":\"TR7NHqjeKQxGTCi8q8ZY4pL8otSzgjLj6t\","
            u"\"function_selector\":\"transfer(address,uint256)\",\"parameter\":\"%2\","
            u"\"fee_limit\":100000000,\"call_value\":0,\"visible\":true}"_s.arg(
                kSender, kRecipientParameter + QString::number(10'500'000, 16).rightJustified(64, u'0'));
        QCOMPARE(trigger.body, expected.toUtf8());

        // The transaction goes back as built, plus one signature over its ID by the sender's key.
        const devnet::TronRequest broadcast = m_sim->requests().at(1);
        QCOMPARE(broadcast.path, kBroadcast);
        QCOMPARE(broadcast.contentType, QByteArray("application/json"));
        const QJsonObject sent = QJsonDocument::fromJson(broadcast.body).object();
        QCOMPARE(sent.value(u"txID"_s).toString(), result.txid);
        QVERIFY(sent.value(u"raw_data"_s).isObject());
        QVERIFY(sent.value(u"raw_data_hex"_s).isString());
        QCOMPARE(sent.value(u"visible"_s), QJsonValue(true));
        const QJsonArray signatures = sent.value(u"signature"_s).toArray();
        QCOMPARE(signatures.size(), 1);
        const QString signature = signatures.first().toString();
        // Signing the same ID again has to give the same text, so this comparison holds only while
        // the signature is deterministic, with no random nonce.
        QCOMPARE(signature, TronTransferService::signTransaction(result.txid, kSenderKey));
        // An independent check beside the comparison above: the public key is recovered from the
        // ID and the signature alone, and its address must be the sender's. A signature by another
        // key, or over another hash, gives a different address.
        const std::optional<QByteArray> signer = crypto::secp256k1::recoverPublicKey(
            crypto::hexToBytes(result.txid), crypto::hexToBytes(signature));
        QVERIFY(signer);
        QCOMPARE(TronWalletService::addressFromPublicKey(*signer), kSender);

        // Its block executes it; the receipt says so.
        m_sim->chain().produceBlock();
        // The second argument tells awaitOutcome whether the broadcast answer was lost. It is
        // false here because the node accepted the transaction; lostAnswerFoundOrNot() passes
        // true.
        const TronTransferResult outcome =
            QCoro::waitFor(TronTransferService::awaitOutcome(result.txid, false));
        QVERIFY2(outcome.state == TronTransferState::Confirmed, qPrintable(outcome.error));
        QVERIFY(outcome.success);
        QCOMPARE(outcome.txid, result.txid);
        // 50 USDT less 10.5 leaves 39.5. The fee is taken from the TRX balance, not from the USDT.
        QCOMPARE(m_sim->chain().usdtUnits(kSender), qint64(39'500'000));
        QCOMPARE(m_sim->chain().usdtUnits(kRecipient), qint64(10'500'000));
        // The recipient held no USDT before, so the higher energy cost of a transfer to a new
        // holder applies. Energy times the price in sun gives the TRX burnt.
        QCOMPARE(m_sim->chain().trxSun(kSender), 20'000'000 - devnet::tron::usdtTransferToNewHolderEnergy *
                                                                  devnet::tron::defaultEnergyFeeSun);
        QCOMPARE(m_sim->chain().transfers().size(), 1);
        QCOMPARE(m_sim->chain().transfers().first().txId, result.txid);
    }

    // What the chain did with a transfer it accepted: executed, or failed in its block with the TRX
    // it burnt and the USDT unmoved.
    void outcomeFromTheChain_data() {
        QTest::addColumn<qint64>("senderTrx");
        QTest::addColumn<double>("amount");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("error");
        QTest::addColumn<qint64>("burntSun");
        const qint64 fee = devnet::tron::defaultEnergyFeeSun;
        QTest::newRow("executed") << qint64(20'000'000) << 10.0 << true << QString()
                                  << devnet::tron::usdtTransferToNewHolderEnergy * fee;
        // One TRX is less than the energy costs, so the whole balance burns: 1'000'000 sun, shown
        // as 1.0 TRX, which leaves the sender with 0.
        QTest::newRow("too little TRX for the energy")
            << qint64(1'000'000) << 10.0 << false
            << u"не хватило TRX на комиссию сети (энергию). Перевод не выполнен, сожжено 1.0 TRX"_s
            << qint64(1'000'000);
        // 60 USDT against a balance of 50 makes the contract revert. The burnt amount in the
        // expected text is computed from the same constants as the expected balance, so the two
        // follow any change in the energy price.
        QTest::newRow("more than the USDT balance")
            << qint64(20'000'000) << 60.0 << false
            << u"контракт USDT отклонил перевод (например, недостаточно USDT). Перевод не выполнен, сожжено "_s +
                   QString::number(devnet::tron::usdtTransferRevertEnergy * fee / 1e6) + u" TRX"_s
            << devnet::tron::usdtTransferRevertEnergy * fee;
    }
    void outcomeFromTheChain() {
        QFETCH(qint64, senderTrx);
        QFETCH(double, amount);
        QFETCH(bool, confirmed);
        QFETCH(QString, error);
        QFETCH(qint64, burntSun);
        fundSender(senderTrx, 50'000'000);
        const TronTransferResult sent =
            QCoro::waitFor(TronTransferService::sendUsdt(kSender, kSenderKey, kRecipient, amount));
        // Even the transfers that will fail are accepted at this stage. The failure can be seen
        // only in the receipt, after the block below has been made.
        QVERIFY2(sent.state == TronTransferState::Sent, qPrintable(sent.error));
        m_sim->chain().produceBlock();

        const TronTransferResult outcome =
            QCoro::waitFor(TronTransferService::awaitOutcome(sent.txid, false));
        QCOMPARE(outcome.success, confirmed);
        QVERIFY(outcome.state == (confirmed ? TronTransferState::Confirmed : TronTransferState::Failed));
        QCOMPARE(outcome.error, error);
        QCOMPARE(m_sim->chain().trxSun(kSender), senderTrx - burntSun);
        // A failed transfer costs TRX but must leave the USDT untouched at 50'000'000 units; the
        // executed one takes 10'000'000 and leaves 40'000'000.
        QCOMPARE(m_sim->chain().usdtUnits(kSender),
                 confirmed ? 50'000'000 - qint64(amount * 1e6) : 50'000'000);
    }

    // No block within the wait: neither success nor failure, and the ID to look for.
    void noReceiptInTime() {
        fundSender(20'000'000, 50'000'000);
        m_sim->setBlockIntervalMs(0);
        // Polls every 20 ms and gives up after 200 ms, in place of the service's normal timing.
        // The setting is static, so it outlives this test unless it is put back.
        TronTransferService::setReceiptTiming(20, 200);
        const TronTransferResult sent =
            QCoro::waitFor(TronTransferService::sendUsdt(kSender, kSenderKey, kRecipient, 1.0));
        const TronTransferResult outcome =
            QCoro::waitFor(TronTransferService::awaitOutcome(sent.txid, false));
        // Restored before the checks, because a failing QVERIFY or QCOMPARE returns from the
        // function at once and would leave the short timing in force for later tests.
        TronTransferService::setReceiptTiming(TronTransferService::receiptPollMs,
                                              TronTransferService::receiptWaitMs);
        QVERIFY(outcome.state == TronTransferState::Unconfirmed);
        QVERIFY(!outcome.success);
        QCOMPARE(outcome.error, u"Транзакция отправлена, но ещё не подтверждена. TxID: "_s + sent.txid +
                                    u" Проверьте баланс позже."_s);
        // At least two questions show that the service kept polling and did not give up after the
        // first answer without a receipt. The exact number depends on timing, so it isn't fixed.
        QVERIFY(m_sim->requestCount(u"/wallet/gettransactioninfobyid"_s) >= 2);
    }

    // A lost broadcast answer: the chain is asked for the ID. The node that carried it out executes it
    // in its block; one that never got it knows nothing, and the wallet says it may not have gone.
    void lostAnswerFoundOrNot_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("reached");
        // Fault::lost lets the simulator carry out the request and withholds only the answer,
        // while Fault::drop closes the connection without acting on it. The wallet sees a lost
        // answer either way; only the chain can tell them apart.
        QTest::newRow("carried out, gateway 504") << onPath(Fault::lost(504), kBroadcast) << true;
        QTest::newRow("carried out, connection closed") << onPath(Fault::lost(), kBroadcast) << true;
        QTest::newRow("never reached the node") << onPath(Fault::drop(), kBroadcast) << false;
    }
    void lostAnswerFoundOrNot() {
        QFETCH(Fault, fault);
        QFETCH(bool, reached);
        fundSender(20'000'000, 50'000'000);
        m_sim->setFault(fault);
        m_sim->setBlockIntervalMs(0);
        const TronTransferResult sent =
            QCoro::waitFor(TronTransferService::sendUsdt(kSender, kSenderKey, kRecipient, 1.0));
        // All three rows must look alike at this point: the service reports that it doesn't know,
        // and keeps the ID with which to ask.
        QVERIFY(sent.state == TronTransferState::AnswerLost);
        m_sim->setFault(Fault::none());
        // The block comes before the question, so a transaction that did reach the node has its
        // receipt ready, and a missing one is really absent and not just waiting.
        m_sim->chain().produceBlock();
        TronTransferService::setReceiptTiming(20, 100);
        // With true, finding nothing within the wait gives MaybeNotSent. With false, as in
        // noReceiptInTime(), the same silence gives Unconfirmed, since there the node had
        // confirmed that it took the transaction.
        const TronTransferResult outcome = QCoro::waitFor(TronTransferService::awaitOutcome(sent.txid, true));
        // Put back ahead of the checks below, as any of them can leave the function early.
        TronTransferService::setReceiptTiming(TronTransferService::receiptPollMs,
                                              TronTransferService::receiptWaitMs);
        if (reached) {
            QVERIFY2(outcome.state == TronTransferState::Confirmed, qPrintable(outcome.error));
            QCOMPARE(m_sim->chain().usdtUnits(kRecipient), qint64(1'000'000));
        } else {
            QVERIFY(outcome.state == TronTransferState::MaybeNotSent);
            QVERIFY(outcome.error.contains(sent.txid));
            QVERIFY(outcome.error.contains(u"возможно, она не отправлена"_s));
            QCOMPARE(m_sim->chain().usdtUnits(kRecipient), qint64(0));
        }
        // Never a second transaction of its own accord.
        QCOMPARE(m_sim->requestCount(kTrigger), 1);
        QCOMPARE(m_sim->requestCount(kBroadcast), 1);
    }

    void feeEstimate_data() {
        QTest::addColumn<bool>("recipientHolds");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<qint64>("energy"); // 0: no estimate
        QTest::newRow("to a new holder")
            << false << Fault::none() << devnet::tron::usdtTransferToNewHolderEnergy;
        QTest::newRow("to a holder") << true << Fault::none() << devnet::tron::usdtTransferEnergy;
        // The estimate needs both the energy price and the energy used. This row takes away the
        // first and the next row the second; each must give an error, not a figure made from half
        // the data.
        QTest::newRow("chain parameters refused")
            << false << onPath(Fault::rateLimited(429), u"/wallet/getchainparameters"_s) << qint64(0);
        QTest::newRow("constant call fails")
            << false << onPath(Fault::tronError(u"boom"_s), u"/wallet/triggerconstantcontract"_s)
            << qint64(0);
    }
    void feeEstimate() {
        QFETCH(bool, recipientHolds);
        QFETCH(Fault, fault);
        QFETCH(qint64, energy);
        fundSender(20'000'000, 50'000'000);
        // One unit, a millionth of a USDT, is enough to make the recipient a holder and bring the
        // energy down to the lower cost.
        if (recipientHolds)
            m_sim->chain().setUsdtUnits(kRecipient, 1);
        m_sim->setFault(fault);
        const TronFeeEstimate estimate =
            QCoro::waitFor(TronTransferService::estimateFee(kSender, kRecipient, 10.0));
        // Without an estimate the optional amount stays empty and the error says why, so a caller
        // can't mistake a failed estimate for a fee of zero.
        if (energy == 0) {
            QVERIFY(!estimate.trx);
            QVERIFY(!estimate.error.isEmpty());
            return;
        }
        QVERIFY2(estimate.trx, qPrintable(estimate.error));
        QCOMPARE(estimate.energy, energy);
        // The product is formed in whole sun and divided once by 1e6, so the expected figure
        // carries only a single rounding.
        QCOMPARE(*estimate.trx, double(energy * devnet::tron::defaultEnergyFeeSun) / 1e6);
    }

    void sendUsdtFailures_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("recipient");
        QTest::addColumn<double>("amount");
        QTest::addColumn<qint64>("senderTrx");
        QTest::addColumn<qint64>("senderUsdt");
        QTest::addColumn<QString>("error");
        // False where the error ends in detail that the test doesn't fix, such as the text of a
        // network or JSON parser error. Only the class of error at its start is compared then.
        QTest::addColumn<bool>("exact"); // otherwise the error begins with the text

        const qint64 trx = 20'000'000;
        const qint64 usdt = 50'000'000;
        const QString r = kRecipient;
        const auto row = [](const char* name) -> QTestData& { return QTest::newRow(name); };

        // Building the transaction.
        row("trigger: status 500") << onPath(Fault::answer(500, "oops"), kTrigger) << r << 1.0 << trx << usdt
                                   << u"Не удалось создать транзакцию"_s << true;
        // The -1 balances mean that the sender is never funded. No fault is planted, so the
        // refusal is the simulator's own, for an account that doesn't exist.
        row("trigger: refused, plain-text message")
            << Fault::none() << r << 1.0 << qint64(-1) << qint64(-1)
            << u"Contract validate error : Validate TriggerSmartContract error, no OwnerAccount."_s << true;
        row("trigger: refused, utf-8 hex message")
            << jsonAnswer("{\"result\":{\"code\":\"OTHER_ERROR\",\"message\":\"" +
                              hexOf(u"Ошибка контракта"_s) + "\"}}",
                          kTrigger)
            << r << 1.0 << trx << usdt << u"Ошибка контракта"_s << true;
        row("trigger: refused without message") << jsonAnswer(R"({"result":{"result":false}})", kTrigger) << r
                                                << 1.0 << trx << usdt << u"Неизвестная ошибка"_s << true;
        // A transaction is present but no result, and the error is still about the result: it is
        // judged before the transaction is looked at.
        row("trigger: no result") << jsonAnswer(R"({"transaction":{}})", kTrigger) << r << 1.0 << trx << usdt
                                  << u"Неизвестная ошибка"_s << true;
        row("trigger: result null") << jsonAnswer(R"({"result":null})", kTrigger) << r << 1.0 << trx << usdt
                                    << u"Неизвестная ошибка"_s << true;
        row("trigger: no transaction") << jsonAnswer(R"({"result":{"result":true}})", kTrigger) << r << 1.0
                                       << trx << usdt << u"Транзакция не сформирована"_s << true;
        row("trigger: transaction null")
            << jsonAnswer(R"({"result":{"result":true},"transaction":null})", kTrigger) << r << 1.0 << trx
            << usdt << u"Транзакция не сформирована"_s << true;

        // Broadcasting it.
        row("broadcast: status 400") << onPath(Fault::answer(400, "bad request"), kBroadcast) << r << 1.0
                                     << trx << usdt << u"Не удалось отправить транзакцию"_s << true;
        row("broadcast: refused, plain-text message")
            << jsonAnswer(R"({"code":"BANDWITH_ERROR","message":"Account resource insufficient error."})",
                          kBroadcast)
            << r << 1.0 << trx << usdt << u"Account resource insufficient error."_s << true;
        row("broadcast: no result, no message") << jsonAnswer("{}", kBroadcast) << r << 1.0 << trx << usdt
                                                << u"Транзакция отклонена сетью"_s << true;
        row("broadcast: result false, message null")
            << jsonAnswer(R"({"result":false,"message":null})", kBroadcast) << r << 1.0 << trx << usdt
            << u"Транзакция отклонена сетью"_s << true;
        // Seven digits can't be whole bytes, so the message is shown as it came. The next row does
        // the same for a character that isn't a hex digit.
        row("broadcast: message of odd length") << jsonAnswer(R"({"message":"4142434"})", kBroadcast) << r
                                                << 1.0 << trx << usdt << u"4142434"_s << true;
        row("broadcast: message not hex") << jsonAnswer(R"({"message":"41x2"})", kBroadcast) << r << 1.0
                                          << trx << usdt << u"41x2"_s << true;
        // The byte c3 opens a two-byte character, but 42 can't continue it. The c3 alone turns
        // into a replacement character and 42 stays a B.
        row("broadcast: malformed utf-8") << jsonAnswer(R"({"message":"41c342"})", kBroadcast) << r << 1.0
                                          << trx << usdt << u"A\uFFFDB"_s << true;

        // Raised errors.
        row("recipient with an l") << Fault::none() << u"TC7TqQdtxUHRQP6g8KAJszUkff8Sba6Ldl"_s << 1.0 << trx
                                   << usdt << u"Ошибка: Exception: Invalid Base58 character"_s << true;
        // The text names the full 20 seconds although the test scales deadlines to a hundredth, so
        // the actual wait is about 200 ms.
        row("trigger: no answer") << onPath(Fault::hang(), kTrigger) << r << 1.0 << trx << usdt
                                  << u"Ошибка: TimeoutException: no answer within 20 seconds"_s << true;
        row("api down") << Fault::down() << r << 1.0 << trx << usdt << u"Ошибка: ClientException: "_s
                        << false;
        row("trigger: connection dropped") << onPath(Fault::drop(), kTrigger) << r << 1.0 << trx << usdt
                                           << u"Ошибка: ClientException: "_s << false;
        row("trigger: not json") << onPath(Fault::garbage(), kTrigger) << r << 1.0 << trx << usdt
                                 << u"Ошибка: FormatException: "_s << false;
        row("broadcast: not json") << onPath(Fault::garbage(), kBroadcast) << r << 1.0 << trx << usdt
                                   << u"Ошибка: FormatException: "_s << false;
        row("trigger: result not an object") << jsonAnswer(R"({"result":true})", kTrigger) << r << 1.0 << trx
                                             << usdt << u"Ошибка: TypeError: "_s << false;
        row("trigger: message not a text")
            << jsonAnswer(R"({"result":{"result":false,"message":5}})", kTrigger) << r << 1.0 << trx << usdt
            << u"Ошибка: TypeError: "_s << false;
        row("broadcast: message not a text") << jsonAnswer(R"({"result":false,"message":[]})", kBroadcast)
                                             << r << 1.0 << trx << usdt << u"Ошибка: TypeError: "_s << false;
        row("trigger: txID missing")
            << jsonAnswer(R"({"result":{"result":true},"transaction":{"raw_data_hex":"00"}})", kTrigger) << r
            << 1.0 << trx << usdt << u"Ошибка: TypeError: "_s << false;
        // The ID has a plausible 64 digits, so the wrong type of raw_data_hex is the one thing
        // left to object to.
        row("trigger: raw_data_hex not a text")
            << jsonAnswer(R"({"result":{"result":true},"transaction":{"txID":")" + QByteArray(64, 'a') +
                              R"(","raw_data_hex":1}})",
                          kTrigger)
            << r << 1.0 << trx << usdt << u"Ошибка: TypeError: "_s << false;
        // Here the ID is a text, so it isn't a type error. It can't be the hash of the bytes, and
        // the row expects the same message as for a swapped transaction.
        row("trigger: malformed txID")
            << jsonAnswer(R"({"result":{"result":true},"transaction":{"txID":"zz","raw_data_hex":"00"}})",
                          kTrigger)
            << r << 1.0 << trx << usdt << kWrongTransaction << true;
        row("negative amount") << Fault::none() << r << -1.0 << trx << usdt << u"Ошибка: RangeError: "_s
                               << false;
    }
    void sendUsdtFailures() {
        QFETCH(Fault, fault);
        QFETCH(QString, recipient);
        QFETCH(double, amount);
        QFETCH(qint64, senderTrx);
        QFETCH(qint64, senderUsdt);
        QFETCH(QString, error);
        QFETCH(bool, exact);
        // Negative balances are a marker and must not reach the chain, or the account would exist
        // and the refusal expected by that row would not come.
        if (senderTrx >= 0)
            fundSender(senderTrx, senderUsdt);
        m_sim->setFault(fault);
        // Shortens the service's deadlines to a hundredth until the end of the function, which
        // keeps the row that hangs from waiting in full.
        ScopedDeadlineScale fast(0.01);

        const TronTransferResult result =
            QCoro::waitFor(TronTransferService::sendUsdt(kSender, kSenderKey, recipient, amount));
        QVERIFY(!result.success);
        // Each of these failures is final, so no ID is given out. Contrast lostBroadcastAnswer(),
        // where the ID is the one thing left to go by.
        QCOMPARE(result.txid, QString());
        if (exact)
            QCOMPARE(result.error, error);
        else
            QVERIFY2(result.error.startsWith(error), qPrintable(result.error));
        // The error is meant for display, so the private key must not appear in it, whichever step
        // raised it.
        QVERIFY(!result.error.contains(kSenderKey));
        QCOMPARE(m_sim->chain().transfers().size(), 0);
        QCOMPARE(m_sim->chain().usdtUnits(kRecipient), qint64(0));
    }

    // A node that answers with another transaction than the one asked for gets nothing signed and
    // nothing broadcast: each row changes one part, consistently in bytes, ID and JSON, so that only
    // the check of that part can catch it.
    void tamperedTransactionIsNotSigned_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("field"); // what the diagnostic line names
        for (const auto& [change, field] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"honest", ""},
                 {"owner", "owner_address"},
                 {"contract", "contract_address"},
                 {"recipient", "data (recipient)"},
                 {"amount", "data (amount)"},
                 {"call value", "call_value"},
                 {"token value", "call_token_value"},
                 {"fee limit", "fee_limit"},
                 {"contract type", "contract type"},
                 {"two contracts", "contract (2 contracts)"},
                 {"memo", "data (memo)"},
                 {"txID not the hash", "txID"},
                 {"expired", "expiration"},
                 {"expires after a day", "expiration"},
                 {"raw_data disagrees", "raw_data"},
                 {"unknown field in the bytes", "raw_data"},
             })
            QTest::newRow(change) << QString::fromLatin1(change) << QString::fromLatin1(field);
    }
    void tamperedTransactionIsNotSigned() {
        QFETCH(QString, change);
        QFETCH(QString, field);
        fundSender(20'000'000, 50'000'000);
        // Must match what sendUsdt asks for further down: same sender, contract, recipient, amount
        // of 10.5 and fee limit. Any other difference would be caught too and hide the one under
        // test.
        const QJsonObject request{{u"owner_address"_s, kSender},
                                  {u"contract_address"_s, devnet::TronChain::usdtContract},
                                  {u"function_selector"_s, u"transfer(address,uint256)"_s},
                                  {u"parameter"_s, TronTransferService::callParameter(kRecipient, 10.5)},
                                  {u"fee_limit"_s, TronTransferService::feeLimitSun},
                                  {u"call_value"_s, 0},
                                  {u"visible"_s, true}};
        // The chain is called directly, not over HTTP, so this preparation doesn't appear in the
        // request counts.
        Built built(m_sim->chain().triggerSmartContract(request));
        QVERIFY2(built.raw.contract_size() == 1, "the simulator built no transaction");
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // The call data is 68 bytes: a 4-byte selector, a 32-byte word for the address and a
        // 32-byte word for the amount.
        std::string data = built.trigger.data();
        if (change == u"owner") {
            built.trigger.set_owner_address(addressBytes(kOther).toStdString());
            built.setValueMember(u"owner_address"_s, kOther);
        } else if (change == u"contract") {
            built.trigger.set_contract_address(addressBytes(kOther).toStdString());
            built.setValueMember(u"contract_address"_s, kOther);
        } else if (change == u"recipient" || change == u"amount") {
            // The address word starts at byte 4 with 12 bytes of padding, so the 20 address bytes
            // begin at 16; sliced(1) drops the 0x41 that has no place there. Byte 67 is the last
            // of the amount: for 10.5 it goes from a0 to a1, one unit more, the smallest change
            // there is.
            if (change == u"recipient")
                data.replace(16, 20, addressBytes(kOther).sliced(1).toStdString());
            else
                data[67] = static_cast<char>(data[67] + 1);
            built.trigger.set_data(data);
            built.setValueMember(u"data"_s, QString::fromLatin1(QByteArray::fromStdString(data).toHex()));
        } else if (change == u"call value") {
            built.trigger.set_call_value(1'000'000);
            built.setValueMember(u"call_value"_s, 1'000'000);
        } else if (change == u"token value") {
            // A token value sits beside call_value as a second way to take funds from the sender,
            // so it needs its own check. The ID goes with it, so that the alteration is a complete
            // one.
            built.trigger.set_call_token_value(5);
            built.trigger.set_token_id(1'000'001);
            built.setValueMember(u"call_token_value"_s, 5);
            built.setValueMember(u"token_id"_s, 1'000'001);
        } else if (change == u"fee limit") {
            // Ten times the limit that was asked for: 1'000 TRX instead of 100, which would let
            // the call burn far more of the sender's balance.
            built.raw.set_fee_limit(1'000'000'000);
            built.setRawMember(u"fee_limit"_s, 1'000'000'000);
        } else if (change == u"contract type") {
            // Only the type changes and the parameter still holds the USDT call, so reading the
            // parameter alone would not reveal it.
            built.raw.mutable_contract(0)->set_type(protocol::Transaction::Contract::TransferContract);
            QJsonObject contract = built.contractJson();
            contract.insert(u"type"_s, u"TransferContract"_s);
            built.setContracts(QJsonArray{contract});
        } else if (change == u"two contracts") {
            *built.raw.add_contract() = built.raw.contract(0);
            built.setContracts(QJsonArray{built.contractJson(), built.contractJson()});
        } else if (change == u"memo") {
            // This is the data field of the transaction itself, not the call data in trigger,
            // which stays as requested.
            built.raw.set_data("gift");
            built.setRawMember(u"data"_s, QString::fromLatin1(QByteArray("gift").toHex()));
        } else if (change == u"expired") {
            // One second in the past is already over by the time the service reads it. The next
            // case goes the other way, two days ahead, past the one day that its row name gives as
            // the limit.
            built.raw.set_expiration(now - 1000);
            built.setRawMember(u"expiration"_s, now - 1000);
        } else if (change == u"expires after a day") {
            built.raw.set_expiration(now + 2 * 24 * 3600 * 1000LL);
            built.setRawMember(u"expiration"_s, now + 2 * 24 * 3600 * 1000LL);
        } else if (change == u"raw_data disagrees") {
            // The bytes are honest, but the node rebuilds from raw_data and verifies the signature
            // against that: a signature over the honest ID would sign whatever raw_data says.
            built.setRawMember(u"fee_limit"_s, 1'000'000'000);
        }
        // That one case keeps the bytes and the ID exactly as the node made them, so that the JSON
        // is the only part that differs.
        if (change != u"raw_data disagrees")
            built.encode();
        // Has to come after encode(), which would otherwise overwrite the false ID with the right
        // hash. The case below also works on the encoded result.
        if (change == u"txID not the hash") {
            QJsonObject tx = built.transaction();
            tx.insert(u"txID"_s, QString(64, u'a'));
            built.setTransaction(tx);
        } else if (change == u"unknown field in the bytes") {
            // Field 9 (auths) is one the wallet does not read: appended, it is still valid protobuf.
            QJsonObject tx = built.transaction();
            // The appended bytes are a tag and a length of 0, so they add an empty field. The ID
            // is computed again over the longer bytes and therefore matches; what remains is that
            // raw_data shows no such field.
            const QByteArray bytes = QByteArray::fromHex(tx.value(u"raw_data_hex"_s).toString().toLatin1()) +
                                     QByteArray::fromHex("4a00");
            tx.insert(u"raw_data_hex"_s, QString::fromLatin1(bytes.toHex()));
            tx.insert(u"txID"_s, QString::fromLatin1(
                                     QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
            built.setTransaction(tx);
        }
        m_sim->setFault(jsonAnswer(built.body(), kTrigger));
        // The expectation must be in place before the call. It also works as a check: QtTest fails
        // the test if no such warning comes, so a row can't pass because some other part was
        // rejected. Escaping is needed for the parentheses in names such as "data (memo)".
        if (!field.isEmpty())
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(u"differs in "_s + QRegularExpression::escape(field)));

        const TronTransferResult result =
            QCoro::waitFor(TronTransferService::sendUsdt(kSender, kSenderKey, kRecipient, 10.5));
        if (field.isEmpty()) {
            QVERIFY2(result.state == TronTransferState::Sent, qPrintable(result.error));
            QCOMPARE(m_sim->requestCount(kBroadcast), 1);
            return;
        }
        QVERIFY(result.state == TronTransferState::Failed);
        QCOMPARE(result.error, kWrongTransaction);
        QCOMPARE(result.txid, QString());
        // The refusal has to come before the broadcast. A check made after sending would give the
        // same error text, and only this count would show it.
        QCOMPARE(m_sim->requestCount(kBroadcast), 0);
    }

    // Once the signed transaction went out, only its ID finds out what became of it: a time-out, a
    // gateway's 5xx or a closed connection is no verdict, and nothing is built or sent again.
    void lostBroadcastAnswer_data() {
        QTest::addColumn<Fault>("fault");
        QTest::newRow("no answer in time") << onPath(Fault::hang(), kBroadcast);
        // A gateway's 5xx says nothing about whether the node behind it got the transaction, so it
        // counts as a lost answer. The 400 in sendUsdtFailures_data() is treated as a refusal
        // instead.
        QTest::newRow("gateway status 502") << onPath(Fault::answer(502, "Bad Gateway"), kBroadcast);
        QTest::newRow("gateway status 504") << onPath(Fault::answer(504, "Gateway Timeout"), kBroadcast);
    }
    void lostBroadcastAnswer() {
        QFETCH(Fault, fault);
        fundSender(20'000'000, 50'000'000);
        m_sim->setFault(fault);
        ScopedDeadlineScale fast(0.01);
        const TronTransferResult result =
            QCoro::waitFor(TronTransferService::sendUsdt(kSender, kSenderKey, kRecipient, 1.0));
        QVERIFY(result.state == TronTransferState::AnswerLost);
        QVERIFY(!result.success);
        // The ID was known before the broadcast, so it is returned even though no answer came. A
        // caller needs it for awaitOutcome.
        QCOMPARE(result.txid.size(), 64);
        QCOMPARE(m_sim->requestCount(kTrigger), 1);
        QCOMPARE(m_sim->requestCount(kBroadcast), 1);
    }

    void broadcastWithoutAnswerGoesOutOnce() {
        // The simulator reads the signed transaction and closes the connection without answering.
        // QtNetwork would send it again on a new connection; it must reach the API only once, and
        // what became of it is a question for its ID, not a failure.
        fundSender(20'000'000, 50'000'000);
        m_sim->setFault(onPath(Fault::drop(), kBroadcast));

        const TronTransferResult result =
            QCoro::waitFor(TronTransferService::sendUsdt(kSender, kSenderKey, kRecipient, 1.0));
        QVERIFY(result.state == TronTransferState::AnswerLost);
        QCOMPARE(result.txid.size(), 64);
        QCOMPARE(m_sim->requestCount(kTrigger), 1);
        QCOMPARE(m_sim->requestCount(kBroadcast), 1);
        // The total excludes requests to any other path as well: sendUsdt stops at the lost answer
        // and leaves the question about the ID to awaitOutcome.
        QCOMPARE(m_sim->requests().size(), 2);
    }
};

// Supplies a main() with a QCoreApplication and no GUI, enough for the event loop that
// QCoro::waitFor runs. The include below is needed because a class with Q_OBJECT is defined in a
// source file, not in a header.
QTEST_GUILESS_MAIN(TestTronTransfer)
#include "tst_tron_transfer.moc"
