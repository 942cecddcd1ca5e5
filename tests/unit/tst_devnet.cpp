// The local Varnet nodes: ledger rules behind each endpoint, faucet, faults, strict request lengths,
// request log and state file, all through real HTTP on 127.0.0.1.

#include "app/services/http_client.h"
#include "tests/common/devnet_fixture.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>

using devnet::Fault;

// Qt Test carries column values in QVariant, so both types need a metatype before addColumn and
// QFETCH can use them.
Q_DECLARE_METATYPE(std::optional<devnet::Fault>)
Q_DECLARE_METATYPE(devnet::Fault)

namespace {

using Query = QList<QPair<QString, QString>>;

// Parameters travel in the URL and no body is set, also for POST. waitFor() runs an event loop
// until the answer or the 5 second deadline, and a node living in this process needs that loop to
// answer at all.
HttpResult call(const QString& base, const QByteArray& method, const QString& path, const Query& query = {}) {
    HttpRequest request;
    request.method = method;
    request.url = HttpClient::withQuery(QUrl(base + path), query);
    request.deadlineMs = 5000;
    return QCoro::waitFor(HttpClient::send(request));
}

// Writes a request exactly as given and returns the status code of the answer (0: none arrived), for
// requests the wallet's own client would never send.
int rawStatus(quint16 port, const QByteArray& request) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return 0;
    socket.write(request);
    QByteArray answer;
    // Bytes are gathered while the wait below runs the event loop, which also lets a server in
    // this process handle the request.
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [&] { answer += socket.readAll(); });
    // The end of the answer is recognised by the server closing the connection. A request must
    // therefore carry "Connection: close", or the wait may run its full 5 seconds and the result
    // be 0.
    if (!QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 5000))
        return 0;
    answer += socket.readAll();
    if (!answer.startsWith("HTTP/1.1 "))
        return 0;
    // "HTTP/1.1 " is nine characters long, so the code fills positions 9 to 11: "HTTP/1.1 411 ..."
    // gives 411.
    return answer.mid(9, 3).toInt();
}

// A body that is not JSON becomes an empty object, so looking up a key in it yields an undefined
// value and the comparison that follows fails without a crash.
QJsonValue jsonOf(const HttpResult& result) {
    const QJsonDocument document = QJsonDocument::fromJson(result.body);
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

const QString kAlice = DevnetFixture::address(1);
const QString kBob = DevnetFixture::address(2);
const QString kTron = QStringLiteral("TJRabPrwbZy45sbavfcjinPJC18kjpRTv8");

} // namespace

// Each test builds its own devnet, so balances, logs and faults do not carry over from one to the
// next. Most set the ledger up directly through the fixture and then look at it through HTTP,
// often asking different nodes to show that they share one ledger.
class TestDevnet : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void transferRules_data();
    void transferRules();
    void transactionsNewestFirstWithLimit();
    void faucetGivesOnce();
    void statsAndReserve();
    void versionTellsConfiguredUpdate();
    void redeemRules_data();
    void redeemRules();
    void registrationsAreRecorded();
    void unknownPathAndWrongMethod();
    void stateSurvivesRestart();
    void faultParse_data();
    void faultParse();
    void downNodeComesBackOnSamePort();
    void slowNodeStillAnswers();
    void lostAnswerStillTransfers_data();
    void lostAnswerStillTransfers();
    void delayedCannedAnswer_data();
    void delayedCannedAnswer();
    void strictServersWantBodyLength_data();
    void strictServersWantBodyLength();
};

void TestDevnet::transferRules_data() {
    QTest::addColumn<double>("funds");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("bodyStart");
    QTest::addColumn<double>("senderAfter");

    QTest::newRow("moves amount, charges fee") << 100.0 << kBob << "10.0" << 200 << "{" << 89.0;
    // The amount of 10 and the fee of 1 use up the 11 exactly, so a balance equal to the total is
    // enough.
    QTest::newRow("exactly amount plus fee") << 11.0 << kBob << "10" << 200 << "{" << 0.0;
    // The amount alone would fit into the balance. The fee of 1 makes the total 11, and the
    // refusal names the 10.0 that are available.
    QTest::newRow("fee not covered") << 10.0 << kBob << "10.0" << 400
                                     << "Недостаточно средств: доступно 10.0 VRNT" << 10.0;
    QTest::newRow("bad recipient") << 100.0 << "T" + QString(33, 'G') << "1.0" << 400
                                   << "Некорректный адрес получателя" << 100.0;
    QTest::newRow("zero amount") << 100.0 << kBob << "0.0" << 400 << "Сумма должна быть больше 0" << 100.0;
    QTest::newRow("negative amount") << 100.0 << kBob << "-5" << 400 << "Сумма должна быть больше 0" << 100.0;
    QTest::newRow("not a number") << 100.0 << kBob << "abc" << 400 << "Некорректная сумма" << 100.0;
    // An amount may be spelled with an exponent. The sender is left with 100 - 1 - 0.00000025 =
    // 98.99999975.
    QTest::newRow("exponent form") << 100.0 << kBob << "2.5e-7" << 200 << "{" << 100.0 - 1.0 - 2.5e-7;
}

void TestDevnet::transferRules() {
    QFETCH(double, funds);
    QFETCH(QString, to);
    QFETCH(QString, amount);
    QFETCH(int, status);
    QFETCH(QString, bodyStart);
    QFETCH(double, senderAfter);

    DevnetFixture fx;
    // Minting straight into the ledger gives the opening balance without a request and without a
    // fee.
    fx.ledger().mint(kAlice, funds);
    const HttpResult result = call(fx.urls().at(0), "POST", QStringLiteral("/transfer"),
                                   {{"from", kAlice}, {"to", to}, {"amount", amount}});
    QCOMPARE(result.status, status);
    QVERIFY2(result.text.startsWith(bodyStart), qPrintable(result.text));
    // This is checked for refusals too: a transfer that is turned down must take neither the
    // amount nor the fee.
    QCOMPARE(fx.ledger().balance(kAlice), senderAfter);
    if (status == 200) {
        QCOMPARE(fx.ledger().balance(to), amount.toDouble());
        QCOMPARE(jsonOf(result)[QStringLiteral("success")].toBool(), true);
    }
}

void TestDevnet::transactionsNewestFirstWithLimit() {
    DevnetFixture fx;
    fx.ledger().mint(kAlice, 100, QStringLiteral("mint"));
    // Alice sends 5 and Bob returns 2, which with the fee of 1 still fits into his 5. With the
    // mint that makes three records touching Alice, whose expected order is Bob's transfer,
    // Alice's transfer, mint.
    QVERIFY(fx.ledger().transfer(kAlice, kBob, 5).ok);
    QVERIFY(fx.ledger().transfer(kBob, kAlice, 2).ok);

    const HttpResult all = call(fx.urls().at(1), "GET", "/transactions", {{"address", kAlice}});
    const QJsonArray records = jsonOf(all).toArray();
    QCOMPARE(records.size(), 3);
    QCOMPARE(records.at(0)[QStringLiteral("from")].toString(), kBob);
    QCOMPARE(records.at(2)[QStringLiteral("type")].toString(), QStringLiteral("mint"));
    for (const QJsonValue record : records) {
        for (const char* key : {"type", "from", "to", "amount", "timestamp"})
            QVERIFY2(record.toObject().contains(QLatin1String(key)), key);
        const QString timestamp = record[QStringLiteral("timestamp")].toString();
        QVERIFY2(timestamp.endsWith(QLatin1Char('Z')), qPrintable(timestamp));
        QVERIFY(QDateTime::fromString(timestamp, Qt::ISODate).isValid());
    }

    // The limit cuts off the old end: of the three records the newest two remain, starting with
    // the same one as the full list.
    const HttpResult limited =
        call(fx.urls().at(2), "GET", "/transactions", {{"address", kAlice}, {"limit", "2"}});
    QCOMPARE(jsonOf(limited).toArray().size(), 2);
    QCOMPARE(jsonOf(limited).toArray().at(0), records.at(0));

    // A seeded older record sorts behind newer ones.
    devnet::Record old{
        QStringLiteral("admin_mint"), {}, kAlice, 1, QDateTime::fromSecsSinceEpoch(0, Qt::UTC), 0, {}};
    // The record is added last but dated 1970. It must come out last in a newest-first list, which
    // shows that the order follows the timestamps and not the order of insertion.
    fx.ledger().addRecord(old);
    const QJsonArray withOld =
        jsonOf(call(fx.urls().at(0), "GET", "/transactions", {{"address", kAlice}})).toArray();
    QCOMPARE(withOld.last()[QStringLiteral("timestamp")].toString(), QStringLiteral("1970-01-01T00:00:00Z"));
}

void TestDevnet::faucetGivesOnce() {
    devnet::DevnetOptions options;
    options.faucetAmount = 1000;
    DevnetFixture fx(options);

    QCOMPARE(
        jsonOf(call(fx.urls().at(0), "GET", "/balance", {{"address", kAlice}}))[QStringLiteral("balance")]
            .toDouble(),
        1000.0);
    // The second question goes to another node and the balance is still 1000. The nodes share the
    // knowledge of who has had the gift.
    QCOMPARE(
        jsonOf(call(fx.urls().at(1), "GET", "/balance", {{"address", kAlice}}))[QStringLiteral("balance")]
            .toDouble(),
        1000.0);
    // Bob has not been asked about before. A question for his history is enough to trigger the
    // gift, and the answer already contains it.
    const QJsonArray history =
        jsonOf(call(fx.urls().at(2), "GET", "/transactions", {{"address", kBob}})).toArray();
    QCOMPARE(history.size(), 1);
    QCOMPARE(history.at(0)[QStringLiteral("type")].toString(), QStringLiteral("admin_mint"));
    QCOMPARE(history.at(0)[QStringLiteral("to")].toString(), kBob);
    QCOMPARE(fx.ledger().records().size(), 2);

    // A malformed address is refused before the faucet acts, so the number of records stays at one
    // for each of the two addresses.
    QCOMPARE(call(fx.urls().at(0), "GET", "/balance", {{"address", "nonsense"}}).status, 400);
    QCOMPARE(fx.ledger().records().size(), 2);
}

void TestDevnet::statsAndReserve() {
    DevnetFixture fx;
    const QJsonValue empty = jsonOf(call(fx.urls().at(0), "GET", "/reserve"));
    // With no coins issued there is nothing to divide by, and the coverage is reported as a full
    // 100 percent.
    QCOMPARE(empty[QStringLiteral("coverage_percent")].toDouble(), 100.0);

    fx.ledger().mint(kAlice, 600);
    fx.ledger().mint(kBob, 400);
    const QJsonValue stats = jsonOf(call(fx.urls().at(0), "GET", "/stats"));
    QCOMPARE(stats[QStringLiteral("total_supply")].toDouble(), 1000.0);
    QCOMPARE(stats[QStringLiteral("total_addresses")].toInt(), 2);

    // As long as no reserve has been set, the node reports full backing whatever the supply.
    QCOMPARE(jsonOf(call(fx.urls().at(0), "GET", "/reserve"))[QStringLiteral("fully_backed")].toBool(), true);
    // At 10 VRNT per USDT, 50 USDT back 500 of the 1000 VRNT in circulation, which is 50 percent.
    fx.ledger().setReserveUsdt(50);
    const QJsonValue reserve = jsonOf(call(fx.urls().at(0), "GET", "/reserve"));
    QCOMPARE(reserve[QStringLiteral("coverage_percent")].toDouble(), 50.0);
    QCOMPARE(reserve[QStringLiteral("fully_backed")].toBool(), false);
}

void TestDevnet::versionTellsConfiguredUpdate() {
    devnet::DevnetOptions options;
    options.info.appVersion = QStringLiteral("1.2.0");
    options.info.downloadUrl = QStringLiteral("http://127.0.0.1:1/setup.exe");
    DevnetFixture fx(options);

    const QJsonValue version = jsonOf(call(fx.urls().at(0), "GET", "/version"));
    QCOMPARE(version[QStringLiteral("chain")].toString(), QStringLiteral("Varnet"));
    QCOMPARE(version[QStringLiteral("token")].toString(), QStringLiteral("VRNT"));
    // Only the type is checked, because this is the node's own version and not one of the values
    // configured above.
    QVERIFY(version[QStringLiteral("version")].isString());
    QCOMPARE(version[QStringLiteral("app_version")].toString(), QStringLiteral("1.2.0"));
    QCOMPARE(version[QStringLiteral("download_url")].toString(), options.info.downloadUrl);
}

void TestDevnet::redeemRules_data() {
    QTest::addColumn<double>("funds");
    QTest::addColumn<QString>("tron");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<bool>("payoutWorks");
    QTest::addColumn<QString>("error"); // empty: success
    QTest::addColumn<double>("balanceAfter");

    // 150 VRNT make a payout of 15 USDT. No fee is taken here, so 500 - 150 = 350 remain.
    QTest::newRow("pays 10 VRNT per USDT") << 500.0 << kTron << "150.0" << true << "" << 350.0;
    QTest::newRow("minimum exactly") << 100.0 << kTron << "100" << true << "" << 0.0;
    QTest::newRow("below minimum") << 500.0 << kTron << "99.99" << true
                                   << "Минимальная сумма продажи — 100.0 VRNT" << 500.0;
    // The amount passes the minimum of 100, so the refusal comes from the balance of 50 and the
    // message names it.
    QTest::newRow("too little VRNT") << 50.0 << kTron << "100" << true
                                     << "Недостаточно VRNT: доступно 50.0 VRNT" << 50.0;
    // One character is cut off a valid address, which leaves every other condition of the
    // redemption fulfilled.
    QTest::newRow("bad TRON address")
        << 500.0 << kTron.left(33) << "100" << true << "Некорректный TRON-адрес" << 500.0;
    QTest::newRow("failed payout keeps VRNT")
        << 500.0 << kTron << "100" << false << "TRON недоступен" << 500.0;
}

void TestDevnet::redeemRules() {
    QFETCH(double, funds);
    QFETCH(QString, tron);
    QFETCH(QString, amount);
    QFETCH(bool, payoutWorks);
    QFETCH(QString, error);
    QFETCH(double, balanceAfter);
    SKIP_UNLESS_DEVNET_IN_PROCESS("the payout hook is code of this program; tst_tron_simulator's endToEnd "
                                  "covers redemptions paid by the devnet's own TRON simulator");

    DevnetFixture fx;
    fx.ledger().mint(kAlice, funds);
    QList<QPair<QString, double>> payouts;
    // The hook takes the place of the real payout. It notes recipient and USDT amount, and its
    // result decides whether the redemption goes through, so the ledger can be tested against a
    // payout that fails.
    fx.ledger().setPayoutHook([&](const QString& to, double usdt) {
        payouts.append({to, usdt});
        return payoutWorks ? devnet::PayoutResult{true, QStringLiteral("ab").repeated(32), {}}
                           : devnet::PayoutResult{false, {}, QStringLiteral("TRON недоступен")};
    });

    const HttpResult result = call(fx.urls().at(0), "POST", "/redeem",
                                   {{"address", kAlice}, {"tron_address", tron}, {"amount", amount}});
    // A refused redemption is also answered with status 200 and tells its failure in "success" and
    // "error", unlike "/transfer", which answers 400.
    QCOMPARE(result.status, 200);
    const QJsonValue answer = jsonOf(result);
    QCOMPARE(answer[QStringLiteral("success")].toBool(), error.isEmpty());
    QCOMPARE(fx.ledger().balance(kAlice), balanceAfter);
    if (error.isEmpty()) {
        QCOMPARE(answer[QStringLiteral("tx_id")].toString(), QStringLiteral("ab").repeated(32));
        QCOMPARE(payouts, (QList<QPair<QString, double>>{{tron, amount.toDouble() / 10}}));
        QCOMPARE(fx.ledger().records().last().type, QStringLiteral("redeem"));
    } else {
        QCOMPARE(answer[QStringLiteral("error")].toString(), error);
    }
}

void TestDevnet::registrationsAreRecorded() {
    DevnetFixture fx;
    QCOMPARE(call(fx.urls().at(2), "POST", "/register_fcm_token", {{"address", kAlice}, {"token", "abc:1"}})
                 .status,
             200);
    QCOMPARE(call(fx.urls().at(2), "POST", "/register_fcm_token", {{"address", kAlice}}).status, 400);
    QCOMPARE(fx.node(2).registrations(), (QList<QPair<QString, QString>>{{kAlice, "abc:1"}}));
    // The refused call without a token counts as a request, though it left no registration behind.
    QCOMPARE(fx.node(2).requestCount(QStringLiteral("/register_fcm_token")), 2);
}

void TestDevnet::unknownPathAndWrongMethod() {
    DevnetFixture fx;
    QCOMPARE(call(fx.urls().at(0), "GET", "/nothing").status, 404);
    QCOMPARE(call(fx.urls().at(0), "GET", "/transfer", {{"from", kAlice}}).status, 405);
    QCOMPARE(call(fx.urls().at(0), "POST", "/balance", {{"address", kAlice}}).status, 405);
}

void TestDevnet::stateSurvivesRestart() {
    SKIP_UNLESS_DEVNET_IN_PROCESS("the state file would be a path of this program, which the devnet's "
                                  "process cannot open");
    QTemporaryDir dir;
    devnet::DevnetOptions options;
    options.stateFile = dir.filePath(QStringLiteral("ledger.json"));
    options.faucetAmount = 50;
    {
        // The inner block ends the first devnet before a second one is started on the same state
        // file.
        DevnetFixture fx(options);
        call(fx.urls().at(0), "GET", "/balance", {{"address", kAlice}});
        QVERIFY(fx.ledger().transfer(kAlice, kBob, 20).ok);
    }
    DevnetFixture again(options);
    // The faucet gave 50, of which 20 went to Bob and 1 to the fee, leaving 29. The two records
    // are that gift and the transfer.
    QCOMPARE(again.ledger().balance(kAlice), 29.0);
    QCOMPARE(again.ledger().balance(kBob), 20.0);
    QCOMPARE(again.ledger().records().size(), 2);
    // The faucet remembers it already gave.
    call(again.urls().at(0), "GET", "/balance", {{"address", kAlice}});
    QCOMPARE(again.ledger().balance(kAlice), 29.0);
}

void TestDevnet::faultParse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<Fault>>("expected");

    QTest::newRow("down") << "down" << std::optional(Fault::down());
    QTest::newRow("hang") << "hang" << std::optional(Fault::hang());
    QTest::newRow("slow") << "slow:250" << std::optional(Fault::slow(250));
    // Only the first two colons separate fields. The body keeps its own colon and reads "busy: try
    // later".
    QTest::newRow("status with body")
        << "status:503:busy: try later" << std::optional(Fault::answer(503, "busy: try later"));
    QTest::newRow("status without body") << "status:500" << std::optional(Fault::answer(500, ""));
    Fault onePath = Fault::garbage();
    onePath.path = QStringLiteral("/balance");
    QTest::newRow("one path") << "garbage@/balance" << std::optional(onePath);
    QTest::newRow("unknown kind") << "explode" << std::optional<Fault>();
    QTest::newRow("slow without time") << "slow" << std::optional<Fault>();
    QTest::newRow("status without reason phrase") << "status:299" << std::optional<Fault>();
}

void TestDevnet::faultParse() {
    QFETCH(QString, text);
    QFETCH(std::optional<Fault>, expected);

    const std::optional<Fault> parsed = Fault::parse(text);
    // Presence is compared first, so that the field comparisons below never dereference an empty
    // optional on either side.
    QCOMPARE(parsed.has_value(), expected.has_value());
    if (!parsed)
        return;
    QCOMPARE(parsed->kind, expected->kind);
    QCOMPARE(parsed->delayMs, expected->delayMs);
    QCOMPARE(parsed->status, expected->status);
    QCOMPARE(parsed->body, expected->body);
    QCOMPARE(parsed->path, expected->path);
}

void TestDevnet::downNodeComesBackOnSamePort() {
    DevnetFixture fx;
    const QString url = fx.urls().at(1);
    // A node that is down does not listen, so the client sees a refused connection and knows that
    // nothing was sent.
    fx.node(1).setFault(Fault::down());
    const HttpResult refused = call(url, "GET", "/stats");
    QVERIFY(!refused.sent);
    QCOMPARE(refused.error, QNetworkReply::ConnectionRefusedError);

    fx.node(1).setFault(Fault::none());
    QCOMPARE(fx.urls().at(1), url);
    QCOMPARE(call(url, "GET", "/stats").status, 200);
    // The attempt made while the node was down never reached it and is missing from its log, so
    // only the second request counts.
    QCOMPARE(fx.node(1).requestCount(), 1);
    QCOMPARE(fx.node(1).requests().first().method, QByteArray("GET"));
}

void TestDevnet::slowNodeStillAnswers() {
    DevnetFixture fx;
    fx.node(0).setFault(Fault::slow(50));
    const HttpResult result = call(fx.urls().at(0), "GET", "/version");
    QVERIFY(result.answered());
    QCOMPARE(jsonOf(result)[QStringLiteral("chain")].toString(), QStringLiteral("Varnet"));
}

void TestDevnet::lostAnswerStillTransfers_data() {
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("status");
    QTest::newRow("bad gateway") << Fault::lost(502) << 502;
    // Without a gateway's answer there is no status line at all, which the client reports as
    // status 0.
    QTest::newRow("connection closed") << Fault::lost() << 0;
}

// The node carries the transfer out and the client never learns it: a gateway answers in its place,
// or the connection closes.
void TestDevnet::lostAnswerStillTransfers() {
    QFETCH(Fault, fault);
    QFETCH(int, status);
    DevnetFixture fx;
    fx.ledger().mint(kAlice, 30.0);
    fx.node(0).setFault(fault);
    const HttpResult result = call(fx.urls().at(0), "POST", QStringLiteral("/transfer"),
                                   {{"from", kAlice}, {"to", kBob}, {"amount", "10"}});
    QCOMPARE(result.status, status);
    QVERIFY(!result.text.contains(QStringLiteral("success")));
    QCOMPARE(fx.ledger().balance(kAlice), 19.0); // the amount and the fee of 1
    QCOMPARE(fx.ledger().balance(kBob), 10.0);
}

void TestDevnet::delayedCannedAnswer_data() {
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<int>("deadlineMs");
    QTest::addColumn<bool>("answered");
    QTest::newRow("at once") << 0 << 5000 << true;
    QTest::newRow("late, client waits") << 50 << 5000 << true;
    // The answer is due after a minute but the client gives up after 100 ms, so the row ends
    // quickly and must show a timeout.
    QTest::newRow("later than the client waits") << 60000 << 100 << false;
}

void TestDevnet::delayedCannedAnswer() {
    QFETCH(int, delayMs);
    QFETCH(int, deadlineMs);
    QFETCH(bool, answered);
    DevnetFixture fx;
    Fault fault = Fault::answer(200, "[{\"type\":\"mint\"}]", "application/json");
    fault.delayMs = delayMs;
    // The path confines the fault to "/transactions". The request for "/stats" at the end relies
    // on this, also in the row where the first answer is still held back.
    fault.path = QStringLiteral("/transactions");
    fx.node(0).setFault(fault);

    HttpRequest request;
    request.url = HttpClient::withQuery(QUrl(fx.urls().at(0) + QStringLiteral("/transactions")),
                                        {{QStringLiteral("address"), kAlice}});
    request.deadlineMs = deadlineMs;
    const HttpResult result = QCoro::waitFor(HttpClient::send(request));
    QCOMPARE(result.answered(), answered);
    QCOMPARE(result.timedOut, !answered);
    if (answered)
        QCOMPARE(result.body, QByteArray("[{\"type\":\"mint\"}]"));
    // Other paths of the node are not held back.
    QCOMPARE(call(fx.urls().at(0), "GET", "/stats").status, 200);
}

void TestDevnet::strictServersWantBodyLength_data() {
    QTest::addColumn<bool>("strict");
    QTest::addColumn<bool>("toTron");
    QTest::addColumn<QByteArray>("request"); // the request line, then header lines
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");

    // This holds only the request line with its line end. The test appends the remaining headers
    // and the empty line, so a row can put its own header lines in between.
    const QByteArray transfer =
        "POST /transfer?from=" + kAlice.toLatin1() + "&to=" + kBob.toLatin1() + "&amount=10.0 HTTP/1.1\r\n";
    QTest::newRow("POST without length") << true << false << transfer << QByteArray() << 411;
    QTest::newRow("Content-Length 0") << true << false << transfer + "Content-Length: 0\r\n"
                                      << QByteArray() << 200;
    QTest::newRow("header name in lower case") << true << false << transfer + "content-length: 0\r\n"
                                               << QByteArray() << 200;
    // A chunked body declares its extent by its chunks instead of a length, so the strict server
    // accepts it. The body here is just the closing chunk of size zero.
    QTest::newRow("chunked") << true << false << transfer + "Transfer-Encoding: chunked\r\n"
                             << QByteArray("0\r\n\r\n") << 200;
    QTest::newRow("GET needs no length")
        << true << false << "GET /balance?address=" + kAlice.toLatin1() + " HTTP/1.1\r\n"
        << QByteArray() << 200;
    // The same request that a strict server answers with 411 is carried out once strictness is
    // off.
    QTest::newRow("lenient server takes it") << false << false << transfer << QByteArray() << 200;

    const QByteArray getAccount = "POST /wallet/getaccount HTTP/1.1\r\nContent-Type: application/json\r\n";
    QTest::newRow("TRON: POST without length") << true << true << getAccount << QByteArray() << 411;
    QTest::newRow("TRON: with its length") << true << true << getAccount + "Content-Length: 2\r\n"
                                           << QByteArray("{}") << 200;
}

void TestDevnet::strictServersWantBodyLength() {
    QFETCH(bool, strict);
    QFETCH(bool, toTron);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, body);
    QFETCH(int, status);

    devnet::DevnetOptions options;
    options.strict = strict;
    devnet::Devnet net(options);
    QVERIFY(net.start());
    net.ledger().mint(kAlice, 100);
    const quint16 port = toTron ? net.tron()->port() : net.node(0).port();

    // "Connection: close" makes the server end the connection after its answer, which rawStatus()
    // waits for.
    QCOMPARE(rawStatus(port, request + "Host: 127.0.0.1\r\nConnection: close\r\n\r\n" + body), status);
    // The request arrived and was logged either way; a refused one was not carried out.
    QCOMPARE(toTron ? net.tron()->requestCount() : net.node(0).requestCount(), 1);
    // Only the transfer rows move money: Bob has 10 after a 200 and nothing after a 411.
    if (!toTron && request.startsWith("POST"))
        QCOMPARE(net.ledger().balance(kBob), status == 200 ? 10.0 : 0.0);
}

QTEST_GUILESS_MAIN(TestDevnet)
#include "tst_devnet.moc"
