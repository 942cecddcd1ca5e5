// ApiService against three real nodes on 127.0.0.1: the failover walk, the per-operation rules,
// the exhaustion results, and the two state-changing calls that must never run twice.

#include "app/services/api_service.h"
#include "app/services/http_client.h"
#include "tests/common/devnet_fixture.h"
#include "tests/common/test_env.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <QCoro/QCoroTask>

#include <limits>

using devnet::Fault;

// Test tables carry their values through QMetaType. The macro has to stand outside any namespace,
// hence the full name in spite of the using declaration above.
Q_DECLARE_METATYPE(devnet::Fault)
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(RedeemAnswer)

namespace {

// Short deadlines for the cases where a node never answers; ample for a loopback answer.
constexpr double kFastDeadlines = 0.05;

// Holds one of two results: a balance with an empty error, or no balance with the message of the
// ApiError.
struct BalanceOutcome {
    std::optional<double> balance;
    QString error;
};

// QCoro::waitFor never returns from a task that throws, so the failure is caught in a coroutine.
QCoro::Task<BalanceOutcome> balanceOf(QString address) {
    BalanceOutcome outcome;
    try {
        // A throw here skips the assignment, so the balance stays empty and the handler fills in
        // the error. Only ApiError is caught; another exception would leave the coroutine.
        outcome.balance = co_await ApiService::getBalance(address);
    } catch (const ApiError& error) {
        outcome.error = error.message();
    }
    co_return outcome;
}

QByteArray jsonText(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// With the default empty path the fault applies whatever the request: in
// unreadableAnswersFailTheNode one such fault spoils both the balance and the stats call.
Fault jsonAnswer(int status, const QByteArray& body, const QString& path = {}) {
    Fault fault = Fault::answer(status, body, "application/json");
    fault.path = path;
    return fault;
}

// Shared by all cases, while each test builds its own DevnetFixture and so starts from its own
// ledger; money minted in one does not show up in another.
const QString kAlice = DevnetFixture::address(0xa11ce);
const QString kBob = DevnetFixture::address(0xb0b);
const QString kTron = QStringLiteral("TR7NHqjeKQxGTCi8q8ZY4pL8otSzgjLj6t");

} // namespace

// The cases share one shape: start the nodes, point the configuration at them, spoil the first
// node, run one call to its end, then check the answer and how many requests the nodes logged. The
// counts matter as much as the answers, since they alone show whether the walk went on, stopped or
// sent something twice. The fixture is declared before the scoped configuration, so the nodes
// outlive the settings that name them.
class TestApiService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstNodeDownEveryOperationAnsweredBySecond();
    void readingOperationSkipsHungNode();
    void allNodesUnreachable();
    // Qt Test pairs a table with its test by name, so a slot and its _data twin must be renamed
    // together.
    void balanceRules_data();
    void balanceRules();
    void transactionsRules_data();
    void transactionsRules();
    void reserveErrorEndsWalk();
    void reserveDocumentPassedThrough();
    void statsRules_data();
    void statsRules();
    void versionRules_data();
    void versionRules();
    void unreadableAnswersFailTheNode_data();
    void unreadableAnswersFailTheNode();
    void transferRefusalEndsWalk();
    void transferAmountText_data();
    void transferAmountText();
    void transferUnansweredIsNotRepeated_data();
    void transferUnansweredIsNotRepeated();
    void stateChangesFailOverWhenConnectionNeverOpens();
    void transferMovesMoneyOnTheLedger();
    void queryValuesCannotAddKeys();
    void redeemRules_data();
    void redeemRules();
    void redeemUnansweredIsNotRepeated_data();
    void redeemUnansweredIsNotRepeated();
};

// The reads come before the transfer and the sale on purpose: the single history record is the
// mint itself, and the supply is still the minted 500.
void TestApiService::firstNodeDownEveryOperationAnsweredBySecond() {
    DevnetFixture fx;
    ScopedConfig cfg(fx.config());
    fx.ledger().mint(kAlice, 500);
    fx.node(0).setFault(Fault::down());

    const BalanceOutcome balance = QCoro::waitFor(balanceOf(kAlice));
    QCOMPARE(balance.balance, std::optional<double>(500.0));
    QCOMPARE(QCoro::waitFor(ApiService::getTransactions(kAlice)).size(), 1);
    QVERIFY(QCoro::waitFor(ApiService::getReserve()).has_value());
    QCOMPARE(QCoro::waitFor(ApiService::getStats()).totalSupply, std::optional<double>(500.0));
    QCOMPARE(QCoro::waitFor(ApiService::getVersion()).node, fx.urls().at(1));

    const TransferResult transfer = QCoro::waitFor(ApiService::transfer(kAlice, kBob, 10));
    QVERIFY2(transfer.success, qPrintable(transfer.error));
    QCOMPARE(transfer.node, fx.urls().at(1));

    const RedeemAnswer redeem = QCoro::waitFor(ApiService::redeemVrnt(kAlice, kTron, 100));
    QCOMPARE(redeem.success, true);

    // A node that is down logs nothing. The seven requests at the second node are the five reads,
    // the transfer and the sale, one each, and the third node is not needed.
    QCOMPARE(fx.node(0).requestCount(), 0);
    QCOMPARE(fx.node(1).requestCount(), 7);
    QCOMPARE(fx.node(2).requestCount(), 0);
}

void TestApiService::readingOperationSkipsHungNode() {
    DevnetFixture fx;
    ScopedConfig cfg(fx.config());
    // Without the shorter deadlines the test would sit through the full time-out of the hung node.
    ScopedDeadlineScale fast(kFastDeadlines);
    fx.ledger().mint(kAlice, 42);
    fx.node(0).setFault(Fault::hang());

    QCOMPARE(QCoro::waitFor(balanceOf(kAlice)).balance, std::optional<double>(42.0));
    // Unlike a node that is down, the hung one did receive the request. A read may be asked again
    // elsewhere, so the walk goes on after the time-out; transferUnansweredIsNotRepeated shows the
    // opposite rule.
    QCOMPARE(fx.node(0).requestCount(QStringLiteral("/balance")), 1);
    QCOMPARE(fx.node(1).requestCount(QStringLiteral("/balance")), 1);
    QCOMPARE(fx.node(2).requestCount(), 0);
}

// Each operation reports exhaustion in its own way: the balance throws, the history is empty, the
// reserve is absent, the stats are zeros, the version is dashes, and the transfer and the sale
// return a failure with a text.
void TestApiService::allNodesUnreachable() {
    DevnetFixture fx;
    ScopedConfig cfg(fx.config());
    fx.setAllFaults(Fault::down());

    QCOMPARE(QCoro::waitFor(balanceOf(kAlice)).error, QStringLiteral("Нет связи с сетью Varnet"));
    QVERIFY(QCoro::waitFor(ApiService::getTransactions(kAlice)).isEmpty());
    QVERIFY(!QCoro::waitFor(ApiService::getReserve()).has_value());

    const NetworkStats stats = QCoro::waitFor(ApiService::getStats());
    // Zeros, not empty optionals: an empty figure means that a node did answer but the figure was
    // not a number, as in statsRules.
    QCOMPARE(stats.totalSupply, std::optional<double>(0.0));
    QCOMPARE(stats.totalAddresses, std::optional<qint64>(0));

    const VersionMap version = QCoro::waitFor(ApiService::getVersion());
    const QString dash = QStringLiteral("—");
    QCOMPARE(version.version, dash);
    QCOMPARE(version.chain, dash);
    QCOMPARE(version.token, dash);
    QCOMPARE(version.node, dash);

    const TransferResult transfer = QCoro::waitFor(ApiService::transfer(kAlice, kBob, 1));
    QVERIFY(!transfer.success);
    QCOMPARE(transfer.error, QStringLiteral("Нет связи с сетью Varnet"));

    const RedeemAnswer redeem = QCoro::waitFor(ApiService::redeemVrnt(kAlice, kTron, 100));
    QCOMPARE(redeem.success, false);
    // The sale has a wording of its own here, different from the text that the balance and the
    // transfer share.
    QCOMPARE(redeem.error, QStringLiteral("Нет связи с сервером"));
}

// The second fault is set on both remaining nodes, so a row asks two nodes when the second answer
// is good and three when it is bad too. The figures differ between the answers of a row, which
// shows whose was used.
void TestApiService::balanceRules_data() {
    QTest::addColumn<Fault>("first");
    QTest::addColumn<Fault>("second");
    QTest::addColumn<std::optional<double>>("expected");
    QTest::addColumn<int>("nodesAsked");

    QTest::newRow("500 then 200 with 12") << jsonAnswer(500, "oops") << jsonAnswer(200, R"({"balance": 12})")
                                          << std::optional<double>(12.0) << 2;
    // The body is a valid balance of 1, so getting 2.5 proves that the status alone rejected it:
    // only 200 is accepted.
    QTest::newRow("201 counts as another status")
        << jsonAnswer(201, R"({"balance": 1})") << jsonAnswer(200, R"({"balance": 2.5})")
        << std::optional<double>(2.5) << 2;
    QTest::newRow("302 is not followed")
        << jsonAnswer(302, R"({"balance": 1})") << jsonAnswer(200, R"({"balance": 3})")
        << std::optional<double>(3.0) << 2;
    QTest::newRow("missing balance fails the node")
        << jsonAnswer(200, R"({"saldo": 1})") << jsonAnswer(200, R"({"balance": 4})")
        << std::optional<double>(4.0) << 2;
    // Text is not converted to a number, even when it reads as one.
    QTest::newRow("text balance fails the node")
        << jsonAnswer(200, R"({"balance": "5"})") << jsonAnswer(200, R"({"balance": 6})")
        << std::optional<double>(6.0) << 2;
    QTest::newRow("array answer fails the node")
        << jsonAnswer(200, R"([{"balance": 7}])") << jsonAnswer(200, R"({"balance": 8})")
        << std::optional<double>(8.0) << 2;
    // The second node is healthy but stays unasked, since the first good answer ends the walk.
    QTest::newRow("real balance") << jsonAnswer(200, R"({"balance": 0.25})") << Fault::none()
                                  << std::optional<double>(0.25) << 1;
    // The 404 fails on its status, and the two null bodies fail because null is not an object, so
    // all three nodes are used up.
    QTest::newRow("no node gives one")
        << jsonAnswer(404, "") << jsonAnswer(200, "null") << std::optional<double>() << 3;
}

void TestApiService::balanceRules() {
    QFETCH(Fault, first);
    QFETCH(Fault, second);
    QFETCH(std::optional<double>, expected);
    QFETCH(int, nodesAsked);

    DevnetFixture fx;
    ScopedConfig cfg(fx.config());
    fx.node(0).setFault(first);
    fx.node(1).setFault(second);
    fx.node(2).setFault(second);

    const BalanceOutcome outcome = QCoro::waitFor(balanceOf(kAlice));
    QCOMPARE(outcome.balance, expected);
    if (!expected)
        QCOMPARE(outcome.error, QStringLiteral("Нет связи с сетью Varnet"));
    QCOMPARE(fx.totalRequests(), nodesAsked);
    // The log keeps the query as it was sent, still encoded, so this checks the exact text on the
    // wire.
    QCOMPARE(fx.node(0).requests().first().query, QStringLiteral("address=") + kAlice);
}

// Only the first node is scripted. The others answer from the ledger, where one mint makes one
// record, so a count of 1 with two nodes asked means the answer came from the second.
void TestApiService::transactionsRules_data() {
    QTest::addColumn<QByteArray>("firstBody");
    QTest::addColumn<int>("expectedCount");
    QTest::addColumn<int>("nodesAsked");

    QTest::newRow("null is an empty list at once") << QByteArray("null") << 0 << 1;
    QTest::newRow("empty array") << QByteArray("[]") << 0 << 1;
    // The second record has nothing but an amount and still counts; missing members do not fail
    // the answer.
    QTest::newRow("array of records")
        << QByteArray(R"([{"type":"transfer","amount":1},{"amount":2}])") << 2 << 1;
    QTest::newRow("object fails the node") << QByteArray("{}") << 1 << 2;
    // One bad element discards the whole list, including the good record before it, and the next
    // node is asked.
    QTest::newRow("element not an object fails the node") << QByteArray(R"([{"amount":1}, 5])") << 1 << 2;
    QTest::newRow("number fails the node") << QByteArray("17") << 1 << 2;
}

void TestApiService::transactionsRules() {
    QFETCH(QByteArray, firstBody);
    QFETCH(int, expectedCount);
    QFETCH(int, nodesAsked);

    DevnetFixture fx;
    ScopedConfig cfg(fx.config());
    fx.ledger().mint(kAlice, 3);
    fx.node(0).setFault(jsonAnswer(200, firstBody));

    const QList<Transaction> records = QCoro::waitFor(ApiService::getTransactions(kAlice));
    QCOMPARE(records.size(), expectedCount);
    QCOMPARE(fx.totalRequests(), nodesAsked);
    // The limit of 50 goes out with the request although the caller did not give one.
    QCOMPARE(fx.node(0).requests().first().query, QStringLiteral("address=%1&limit=50").arg(kAlice));
}

// A readable error object is an answer, not a failed node: the walk ends although the two healthy
// nodes behind it could have given a reserve.
void TestApiService::reserveErrorEndsWalk() {
    DevnetFixture fx;
    ScopedConfig cfg(fx.config());
    fx.node(0).setFault(jsonAnswer(200, R"({"error": "reserve unavailable"})"));

    QVERIFY(!QCoro::waitFor(ApiService::getReserve()).has_value());
    QCOMPARE(fx.node(1).requestCount(), 0);
    QCOMPARE(fx.node(2).requestCount(), 0);
}

void TestApiService::reserveDocumentPassedThrough() {
    DevnetFixture fx;
    ScopedConfig cfg(fx.config());
    // An error member that is null does not count as an error, so the rest of the document is
    // used.
    fx.node(0).setFault(
        jsonAnswer(200, R"({"error": null, "coverage_percent": 87.5, "fully_backed": null})"));

    const std::optional<Reserve> reserve = QCoro::waitFor(ApiService::getReserve());
    QVERIFY(reserve.has_value());
    QCOMPARE(reserve->coveragePercent, std::optional<double>(87.5));
    QVERIFY(!reserve->fullyBacked.has_value());
    // A null figure is absent but still readable, which keeps it apart from a value of the wrong
    // type.
    QVERIFY(reserve->fullyBackedReadable);
    QCOMPARE(fx.totalRequests(), 1);
}

// The fallback figures 250 and 1 come from the ledger, where a single address holds the minted
// 250; seeing them means the first answer was rejected.
void TestApiService::statsRules_data() {
    QTest::addColumn<QByteArray>("firstBody");
    QTest::addColumn<std::optional<double>>("supply");
    QTest::addColumn<std::optional<qint64>>("addresses");
    QTest::addColumn<int>("nodesAsked");

    using Supply = std::optional<double>;
    using Count = std::optional<qint64>;
    QTest::newRow("object") << QByteArray(R"({"total_supply": 1000, "total_addresses": 3})") << Supply(1000.0)
                            << Count(3) << 1;
    QTest::newRow("array fails the node") << QByteArray("[1]") << Supply(250.0) << Count(1) << 2;
    QTest::newRow("null fails the node") << QByteArray("null") << Supply(250.0) << Count(1) << 2;
    // An object settles it; a figure that is not a number is absent, and the screen says so.
    QTest::newRow("figures not numbers")
        << QByteArray(R"({"total_supply": "5", "total_addresses": null})") << Supply() << Count() << 1;
    // Truncation gives -3 for -3.9, where rounding down or to the nearest would give -4.
    QTest::newRow("count cut toward zero")
        << QByteArray(R"({"total_supply": 0.5, "total_addresses": -3.9})") << Supply(0.5) << Count(-3) << 1;
    // 1e300 does not fit into qint64, and converting it directly is undefined in C++, so it has to
    // be limited to the largest value first.
    QTest::newRow("count clamped") << QByteArray(R"({"total_supply": 1, "total_addresses": 1e300})")
                                   << Supply(1.0) << Count(std::numeric_limits<qint64>::max()) << 1;
}

void TestApiService::statsRules() {
    QFETCH(QByteArray, firstBody);
    QFETCH(std::optional<double>, supply);
    QFETCH(std::optional<qint64>, addresses);
    QFETCH(int, nodesAsked);

    DevnetFixture fx;
    ScopedConfig cfg(fx.config());
    fx.ledger().mint(kAlice, 250);
    fx.node(0).setFault(jsonAnswer(200, firstBody));

    const NetworkStats stats = QCoro::waitFor(ApiService::getStats());
    QCOMPARE(stats.totalSupply, supply);
    QCOMPARE(stats.totalAddresses, addresses);
    QCOMPARE(fx.totalRequests(), nodesAsked);
}

void TestApiService::versionRules_data() {
    QTest::addColumn<QByteArray>("firstBody");
    QTest::addColumn<QStringList>("expected"); // version, chain, token
    QTest::addColumn<int>("answeringNode");

    const QString dash = QStringLiteral("—");
    // A missing member and a null one both become a dash, and the answer still counts as good.
    QTest::newRow("only chain") << QByteArray(R"({"chain": "Varnet"})") << QStringList{dash, "Varnet", dash}
                                << 0;
    QTest::newRow("nulls are dashes") << QByteArray(R"({"version": null, "chain": "X", "token": "VRNT"})")
                                      << QStringList{dash, "X", "VRNT"} << 0;
    // One value of the wrong type rejects the whole answer: the chain is not kept, and all three
    // texts come from the second node.
    QTest::newRow("non-text value fails the node")
        << QByteArray(R"({"version": 2, "chain": "Varnet"})") << QStringList{"1.0.0", "Varnet", "VRNT"} << 1;
    QTest::newRow("not an object fails the node")
        << QByteArray(R"("1.0.0")") << QStringList{"1.0.0", "Varnet", "VRNT"} << 1;
}

void TestApiService::versionRules() {
    QFETCH(QByteArray, firstBody);
    QFETCH(QStringList, expected);
    QFETCH(int, answeringNode);

    DevnetFixture fx;
    ScopedConfig cfg(fx.config());
    fx.node(0).setFault(jsonAnswer(200, firstBody));

    const VersionMap version = QCoro::waitFor(ApiService::getVersion());
    QCOMPARE(QStringList({version.version, version.chain, version.token}), expected);
    // The scripted bodies name no node, so this URL can only come from the walk, which records who
    // answered.
    QCOMPARE(version.node, fx.urls().at(answeringNode));
}

void TestApiService::unreadableAnswersFailTheNode_data() {
    QTest::addColumn<Fault>("first");

    QTest::newRow("not JSON") << Fault::garbage();
    QTest::newRow("connection closed mid-body") << Fault::truncate();
    QTest::newRow("closed without an answer") << Fault::drop();
    // The padding alone is as long as the limit, so the JSON around it pushes the body over. The
    // balance of 1 at the start must not be picked out of it.
    QTest::newRow("body larger than the limit") << jsonAnswer(
        200, "{\"balance\": 1, \"pad\": \"" + QByteArray(ApiService::maxAnswerBytes, 'x') + "\"}");
    // The bytes FF and FE cannot occur in UTF-8. The damage sits outside the balance, yet the
    // whole body is refused.
    QTest::newRow("invalid UTF-8") << jsonAnswer(200, "{\"balance\": 1, \"x\": \"\xff\xfe\"}");
    QTest::newRow("unknown charset") << Fault::answer(200, R"({"balance": 1})",
                                                      "application/json; charset=x-nope");
}

void TestApiService::unreadableAnswersFailTheNode() {
    QFETCH(Fault, first);

    DevnetFixture fx;
    ScopedConfig cfg(fx.config());
    fx.ledger().mint(kAlice, 77);
    fx.node(0).setFault(first);

    QCOMPARE(QCoro::waitFor(balanceOf(kAlice)).balance, std::optional<double>(77.0));
    QCOMPARE(QCoro::waitFor(ApiService::getStats()).totalSupply, std::optional<double>(77.0));
    // One balance call and one stats call. The ledger holds 77 while the scripted bodies say 1, so
    // a lenient reader would show up in the values as well.
    QCOMPARE(fx.node(1).requestCount(), 2);
}

// The same status 500 sends a balance query on to the next node. For a transfer it is the node's
// decision: the body becomes the error text and no other node is asked.
void TestApiService::transferRefusalEndsWalk() {
    DevnetFixture fx;
    ScopedConfig cfg(fx.config());
    fx.node(0).setFault(Fault::answer(500, "Узел перегружен"));

    const TransferResult result = QCoro::waitFor(ApiService::transfer(kAlice, kBob, 5));
    QVERIFY(!result.success);
    QCOMPARE(result.error, QStringLiteral("Узел перегружен"));
    QCOMPARE(fx.node(1).requestCount(), 0);
    QCOMPARE(fx.node(2).requestCount(), 0);

    // A real refusal: the node's readable text reaches the user unchanged.
    fx.node(0).setFault(Fault::none());
    // Nothing was minted in this test, so the real node refuses for lack of funds.
    const TransferResult poor = QCoro::waitFor(ApiService::transfer(kAlice, kBob, 5));
    QVERIFY(!poor.success);
    QVERIFY2(poor.error.startsWith(QStringLiteral("Недостаточно средств")), qPrintable(poor.error));
}

void TestApiService::transferAmountText_data() {
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("queryTail");

    QTest::newRow("whole") << 5.0 << QStringLiteral("&amount=5.0");
    QTest::newRow("tenth") << 0.1 << QStringLiteral("&amount=0.1");
    QTest::newRow("exponent") << 2.5e-7 << QStringLiteral("&amount=2.5e-7");
    // A bare plus in a query is commonly read as a space, which would turn 1e+21 into "1e 21", so
    // it is sent as %2B.
    QTest::newRow("positive exponent is encoded") << 1e21 << QStringLiteral("&amount=1e%2B21");
}

void TestApiService::transferAmountText() {
    QFETCH(double, amount);
    QFETCH(QString, queryTail);

    DevnetFixture fx;
    ScopedConfig cfg(fx.config());
    // The result is ignored: the sender has no money, and only the logged request is of interest.
    QCoro::waitFor(ApiService::transfer(kAlice, kBob, amount));

    const devnet::LoggedRequest request = fx.node(0).requests().first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, QStringLiteral("/transfer"));
    QCOMPARE(request.query, QStringLiteral("from=%1&to=%2").arg(kAlice, kBob) + queryTail);
}

// In each of these cases the node has the request, or may have it, and the client cannot tell
// whether the money moved. The sale test uses the same rows.
void TestApiService::transferUnansweredIsNotRepeated_data() {
    QTest::addColumn<Fault>("first");

    QTest::newRow("no answer within the time-out") << Fault::hang();
    QTest::newRow("answer later than the time-out") << Fault::slow(60000);
    QTest::newRow("connection closed mid-answer") << Fault::truncate();
    // QtNetwork would send this one again on a new connection; it must reach the node only once.
    QTest::newRow("connection closed without an answer") << Fault::drop();
}

void TestApiService::transferUnansweredIsNotRepeated() {
    QFETCH(Fault, first);

    DevnetFixture fx;
    ScopedConfig cfg(fx.config());
    ScopedDeadlineScale fast(kFastDeadlines);
    // With the amount covered, the transfer could really have been carried out, which is the case
    // that the warning text is about.
    fx.ledger().mint(kAlice, 100);
    fx.node(0).setFault(first);

    const TransferResult result = QCoro::waitFor(ApiService::transfer(kAlice, kBob, 10));
    QVERIFY(!result.success);
    QCOMPARE(
        result.error,
        QStringLiteral("Нет ответа от узла: перевод мог быть выполнен. Проверьте историю перед повтором."));
    // One request in total guards against two kinds of repetition: the network library sending it
    // again to the same node, and the walk passing it to the next.
    QCOMPARE(fx.node(0).requestCount(), 1);
    QCOMPARE(fx.node(1).requestCount(), 0);
    QCOMPARE(fx.node(2).requestCount(), 0);
}

// If no connection opens, the request cannot have reached the node, so even a state-changing call
// may move on. This is the limit of the no-repeat rule tested above.
void TestApiService::stateChangesFailOverWhenConnectionNeverOpens() {
    DevnetFixture fx;
    UnreachablePort unreachable;
    Config config = fx.config();
    // Only the first address is replaced; the second still points to the fixture's second node,
    // which has to answer.
    config.nodes[0] = unreachable.url();
    ScopedConfig cfg(config);
    ScopedDeadlineScale fast(kFastDeadlines);
    fx.ledger().mint(kAlice, 500);

    const TransferResult transfer = QCoro::waitFor(ApiService::transfer(kAlice, kBob, 10));
    QVERIFY2(transfer.success, qPrintable(transfer.error));
    QCOMPARE(transfer.node, fx.urls().at(1));

    const RedeemAnswer redeem = QCoro::waitFor(ApiService::redeemVrnt(kAlice, kTron, 100));
    QCOMPARE(redeem.success, true);
    QCOMPARE(fx.node(1).requestCount(), 2);
    // 500 - 10 - 1 - 100 = 389: the sender pays 1 on top of the transferred amount, and the sale
    // costs nothing extra.
    QCOMPARE(fx.ledger().balance(kAlice), 389.0);
}

void TestApiService::transferMovesMoneyOnTheLedger() {
    DevnetFixture fx;
    ScopedConfig cfg(fx.config());
    fx.ledger().mint(kAlice, 100);

    const TransferResult result = QCoro::waitFor(ApiService::transfer(kAlice, kBob, 25.5));
    QVERIFY2(result.success, qPrintable(result.error));
    QCOMPARE(result.node, fx.urls().at(0));
    // 100 - 25.5 - 1 = 73.5, with the extra 1 taken from the sender, while the recipient gets the
    // full 25.5. These values are exact in binary, so comparing with == is fine here.
    QCOMPARE(QCoro::waitFor(balanceOf(kAlice)).balance, std::optional<double>(73.5));
    QCOMPARE(QCoro::waitFor(balanceOf(kBob)).balance, std::optional<double>(25.5));

    const QList<Transaction> history = QCoro::waitFor(ApiService::getTransactions(kBob));
    // The mint to the sender is missing here because the history is kept by address.
    QCOMPARE(history.size(), 1);
    QCOMPARE(history.first().type, QStringLiteral("transfer"));
    QCOMPARE(history.first().from, kAlice);
    QCOMPARE(history.first().to, kBob);
    QCOMPARE(history.first().amount, 25.5);
}

void TestApiService::queryValuesCannotAddKeys() {
    DevnetFixture fx;
    ScopedConfig cfg(fx.config());
    fx.ledger().mint(kAlice, 2000);

    // If this text went into the query unencoded, it would add a second amount of 999, which the
    // minted 2000 would cover.
    const QString sneaky = kBob + QStringLiteral("&amount=999");
    const TransferResult result = QCoro::waitFor(ApiService::transfer(kAlice, sneaky, 1));
    QVERIFY(!result.success); // the node sees an invalid recipient, not a second amount
    const devnet::LoggedRequest transfer = fx.node(0).requests().last();
    QCOMPARE(transfer.count(QStringLiteral("amount")), 1);
    QCOMPARE(transfer.value(QStringLiteral("amount")), QStringLiteral("1.0"));
    QCOMPARE(transfer.value(QStringLiteral("to")), sneaky);

    // Space, plus, hash, percent, equals and ampersand each have a meaning in a URL, so each must
    // come back from the node's parser as plain text.
    const QString odd = QStringLiteral("a b+c#d%e=f&g");
    QCoro::waitFor(balanceOf(odd));
    QCoro::waitFor(ApiService::getTransactions(odd));
    QCoro::waitFor(ApiService::redeemVrnt(odd, odd, 100));
    // The first request is the transfer, which has no address key, so it is skipped.
    for (const devnet::LoggedRequest& request : fx.node(0).requests().mid(1)) {
        QCOMPARE(request.value(QStringLiteral("address")), odd);
        QCOMPARE(request.count(QStringLiteral("address")), 1);
        // An unencoded ampersand would split the value and leave "g" behind as a key of its own.
        QCOMPARE(request.count(QStringLiteral("g")), 0);
    }
    QCOMPARE(fx.node(0).requests().last().value(QStringLiteral("tron_address")), odd);
}

void TestApiService::redeemRules_data() {
    QTest::addColumn<Fault>("first");
    QTest::addColumn<RedeemAnswer>("expected");
    QTest::addColumn<int>("nodesAsked");

    // The fields are, in order, success, transaction ID, error and readable. Both helpers build
    // readable answers; the one unreadable row spells out its own.
    const auto sold = [](const QString& txId) { return RedeemAnswer{true, txId, {}, true}; };
    const auto refused = [](const QString& error) { return RedeemAnswer{false, {}, error, true}; };
    QJsonObject passed{{"success", true}, {"tx_id", "abcdef0123456789"}, {"extra", 1}};
    QTest::newRow("200 sale") << jsonAnswer(200, jsonText(passed)) << sold("abcdef0123456789") << 1;
    // An ID that is not text is dropped, but the sale stands, because the money has already moved.
    QTest::newRow("200 sale without an ID")
        << jsonAnswer(200, R"({"success": true, "tx_id": 7})") << sold(QString()) << 1;
    QTest::newRow("200 sale with an error member stays a sale")
        << jsonAnswer(200, R"({"success": true, "tx_id": "ab", "error": 5})") << sold("ab") << 1;
    QJsonObject refusal{{"success", false}, {"error", "нет"}};
    QTest::newRow("200 refusal") << jsonAnswer(200, jsonText(refusal)) << refused("нет") << 1;
    // Success must be the JSON value true. The text "true" is a refusal, and a null error is
    // replaced by a general message.
    QTest::newRow("200 refusal without an error")
        << jsonAnswer(200, R"({"success": "true", "error": null})") << refused("Неизвестная ошибка") << 1;
    // The refusal is certain but its reason is not text, so the error stays empty and the readable
    // flag is false.
    QTest::newRow("200 refusal with a non-text error is unreadable")
        << jsonAnswer(200, R"({"success": false, "error": ["x"]})") << RedeemAnswer{false, {}, {}, false}
        << 1;
    QTest::newRow("other status: body as error")
        << Fault::answer(503, "Обслуживание") << refused("Обслуживание") << 1;
    // Deliberately unlike the reading calls: a 200 means the sale may have happened.
    QTest::newRow("200 not an object is not retried")
        << jsonAnswer(200, "[1]")
        << refused("Нет ответа от узла: продажа могла быть выполнена. Проверьте историю перед повтором.")
        << 1;
    // The count is 1 although two nodes are tried, since the one that is down logs nothing. The
    // second node's refusal comes from an empty ledger.
    QTest::newRow("down: next node") << Fault::down() << refused("Недостаточно VRNT: доступно 0.0 VRNT") << 1;
}

void TestApiService::redeemRules() {
    QFETCH(Fault, first);
    QFETCH(RedeemAnswer, expected);
    QFETCH(int, nodesAsked);

    DevnetFixture fx;
    ScopedConfig cfg(fx.config());
    fx.node(0).setFault(first);
    const QString tron = kTron;

    const RedeemAnswer result = QCoro::waitFor(ApiService::redeemVrnt(kAlice, tron, 150));
    QCOMPARE(result.success, expected.success);
    QCOMPARE(result.txId, expected.txId);
    QCOMPARE(result.error, expected.error);
    QCOMPARE(result.readable, expected.readable);
    QCOMPARE(fx.totalRequests(), nodesAsked);
    // With the first node down, the request has to be looked up at the second; in the other rows
    // it is at the first.
    const devnet::LoggedRequest request = fx.node(first.kind == Fault::Kind::Down ? 1 : 0).requests().first();
    QCOMPARE(request.path, QStringLiteral("/redeem"));
    QCOMPARE(request.query, QStringLiteral("address=%1&tron_address=%2&amount=150.0").arg(kAlice, tron));
}

void TestApiService::redeemUnansweredIsNotRepeated_data() {
    // Rows are added to the table of the test being prepared, so calling the other slot directly
    // fills this one.
    transferUnansweredIsNotRepeated_data();
}

void TestApiService::redeemUnansweredIsNotRepeated() {
    QFETCH(Fault, first);

    DevnetFixture fx;
    ScopedConfig cfg(fx.config());
    ScopedDeadlineScale fast(kFastDeadlines);
    fx.ledger().mint(kAlice, 500);
    fx.node(0).setFault(first);

    const RedeemAnswer result = QCoro::waitFor(ApiService::redeemVrnt(kAlice, kTron, 100));
    QCOMPARE(result.success, false);
    QCOMPARE(result.error,
             QStringLiteral(
                 "Нет ответа от узла: продажа могла быть выполнена. Проверьте историю перед повтором."));
    QCOMPARE(fx.node(0).requestCount(QStringLiteral("/redeem")), 1);
    // Counts over all nodes, so it also rules out a sale passed on to the second or third.
    QCOMPARE(fx.totalRequests(), 1);
}

// No GUI is needed, but waitFor and the network calls depend on the event loop of the
// QCoreApplication that this macro creates.
QTEST_GUILESS_MAIN(TestApiService)
#include "tst_api_service.moc"
