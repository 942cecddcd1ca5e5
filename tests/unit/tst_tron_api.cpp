// TronApiService against the TRON API simulator on 127.0.0.1: balances, the reasons given when an
// answer is not one (never a balance of 0), and the exact request bodies.
#include "app/services/http_client.h"
#include "app/services/tron_api_service.h"
#include "tests/common/devnet_fixture.h"
#include "tests/common/test_env.h"

#include <QCoro/QCoroTask>
#include <QtTest>

#include <limits>

using namespace Qt::Literals::StringLiterals;
using devnet::Fault;

// Reads balances through TronApiService from a local simulator and checks the number or the reason
// that comes back. Each data row pairs an amount on the simulated chain with a Fault and the
// expected outcome; the test slot applies both, waits for the coroutine and leaves the verdict to
// compareBalance(). The last slot compares the recorded requests byte for byte. Registering Fault
// as a metatype lets it travel through the table columns.
Q_DECLARE_METATYPE(devnet::Fault)

namespace {

const QString kHolder = u"TXLmZpMb8Nb3HpQ21tDDTPKUmj2BP71QQk"_s;
// The holder's address as a 32-byte call argument: 24 zero digits, then the 40 digits of the
// 20-byte account without the leading 41, which makes 64.
const QString kHolderParameter = u"000000000000000000000000ea6e8f7525e8af0669546ac6c5b8318fd2c6d7b6"_s;

// Status 200 and a JSON content type mean the exchange itself succeeds, so whatever reason the
// service gives must come from reading the body.
Fault jsonAnswer(const QByteArray& body, const QString& path) {
    Fault fault = Fault::answer(200, body, "application/json");
    fault.path = path;
    return fault;
}

// Works on its own copy of the fault, so the result of a Fault factory can be given a path inside
// a table row.
Fault onPath(Fault fault, const QString& path) {
    fault.path = path;
    return fault;
}

// No balance: the reason's first words.
const QString kNoAnswer = u"сервер TRON не ответил вовремя"_s;
const QString kUnreadable = u"сервер TRON прислал непонятный ответ"_s;
const QString kOffline = u"нет связи с сервером TRON"_s;

// An empty reason means that a balance is expected; otherwise expected is ignored, and the rows
// pass 0.0 as filler. The numbers are compared with QCOMPARE's relative tolerance for doubles,
// which suits 0.000001 as well as 1e+71. A failed check returns from this helper, not from the
// test that called it, so the caller carries on with its next statement.
void compareBalance(const tronAnswers::Balance& balance, double expected, const QString& reason) {
    if (reason.isEmpty()) {
        QVERIFY2(balance.value, qPrintable(u"no balance: "_s + balance.error));
        QCOMPARE(*balance.value, expected);
        QCOMPARE(balance.error, QString());
    } else {
        QVERIFY2(!balance.value, qPrintable(u"a balance of %1 read from an answer that is none"_s.arg(
                                     balance.value.value_or(0))));
        QVERIFY2(balance.error.startsWith(reason), qPrintable(balance.error));
    }
}

} // namespace

class TestTronApi : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<devnet::TronSimulator> m_sim;
    std::unique_ptr<ScopedConfig> m_config;

private Q_SLOTS:
    // Qt Test calls this before each data row too, so chain amounts, faults and the request log
    // start afresh every time. The simulator has to exist and listen before its address goes into
    // the configuration.
    void init() {
        m_sim = std::make_unique<devnet::TronSimulator>();
        m_sim->setStrict(true); // as a real node behind a proxy: a POST must give its length
        QVERIFY(m_sim->listen());
        Config config = Config::defaults();
        config.tronApi = m_sim->baseUrl();
        m_config = std::make_unique<ScopedConfig>(config);
    }
    // The configuration that names the simulator's address is dropped first, so it never points at
    // a server that is already gone.
    void cleanup() {
        m_config.reset();
        m_sim.reset();
    }

    // Amounts are in sun, a millionth of a TRX, so 1500000 reads as 1.5. Many failure rows still
    // fund the holder with that amount: a service that got past the fault would then return 1.5
    // and fail the row, instead of giving a 0 that looks like no money.
    void trxBalance_data() {
        QTest::addColumn<qint64>("sun"); // negative: the address was never funded
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<double>("expected");
        QTest::addColumn<QString>("reason"); // empty: the balance was read
        const QString path = u"/wallet/getaccount"_s;
        // The return type is spelled out because a lambda would otherwise return QTestData by
        // value, and that type cannot be copied.
        const auto row = [](const char* name) -> QTestData& { return QTest::newRow(name); };
        row("never funded: no balance member") << qint64(-1) << Fault::none() << 0.0 << QString();
        row("1500000 sun") << qint64(1500000) << Fault::none() << 1.5 << QString();
        row("one sun") << qint64(1) << Fault::none() << 0.000001 << QString();
        // A null member counts like a missing one and gives 0, whereas the text in the next row is
        // refused although its digits would parse.
        row("balance null") << qint64(-1) << jsonAnswer(R"({"balance":null})", path) << 0.0 << QString();
        row("balance as text") << qint64(-1) << jsonAnswer(R"({"balance":"1500000"})", path) << 0.0
                               << kUnreadable;
        row("answer is a list") << qint64(-1) << jsonAnswer(R"([1500000])", path) << 0.0 << kUnreadable;
        row("status 500") << qint64(1500000) << Fault::answer(500, "oops") << 0.0
                          << u"сервер TRON ответил кодом 500"_s;
        // These statuses share one reason that names the request limit and the code, while the 500
        // above gets the general wording.
        for (const int status : {403, 429, 503})
            row(qPrintable(u"rate limited: %1"_s.arg(status)))
                << qint64(1500000)
                << Fault::answer(status, R"({"Error":"lack of API key"})", "application/json") << 0.0
                << u"сервер TRON ограничил число запросов (код %1)"_s.arg(status);
        // The node reports this failure with status 200, so the body has to be searched for an
        // Error member before a missing balance may be read as 0.
        row("java-tron Error answer")
            << qint64(1500000)
            << jsonAnswer(R"({"Error":"class java.lang.IllegalArgumentException : Invalid address"})", path)
            << 0.0
            << u"сервер TRON ответил ошибкой: class java.lang.IllegalArgumentException : Invalid address"_s;
        row("garbage") << qint64(1500000) << Fault::garbage() << 0.0 << kUnreadable;
        row("hang") << qint64(1500000) << Fault::hang() << 0.0 << kNoAnswer;
        row("down") << qint64(1500000) << Fault::down() << 0.0 << kOffline;
        // A body that breaks off counts as a lost connection, not as an unreadable answer, so the
        // expected reason is the one for "down".
        row("truncated body") << qint64(1500000) << onPath(Fault::truncate(), path) << 0.0 << kOffline;
    }
    void trxBalance() {
        QFETCH(qint64, sun);
        QFETCH(Fault, fault);
        QFETCH(double, expected);
        QFETCH(QString, reason);
        // A negative amount leaves the holder out of the chain altogether, which differs from an
        // account that holds 0 sun.
        if (sun >= 0)
            m_sim->chain().setTrxSun(kHolder, sun);
        m_sim->setFault(fault);
        // The 15 s deadline shrinks to 150 ms; a hanging server gives a reason, not a balance.
        ScopedDeadlineScale fast(0.01);
        compareBalance(QCoro::waitFor(TronApiService::getTrxBalance(kHolder)), expected, reason);
    }

    // Contract amounts are in millionths of a USDT, so 10'000'000 units read as 10.0. The answer
    // carries them as hexadecimal text in the first element of constant_result. The rows separate
    // a missing result, which has its own reason, from text that is present but cannot be turned
    // into a finite number, which is unreadable.
    void usdtBalance_data() {
        QTest::addColumn<qint64>("units");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<double>("expected");
        QTest::addColumn<QString>("reason"); // empty: the balance was read
        const QString path = u"/wallet/triggerconstantcontract"_s;
        QTest::newRow("10 USDT") << qint64(10'000'000) << Fault::none() << 10.0 << QString();
        QTest::newRow("64 zero digits") << qint64(0) << Fault::none() << 0.0 << QString();
        QTest::newRow("0.5 USDT") << qint64(500'000) << Fault::none() << 0.5 << QString();
        QTest::newRow("empty list") << qint64(0) << jsonAnswer(R"({"constant_result":[]})", path) << 0.0
                                    << u"сервер TRON не сообщил баланс USDT"_s;
        QTest::newRow("no constant_result") << qint64(0) << jsonAnswer(R"({"result":{"result":true}})", path)
                                            << 0.0 << u"сервер TRON не сообщил баланс USDT"_s;
        QTest::newRow("null constant_result") << qint64(0) << jsonAnswer(R"({"constant_result":null})", path)
                                              << 0.0 << u"сервер TRON не сообщил баланс USDT"_s;
        // Text without digits is a valid zero, unlike the empty list above, which has no element
        // to read.
        QTest::newRow("empty text") << qint64(0) << jsonAnswer(R"({"constant_result":[""]})", path) << 0.0
                                    << QString();
        // The digits need not fill 64 places: 0x989680 is 10000000, which gives 10.0.
        QTest::newRow("short hex") << qint64(0) << jsonAnswer(R"({"constant_result":["989680"]})", path)
                                   << 10.0 << QString();
        // No 0x prefix is stripped, so the x makes the text invalid instead of the value becoming
        // 16.
        QTest::newRow("not hex") << qint64(0) << jsonAnswer(R"({"constant_result":["0x10"]})", path) << 0.0
                                 << kUnreadable;
        // An element that is not text counts as no result at all, so the reason differs from that
        // of the row above.
        QTest::newRow("a number") << qint64(0) << jsonAnswer(R"({"constant_result":[10000000]})", path) << 0.0
                                  << u"сервер TRON не сообщил баланс USDT"_s;
        // 2^256 - 1 millionths: rounded once, like the exact value.
        QTest::newRow("2^256 - 1") << qint64(0)
                                   << jsonAnswer(QByteArray(R"({"constant_result":[")") +
                                                     QByteArray(64, 'f') + "\"]}",
                                                 path)
                                   << 1.157920892373162e+71 << QString();
        // The largest double is 2^1024 - 2^971: 256 digits round to at most it unless their first 54
        // bits are all ones; from the halfway point 2^1024 - 2^970 on they round past it.
        QTest::newRow("largest double")
            << qint64(0)
            << jsonAnswer(QByteArray(R"({"constant_result":[")") + QByteArray(13, 'f') + 'b' +
                              QByteArray(242, 'f') + "\"]}",
                          path)
            << std::numeric_limits<double>::max() / 1000000.0 << QString();
        // Thirteen f digits give 52 one bits and c (1100) adds two more, so the value is exactly
        // 2^1024 - 2^970. Rounding to even takes this tie up to 2^1024, which a double cannot
        // hold. In the row above, b (1011) has its zero at the 54th bit, so that value stays just
        // below the tie and rounds down to the largest double.
        QTest::newRow("halfway past the largest double")
            << qint64(10'000'000)
            << jsonAnswer(QByteArray(R"({"constant_result":[")") + QByteArray(13, 'f') + 'c' +
                              QByteArray(242, '0') + "\"]}",
                          path)
            << 0.0 << kUnreadable;
        // More digits than a uint256 has, past the largest double: unusable, not an infinite balance.
        QTest::newRow("beyond a double")
            << qint64(10'000'000)
            << jsonAnswer(QByteArray(R"({"constant_result":[")") + QByteArray(300, 'f') + "\"]}", path) << 0.0
            << kUnreadable;
        QTest::newRow("status 500") << qint64(10'000'000) << Fault::answer(500, "oops") << 0.0
                                    << u"сервер TRON ответил кодом 500"_s;
        QTest::newRow("garbage") << qint64(10'000'000) << Fault::garbage() << 0.0 << kUnreadable;
        QTest::newRow("rate limited")
            << qint64(10'000'000)
            << Fault::answer(429, R"({"Error":"rate limit exceeded"})", "application/json") << 0.0
            << u"сервер TRON ограничил число запросов (код 429)"_s;
        // The refusal arrives with status 200 and a result object but no constant_result, so it is
        // reported like the missing member above.
        QTest::newRow("contract call refused")
            << qint64(10'000'000)
            << jsonAnswer(R"({"result":{"code":"CONTRACT_VALIDATE_ERROR","message":"No contract"}})", path)
            << 0.0 << u"сервер TRON не сообщил баланс USDT"_s;
        QTest::newRow("hang") << qint64(10'000'000) << Fault::hang() << 0.0 << kNoAnswer;
    }
    void usdtBalance() {
        QFETCH(qint64, units);
        QFETCH(Fault, fault);
        QFETCH(double, expected);
        QFETCH(QString, reason);
        m_sim->chain().setUsdtUnits(kHolder, units);
        m_sim->setFault(fault);
        // Has to stay in scope until the wait below returns, since the "hang" row ends through the
        // shortened deadline.
        ScopedDeadlineScale fast(0.01);
        compareBalance(QCoro::waitFor(TronApiService::getUsdtBalance(kHolder)), expected, reason);
    }

    // An address outside the alphabet fails before anything is sent.
    void usdtBalanceOfInvalidAddress() {
        // This is kHolder with its last k replaced by l, a letter that Base58 leaves out. The
        // address must be converted to a call parameter before the request is built, so the error
        // comes first and the simulator counts no request.
        compareBalance(
            QCoro::waitFor(TronApiService::getUsdtBalance(u"TXLmZpMb8Nb3HpQ21tDDTPKUmj2BP71QQl"_s)), 0.0,
            u"неверный TRON-адрес"_s);
        QCOMPARE(m_sim->requestCount(), 0);
    }

    // The first call finishes before the second starts, so the log holds the account request at 0
    // and the contract call at 1. A total of two also shows that each balance costs a single
    // request.
    void requestBodies() {
        m_sim->chain().setTrxSun(kHolder, 2'000'000);
        m_sim->chain().setUsdtUnits(kHolder, 3'000'000);
        compareBalance(QCoro::waitFor(TronApiService::getTrxBalance(kHolder)), 2.0, {});
        compareBalance(QCoro::waitFor(TronApiService::getUsdtBalance(kHolder)), 3.0, {});
        QCOMPARE(m_sim->requests().size(), 2);

        const devnet::TronRequest account = m_sim->requests().at(0);
        QCOMPARE(account.path, u"/wallet/getaccount"_s);
        QCOMPARE(account.contentType, QByteArray("application/json"));
        // Compared as bytes, so member order and the absence of spaces are fixed too. With visible
        // set to true, the node takes addresses in Base58 instead of hex.
        QCOMPARE(account.body, (R"({"address":")" + kHolder + R"(","visible":true})").toUtf8());

        const devnet::TronRequest balance = m_sim->requests().at(1);
        QCOMPARE(balance.path, u"/wallet/triggerconstantcontract"_s);
        QCOMPARE(balance.contentType, QByteArray("application/json"));
        // The holder appears in two forms: as Base58 in owner_address, and as the padded hex word
        // in parameter, which is the argument of balanceOf.
        const QString expected = u"{\"owner_address\":\"%1\","
                                 u"\"contract_address\":\"TR7NHqjeKQxGTCi8q8ZY4pL8otSzgjLj6t\","
                                 u"\"function_selector\":\"balanceOf(address)\",\"parameter\":\"%2\","
                                 u"\"visible\":true}"_s.arg(kHolder, kHolderParameter);
        QCOMPARE(balance.body, expected.toUtf8());
    }
};

QTEST_GUILESS_MAIN(TestTronApi)
#include "tst_tron_api.moc"
