// TronApiService against the TRON API simulator on 127.0.0.1: balances, fall-backs to 0.0 and the
// exact request bodies.
#include "app/services/http_client.h"
#include "app/services/tron_api_service.h"
#include "tests/common/devnet_fixture.h"
#include "tests/common/test_env.h"

#include <QCoro/QCoroTask>
#include <QtTest>

#include <limits>

using namespace Qt::Literals::StringLiterals;
using devnet::Fault;

Q_DECLARE_METATYPE(devnet::Fault)

namespace {

const QString kHolder = u"TXLmZpMb8Nb3HpQ21tDDTPKUmj2BP71QQk"_s;
const QString kHolderParameter = u"000000000000000000000000ea6e8f7525e8af0669546ac6c5b8318fd2c6d7b6"_s;

Fault jsonAnswer(const QByteArray& body, const QString& path) {
    Fault fault = Fault::answer(200, body, "application/json");
    fault.path = path;
    return fault;
}

Fault onPath(Fault fault, const QString& path) {
    fault.path = path;
    return fault;
}

} // namespace

class TestTronApi : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<devnet::TronSimulator> m_sim;
    std::unique_ptr<ScopedConfig> m_config;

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

    void trxBalance_data() {
        QTest::addColumn<qint64>("sun"); // negative: the address was never funded
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<double>("expected");
        const QString path = u"/wallet/getaccount"_s;
        QTest::newRow("never funded: no balance member") << qint64(-1) << Fault::none() << 0.0;
        QTest::newRow("1500000 sun") << qint64(1500000) << Fault::none() << 1.5;
        QTest::newRow("one sun") << qint64(1) << Fault::none() << 0.000001;
        QTest::newRow("balance null") << qint64(-1) << jsonAnswer(R"({"balance":null})", path) << 0.0;
        QTest::newRow("balance as text") << qint64(-1) << jsonAnswer(R"({"balance":"1500000"})", path) << 0.0;
        QTest::newRow("answer is a list") << qint64(-1) << jsonAnswer(R"([1500000])", path) << 0.0;
        QTest::newRow("status 500") << qint64(1500000) << Fault::answer(500, "oops") << 0.0;
        QTest::newRow("garbage") << qint64(1500000) << Fault::garbage() << 0.0;
        QTest::newRow("hang") << qint64(1500000) << Fault::hang() << 0.0;
        QTest::newRow("down") << qint64(1500000) << Fault::down() << 0.0;
        QTest::newRow("truncated body") << qint64(1500000) << onPath(Fault::truncate(), path) << 0.0;
    }
    void trxBalance() {
        QFETCH(qint64, sun);
        QFETCH(Fault, fault);
        QFETCH(double, expected);
        if (sun >= 0)
            m_sim->chain().setTrxSun(kHolder, sun);
        m_sim->setFault(fault);
        // The 15 s deadline shrinks to 150 ms; a hanging server must still give 0.0.
        ScopedDeadlineScale fast(0.01);
        QCOMPARE(QCoro::waitFor(TronApiService::getTrxBalance(kHolder)), expected);
    }

    void usdtBalance_data() {
        QTest::addColumn<qint64>("units");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<double>("expected");
        const QString path = u"/wallet/triggerconstantcontract"_s;
        QTest::newRow("10 USDT") << qint64(10'000'000) << Fault::none() << 10.0;
        QTest::newRow("64 zero digits") << qint64(0) << Fault::none() << 0.0;
        QTest::newRow("0.5 USDT") << qint64(500'000) << Fault::none() << 0.5;
        QTest::newRow("empty list") << qint64(0) << jsonAnswer(R"({"constant_result":[]})", path) << 0.0;
        QTest::newRow("no constant_result")
            << qint64(0) << jsonAnswer(R"({"result":{"result":true}})", path) << 0.0;
        QTest::newRow("null constant_result")
            << qint64(0) << jsonAnswer(R"({"constant_result":null})", path) << 0.0;
        QTest::newRow("empty text") << qint64(0) << jsonAnswer(R"({"constant_result":[""]})", path) << 0.0;
        QTest::newRow("short hex") << qint64(0) << jsonAnswer(R"({"constant_result":["989680"]})", path)
                                   << 10.0;
        QTest::newRow("not hex") << qint64(0) << jsonAnswer(R"({"constant_result":["0x10"]})", path) << 0.0;
        QTest::newRow("a number") << qint64(0) << jsonAnswer(R"({"constant_result":[10000000]})", path)
                                  << 0.0;
        // 2^256 - 1 millionths: rounded once, like the exact value.
        QTest::newRow("2^256 - 1") << qint64(0)
                                   << jsonAnswer(QByteArray(R"({"constant_result":[")") +
                                                     QByteArray(64, 'f') + "\"]}",
                                                 path)
                                   << 1.157920892373162e+71;
        // The largest double is 2^1024 - 2^971: 256 digits round to at most it unless their first 54
        // bits are all ones; from the halfway point 2^1024 - 2^970 on they round past it.
        QTest::newRow("largest double")
            << qint64(0)
            << jsonAnswer(QByteArray(R"({"constant_result":[")") + QByteArray(13, 'f') + 'b' +
                              QByteArray(242, 'f') + "\"]}",
                          path)
            << std::numeric_limits<double>::max() / 1000000.0;
        QTest::newRow("halfway past the largest double")
            << qint64(10'000'000)
            << jsonAnswer(QByteArray(R"({"constant_result":[")") + QByteArray(13, 'f') + 'c' +
                              QByteArray(242, '0') + "\"]}",
                          path)
            << 0.0;
        // More digits than a uint256 has, past the largest double: unusable, not an infinite balance.
        QTest::newRow("beyond a double")
            << qint64(10'000'000)
            << jsonAnswer(QByteArray(R"({"constant_result":[")") + QByteArray(300, 'f') + "\"]}", path)
            << 0.0;
        QTest::newRow("status 500") << qint64(10'000'000) << Fault::answer(500, "oops") << 0.0;
        QTest::newRow("garbage") << qint64(10'000'000) << Fault::garbage() << 0.0;
        QTest::newRow("hang") << qint64(10'000'000) << Fault::hang() << 0.0;
    }
    void usdtBalance() {
        QFETCH(qint64, units);
        QFETCH(Fault, fault);
        QFETCH(double, expected);
        m_sim->chain().setUsdtUnits(kHolder, units);
        m_sim->setFault(fault);
        ScopedDeadlineScale fast(0.01);
        QCOMPARE(QCoro::waitFor(TronApiService::getUsdtBalance(kHolder)), expected);
    }

    // An address outside the alphabet fails before anything is sent.
    void usdtBalanceOfInvalidAddress() {
        QCOMPARE(QCoro::waitFor(TronApiService::getUsdtBalance(u"TXLmZpMb8Nb3HpQ21tDDTPKUmj2BP71QQl"_s)),
                 0.0);
        QCOMPARE(m_sim->requestCount(), 0);
    }

    void requestBodies() {
        m_sim->chain().setTrxSun(kHolder, 2'000'000);
        m_sim->chain().setUsdtUnits(kHolder, 3'000'000);
        QCOMPARE(QCoro::waitFor(TronApiService::getTrxBalance(kHolder)), 2.0);
        QCOMPARE(QCoro::waitFor(TronApiService::getUsdtBalance(kHolder)), 3.0);
        QCOMPARE(m_sim->requests().size(), 2);

        const devnet::TronRequest account = m_sim->requests().at(0);
        QCOMPARE(account.path, u"/wallet/getaccount"_s);
        QCOMPARE(account.contentType, QByteArray("application/json"));
        QCOMPARE(account.body, (R"({"address":")" + kHolder + R"(","visible":true})").toUtf8());

        const devnet::TronRequest balance = m_sim->requests().at(1);
        QCOMPARE(balance.path, u"/wallet/triggerconstantcontract"_s);
        QCOMPARE(balance.contentType, QByteArray("application/json"));
        const QString expected = u"{\"owner_address\":\"%1\","
                                 u"\"contract_address\":\"TR7NHqjeKQxGTCi8q8ZY4pL8otSzgjLj6t\","
                                 u"\"function_selector\":\"balanceOf(address)\",\"parameter\":\"%2\","
                                 u"\"visible\":true}"_s.arg(kHolder, kHolderParameter);
        QCOMPARE(balance.body, expected.toUtf8());
    }
};

QTEST_GUILESS_MAIN(TestTronApi)
#include "tst_tron_api.moc"
