// TronTransferService.sendUsdt against the TRON API simulator: the amount and call parameter, the two
// requests, every failure text, and a whole transfer that the simulator checks and carries out.
#include "app/crypto/hex.h"
#include "app/crypto/secp256k1_signer.h"
#include "app/services/http_client.h"
#include "app/services/tron_transfer_service.h"
#include "app/services/tron_wallet_service.h"
#include "tests/common/devnet_fixture.h"
#include "tests/common/test_env.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using devnet::Fault;

Q_DECLARE_METATYPE(devnet::Fault)

namespace {

const QString kPhrase =
    u"abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about"_s;
const QString kSender = u"TXLmZpMb8Nb3HpQ21tDDTPKUmj2BP71QQk"_s;
const QString kSenderKey = u"5eb00bbddcf069084889a8ab9155568165f5c453ccb85e70811aaed6f6da5fc1"_s;
const QString kRecipient = u"TC7TqQdtxUHRQP6g8KAJszUkff8Sba6Ldq"_s;
const QString kRecipientParameter = u"000000000000000000000000177ff63448d85429a5411eb1880bd208d1bd24e2"_s;
const QString kTrigger = u"/wallet/triggersmartcontract"_s;
const QString kBroadcast = u"/wallet/broadcasttransaction"_s;

Fault jsonAnswer(const QByteArray& body, const QString& path) {
    Fault fault = Fault::answer(200, body, "application/json");
    fault.path = path;
    return fault;
}

Fault onPath(Fault fault, const QString& path) {
    fault.path = path;
    return fault;
}

QByteArray hexOf(const QString& text) {
    return text.toUtf8().toHex();
}

} // namespace

class TestTronTransfer : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<devnet::TronSimulator> m_sim;
    std::unique_ptr<ScopedConfig> m_config;

    void fundSender(qint64 trxSun, qint64 usdtUnits) {
        m_sim->chain().setTrxSun(kSender, trxSun);
        m_sim->chain().setUsdtUnits(kSender, usdtUnits);
    }

private Q_SLOTS:
    void init() {
        m_sim = std::make_unique<devnet::TronSimulator>();
        m_sim->setStrict(true); // as a real node behind a proxy: a POST must give its length
        QVERIFY(m_sim->listen());
        Config config = Config::defaults();
        config.tronApi = m_sim->baseUrl();
        m_config = std::make_unique<ScopedConfig>(config);
    }
    void cleanup() {
        m_config.reset();
        m_sim.reset();
    }

    void units_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<qint64>("units");
        QTest::newRow("10.5") << 10.5 << qint64(10'500'000);
        QTest::newRow("half a millionth rounds up") << 0.0000005 << qint64(1);
        QTest::newRow("0.0000004") << 0.0000004 << qint64(0);
        QTest::newRow("1.0000015") << 1.0000015 << qint64(1'000'002);
        QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << qint64(300'000);
        QTest::newRow("zero") << 0.0 << qint64(0);
        QTest::newRow("large") << 9'000'000'000'000.0 << qint64(9'000'000'000'000'000'000);
    }
    void units() {
        QFETCH(double, amount);
        QFETCH(qint64, units);
        QCOMPARE(TronTransferService::toUnits(amount), units);
        const QString parameter = TronTransferService::callParameter(kRecipient, amount);
        QCOMPARE(parameter.size(), 128);
        QCOMPARE(parameter.left(64), kRecipientParameter);
        QCOMPARE(parameter.mid(64), QString::number(units, 16).rightJustified(64, u'0'));
    }

    void unitsOutOfRange_data() {
        QTest::addColumn<double>("amount");
        QTest::newRow("negative") << -1.0;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity();
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN();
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
        QTest::newRow("malformed utf-8") << u"41ff42"_s << u"A\uFFFDB"_s;
        QTest::newRow("odd length") << u"414"_s << u"414"_s;
        QTest::newRow("outside 0-9a-f") << u"41g2"_s << u"41g2"_s;
        QTest::newRow("plain text") << u"Dup transaction."_s << u"Dup transaction."_s;
        QTest::newRow("empty") << QString() << QString();
    }
    void decodeHexMessage() {
        QFETCH(QString, text);
        QFETCH(QString, decoded);
        QCOMPARE(TronTransferService::decodeHexMessage(text), decoded);
    }

    void sendUsdt() {
        fundSender(20'000'000, 50'000'000);
        const TronTransferResult result =
            QCoro::waitFor(TronTransferService::sendUsdt(kSender, kSenderKey, kRecipient, 10.5));
        QVERIFY2(result.success, qPrintable(result.error));
        QCOMPARE(result.error, QString());
        QCOMPARE(result.txid.size(), 64);

        QCOMPARE(m_sim->chain().usdtUnits(kSender), qint64(39'500'000));
        QCOMPARE(m_sim->chain().usdtUnits(kRecipient), qint64(10'500'000));
        QCOMPARE(m_sim->chain().trxSun(kSender), 20'000'000 - devnet::TronChain::transferFeeSun);
        QCOMPARE(m_sim->chain().transfers().size(), 1);
        QCOMPARE(m_sim->chain().transfers().first().txId, result.txid);

        QCOMPARE(m_sim->requests().size(), 2);
        const devnet::TronRequest trigger = m_sim->requests().at(0);
        QCOMPARE(trigger.path, kTrigger);
        QCOMPARE(trigger.contentType, QByteArray("application/json"));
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
        QCOMPARE(signature, TronTransferService::signTransaction(result.txid, kSenderKey));
        const std::optional<QByteArray> signer = crypto::secp256k1::recoverPublicKey(
            crypto::hexToBytes(result.txid), crypto::hexToBytes(signature));
        QVERIFY(signer);
        QCOMPARE(TronWalletService::addressFromPublicKey(*signer), kSender);
    }

    void sendUsdtFailures_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("recipient");
        QTest::addColumn<double>("amount");
        QTest::addColumn<qint64>("senderTrx");
        QTest::addColumn<qint64>("senderUsdt");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("exact"); // otherwise the error begins with the text

        const qint64 trx = 20'000'000;
        const qint64 usdt = 50'000'000;
        const QString r = kRecipient;
        const auto row = [](const char* name) -> QTestData& { return QTest::newRow(name); };

        // Building the transaction.
        row("trigger: status 500") << onPath(Fault::answer(500, "oops"), kTrigger) << r << 1.0 << trx << usdt
                                   << u"Не удалось создать транзакцию"_s << true;
        row("trigger: refused, hex message")
            << Fault::none() << r << 1.0 << qint64(-1) << qint64(-1)
            << u"Validate TriggerSmartContract error, no OwnerAccount."_s << true;
        row("trigger: refused, utf-8 hex message")
            << jsonAnswer("{\"result\":{\"code\":\"OTHER_ERROR\",\"message\":\"" +
                              hexOf(u"Ошибка контракта"_s) + "\"}}",
                          kTrigger)
            << r << 1.0 << trx << usdt << u"Ошибка контракта"_s << true;
        row("trigger: refused without message") << jsonAnswer(R"({"result":{"result":false}})", kTrigger) << r
                                                << 1.0 << trx << usdt << u"Неизвестная ошибка"_s << true;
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
        row("broadcast: status 500") << onPath(Fault::answer(500, "oops"), kBroadcast) << r << 1.0 << trx
                                     << usdt << u"Не удалось отправить транзакцию"_s << true;
        row("broadcast: USDT short") << Fault::none() << r << 60.0 << trx << usdt
                                     << u"REVERT opcode executed: transfer amount exceeds balance"_s << true;
        row("broadcast: TRX for the fee short")
            << Fault::none() << r << 1.0 << qint64(1'000'000) << usdt
            << u"Account resource insufficient error: not enough TRX for the fee"_s << true;
        row("broadcast: no result, no message") << jsonAnswer("{}", kBroadcast) << r << 1.0 << trx << usdt
                                                << u"Транзакция отклонена сетью"_s << true;
        row("broadcast: result false, message null")
            << jsonAnswer(R"({"result":false,"message":null})", kBroadcast) << r << 1.0 << trx << usdt
            << u"Транзакция отклонена сетью"_s << true;
        row("broadcast: message of odd length") << jsonAnswer(R"({"message":"4142434"})", kBroadcast) << r
                                                << 1.0 << trx << usdt << u"4142434"_s << true;
        row("broadcast: message not hex") << jsonAnswer(R"({"message":"41x2"})", kBroadcast) << r << 1.0
                                          << trx << usdt << u"41x2"_s << true;
        row("broadcast: malformed utf-8") << jsonAnswer(R"({"message":"41c342"})", kBroadcast) << r << 1.0
                                          << trx << usdt << u"A\uFFFDB"_s << true;

        // Raised errors.
        row("recipient with an l") << Fault::none() << u"TC7TqQdtxUHRQP6g8KAJszUkff8Sba6Ldl"_s << 1.0 << trx
                                   << usdt << u"Ошибка: Exception: Invalid Base58 character"_s << true;
        row("trigger: no answer") << onPath(Fault::hang(), kTrigger) << r << 1.0 << trx << usdt
                                  << u"Ошибка: TimeoutException: no answer within 20 seconds"_s << true;
        row("broadcast: no answer") << onPath(Fault::hang(), kBroadcast) << r << 1.0 << trx << usdt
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
        row("trigger: raw_data_hex not a text")
            << jsonAnswer(R"({"result":{"result":true},"transaction":{"txID":")" + QByteArray(64, 'a') +
                              R"(","raw_data_hex":1}})",
                          kTrigger)
            << r << 1.0 << trx << usdt << u"Ошибка: TypeError: "_s << false;
        row("trigger: malformed txID")
            << jsonAnswer(R"({"result":{"result":true},"transaction":{"txID":"zz","raw_data_hex":"00"}})",
                          kTrigger)
            << r << 1.0 << trx << usdt << u"Ошибка: FormatError: "_s << false;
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
        if (senderTrx >= 0)
            fundSender(senderTrx, senderUsdt);
        m_sim->setFault(fault);
        ScopedDeadlineScale fast(0.01);

        const TronTransferResult result =
            QCoro::waitFor(TronTransferService::sendUsdt(kSender, kSenderKey, recipient, amount));
        QVERIFY(!result.success);
        QCOMPARE(result.txid, QString());
        if (exact)
            QCOMPARE(result.error, error);
        else
            QVERIFY2(result.error.startsWith(error), qPrintable(result.error));
        QVERIFY(!result.error.contains(kSenderKey));
        QCOMPARE(m_sim->chain().transfers().size(), 0);
        QCOMPARE(m_sim->chain().usdtUnits(kRecipient), qint64(0));
    }

    void broadcastWithoutAnswerGoesOutOnce() {
        // The simulator reads the signed transaction and closes the connection without answering.
        // QtNetwork would send it again on a new connection; it must reach the API only once.
        fundSender(20'000'000, 50'000'000);
        m_sim->setFault(onPath(Fault::drop(), kBroadcast));

        const TronTransferResult result =
            QCoro::waitFor(TronTransferService::sendUsdt(kSender, kSenderKey, kRecipient, 1.0));
        QVERIFY(!result.success);
        QCOMPARE(result.txid, QString());
        QCOMPARE(result.error, u"Ошибка: ClientException: Connection closed without an answer; the request "
                               u"was not sent again"_s);
        QCOMPARE(m_sim->requestCount(kTrigger), 1);
        QCOMPARE(m_sim->requestCount(kBroadcast), 1);
        QCOMPARE(m_sim->requests().size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestTronTransfer)
#include "tst_tron_transfer.moc"
