// The one HTTP helper: deadlines, "was it sent", body lengths and at-most-once bodies, body limits,
// charset decoding, query encoding and shutdown, each against a real server on 127.0.0.1.

#include "app/services/http_client.h"
#include "tests/common/devnet_fixture.h"

#include <QBuffer>
#include <QTest>

#include <QCoro/QCoroTask>

using devnet::Fault;

// Runs HttpClient against scripted local nodes and compares each HttpResult with what the node
// logged. A network test usually sets a Fault on node 0 of its own DevnetFixture, sends a request
// built by requestTo or postTo, and blocks in QCoro::waitFor until the exchange ends. Rows carry
// Fault and HttpRequest values from the _data slots to the tests, so both types must be known to
// the meta-type system. The count of exchanges in flight and the shut-down state belong to
// HttpClient as a whole, not to a test, so a test that shuts it down has to reopen it before
// anything else can send.
Q_DECLARE_METATYPE(devnet::Fault)
Q_DECLARE_METATYPE(HttpRequest)

namespace {

// Joins base and path as plain text, so the path has to bring its own leading slash. Limits and
// deadlines keep the defaults of HttpRequest unless the test changes them.
HttpRequest requestTo(const QString& base, const QString& path, QByteArray method = "GET") {
    HttpRequest request;
    request.method = std::move(method);
    request.url = QUrl(base + path);
    return request;
}

// An empty base is allowed: the _data slots have no node yet, so they build a URL of path and
// query only, and the test puts the node's address in front later.
HttpRequest postTo(const QString& base, const QString& path, QByteArray body, QByteArray contentType = {}) {
    HttpRequest request = requestTo(base, path, "POST");
    request.body = std::move(body);
    request.contentType = std::move(contentType);
    return request;
}

} // namespace

// QtTest calls the slots in the order declared here, and a test once for each row its _data slot
// adds. The two shutdown tests stand last, and each reopens the client before it ends.
class TestHttpClient : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodeBody_data();
    void decodeBody();
    void bodyTextOverTheWire_data();
    void bodyTextOverTheWire();
    void queryValuesAreEncoded_data();
    void queryValuesAreEncoded();
    void outcomes_data();
    void outcomes();
    void errorStatusesAreAnswers_data();
    void errorStatusesAreAnswers();
    void connectionThatNeverOpensIsNotSent();
    void refusedConnectionIsNotSent_data();
    void refusedConnectionIsNotSent();
    void requestCarriesNoStateBetweenCalls();
    void bodiesCarryTheirLength_data();
    void bodiesCarryTheirLength();
    void bodyGoesOutAtMostOnce_data();
    void bodyGoesOutAtMostOnce();
    void repeatOfRequestWithoutBodyIsReported();
    void sinkReceivesBodyWithProgress();
    void shutdownEndsWaitingExchanges();
    void shutdownEndsExchangeStillConnecting();
};

// The bytes in these rows are chosen so that a wrong charset gives different text or none: ü is C3
// BC in UTF-8 but the single byte FC in ISO-8859-1.
void TestHttpClient::decodeBody_data() {
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("valid");

    const QString u = QStringLiteral("ü");
    QTest::newRow("json without charset is UTF-8")
        << QByteArray("application/json") << QByteArray("\xc3\xbc") << u << true;
    QTest::newRow("json type is case-insensitive")
        << QByteArray("Application/JSON") << QByteArray("\xc3\xbc") << u << true;
    // FC alone is not valid UTF-8, so this row would fail if the JSON default won over the charset
    // named in the header.
    QTest::newRow("json with a charset follows it")
        << QByteArray("application/json; charset=iso-8859-1") << QByteArray("\xfc") << u << true;
    // The same two bytes as in the first row, now read one character per byte: C3 becomes Ã and BC
    // becomes ¼.
    QTest::newRow("text without charset is ISO-8859-1")
        << QByteArray("text/plain") << QByteArray("\xc3\xbc") << QStringLiteral("Ã¼") << true;
    QTest::newRow("no content type is ISO-8859-1") << QByteArray() << QByteArray("\xfc") << u << true;
    QTest::newRow("quoted charset, other case")
        << QByteArray("text/html; Charset=\"UTF-8\"") << QByteArray("\xc3\xbc") << u << true;
    // This row and the next two spell the same word in three Cyrillic charsets with different
    // bytes, so falling back to one of the others would show.
    QTest::newRow("windows-1251") << QByteArray("text/plain; charset=windows-1251")
                                  << QByteArray("\xcf\xf0\xe8") << QStringLiteral("При") << true;
    QTest::newRow("koi8-r, upper-case name") << QByteArray("text/plain; charset=KOI8-R")
                                             << QByteArray("\xf0\xd2\xc9") << QStringLiteral("При") << true;
    QTest::newRow("ibm866") << QByteArray("text/plain; charset=IBM866") << QByteArray("\x8f\xe0\xa8")
                            << QStringLiteral("При") << true;
    // FF cannot occur anywhere in UTF-8. Such a body has to give no text at all, not text with
    // replacement characters.
    QTest::newRow("invalid UTF-8") << QByteArray("application/json") << QByteArray("\xff") << QString()
                                   << false;
    // The body is plain ASCII, yet an unknown charset still gives no text: the decoder must not
    // fall back to a default.
    QTest::newRow("unknown charset") << QByteArray("text/plain; charset=x-unknown") << QByteArray("a")
                                     << QString() << false;
}

void TestHttpClient::decodeBody() {
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    QFETCH(bool, valid);

    const std::optional<QString> text = HttpClient::decodeBody(body, contentType);
    // Checked before the value is read: a failed QCOMPARE leaves the test, so an empty optional is
    // never dereferenced when text was expected.
    QCOMPARE(text.has_value(), valid);
    if (valid)
        QCOMPARE(*text, expected);
}

void TestHttpClient::bodyTextOverTheWire_data() {
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");

    QTest::newRow("json") << QByteArray("application/json") << QByteArray("\"\xd0\x9f\"")
                          << QStringLiteral("\"П\"");
    // The bytes D0 9F that the JSON row reads as one letter become two characters here: Ð and the
    // control character U+009F.
    QTest::newRow("plain") << QByteArray("text/plain") << QByteArray("\xd0\x9f") << QStringLiteral("Ð\u009f");
    QTest::newRow("koi8-r") << QByteArray("text/plain; charset=koi8-r") << QByteArray("\xf0")
                            << QStringLiteral("П");
    // An empty body counts as valid text that happens to be empty; the test requires textValid for
    // this row too.
    QTest::newRow("empty") << QByteArray("application/json") << QByteArray() << QString();
}

// Fetches the same answer twice, once with the text decoded on arrival and once decoded on demand,
// and requires both ways to agree before comparing with the expected text.
void TestHttpClient::bodyTextOverTheWire() {
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);

    DevnetFixture fx;
    fx.node(0).setFault(Fault::answer(200, body, contentType));
    const HttpResult result =
        QCoro::waitFor(HttpClient::send(requestTo(fx.urls().at(0), QStringLiteral("/x"))));
    QVERIFY(result.answered());

    // Left unread on arrival (to be read off the UI thread), the body gives the same text later.
    HttpRequest unread = requestTo(fx.urls().at(0), QStringLiteral("/x"));
    unread.readText = false;
    HttpResult later = QCoro::waitFor(HttpClient::send(std::move(unread)));
    QVERIFY(later.answered());
    QVERIFY(!later.textValid);
    QVERIFY(later.text.isEmpty());
    // The raw bytes must be kept even when the text is left unread, since readText has nothing
    // else to decode.
    QCOMPARE(later.body, body);
    later.readText();
    QCOMPARE(later.textValid, result.textValid);
    QCOMPARE(later.text, result.text);

    QVERIFY(result.textValid);
    QCOMPARE(result.text, expected);
    QCOMPARE(result.body, body);
}

void TestHttpClient::queryValuesAreEncoded_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("encoded");

    QTest::newRow("VRNT address unchanged") << QStringLiteral("T0123456789abcdef0123456789abcdef0")
                                            << QStringLiteral("T0123456789abcdef0123456789abcdef0");
    QTest::newRow("amount unchanged") << QStringLiteral("2.5e-7") << QStringLiteral("2.5e-7");
    // Left as they are, these characters would end the value early: a server would read k=a and a
    // second parameter b=c.
    QTest::newRow("delimiters") << QStringLiteral("a&b=c") << QStringLiteral("a%26b%3Dc");
    // A bare plus is commonly read as a space, a hash starts the fragment and a percent sign
    // starts an escape, so each must be written as its byte value.
    QTest::newRow("plus, hash, percent, space") << QStringLiteral("+#% ") << QStringLiteral("%2B%23%25%20");
    // П is U+041F, in UTF-8 the bytes D0 9F, and each byte gets its own escape.
    QTest::newRow("non-ASCII as UTF-8") << QStringLiteral("П") << QStringLiteral("%D0%9F");
}

void TestHttpClient::queryValuesAreEncoded() {
    QFETCH(QString, value);
    QFETCH(QString, encoded);

    // The second pair shows that the separator between parameters stays a plain ampersand while
    // one inside a value is escaped.
    const QUrl url =
        HttpClient::withQuery(QUrl(QStringLiteral("http://127.0.0.1:1/p")),
                              {{QStringLiteral("k"), value}, {QStringLiteral("n"), QStringLiteral("1")}});
    // FullyEncoded matters: the default form of toString decodes some escapes for display and
    // could hide a difference.
    QCOMPARE(url.toString(QUrl::FullyEncoded), QStringLiteral("http://127.0.0.1:1/p?k=") + encoded + "&n=1");
    // With no parameters the URL must come back without a trailing question mark.
    QCOMPARE(HttpClient::withQuery(QUrl(QStringLiteral("http://127.0.0.1:1/stats")), {}).toString(),
             QStringLiteral("http://127.0.0.1:1/stats"));
}

// The status and answered() are separate facts. An exchange whose body is cut off or over the
// limit keeps the status 200 it received but does not count as answered, while a complete 500 or
// 302 does.
void TestHttpClient::outcomes_data() {
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<bool>("timedOut");
    QTest::addColumn<bool>("tooLarge");
    QTest::addColumn<int>("status");

    QTest::newRow("refused") << Fault::down() << QByteArray("GET") << false << false << false << false << 0;
    // The request reached the node, so sent is true although the deadline ran out. For a caller
    // this differs from a refused connection, where nothing went out.
    QTest::newRow("hang, GET") << Fault::hang() << QByteArray("GET") << true << false << true << false << 0;
    QTest::newRow("hang, empty POST")
        << Fault::hang() << QByteArray("POST") << true << false << true << false << 0;
    QTest::newRow("500 with body") << Fault::answer(500, "boom") << QByteArray("POST") << true << true
                                   << false << false << 500;
    QTest::newRow("redirect not followed")
        << Fault::answer(302, "") << QByteArray("GET") << true << true << false << false << 302;
    // 64 * 1024 + 1 is 65537 bytes, one more than the 65536 the test allows, so this row sits
    // right at the edge of the limit.
    QTest::newRow("too large") << Fault::answer(200, QByteArray(64 * 1024 + 1, 'x')) << QByteArray("GET")
                               << true << false << false << true << 200;
    QTest::newRow("closed mid-body") << Fault::truncate() << QByteArray("GET") << true << false << false
                                     << false << 200;
}

void TestHttpClient::outcomes() {
    QFETCH(Fault, fault);
    QFETCH(QByteArray, method);
    QFETCH(bool, sent);
    QFETCH(bool, answered);
    QFETCH(bool, timedOut);
    QFETCH(bool, tooLarge);
    QFETCH(int, status);

    DevnetFixture fx;
    fx.node(0).setFault(fault);
    HttpRequest request = requestTo(fx.urls().at(0), QStringLiteral("/transfer"), method);
    // Short, because the hang rows wait for the whole of it. The limit below must stay in step
    // with the "too large" row.
    request.deadlineMs = 300;
    request.maxBodyBytes = 64 * 1024;

    const HttpResult result = QCoro::waitFor(HttpClient::send(request));
    QCOMPARE(result.sent, sent);
    QCOMPARE(result.answered(), answered);
    QCOMPARE(result.timedOut, timedOut);
    QCOMPARE(result.tooLarge, tooLarge);
    QCOMPARE(result.status, status);
    QVERIFY(!result.cancelled);
    if (status == 500)
        QCOMPARE(result.text, QStringLiteral("boom"));
    // However the exchange ended, it must have left the count; an entry left behind would also
    // upset the later tests that compare it.
    QCOMPARE(HttpClient::inFlight(), 0);
}

void TestHttpClient::errorStatusesAreAnswers_data() {
    QTest::addColumn<int>("status");
    for (int status : {201, 204, 301, 400, 401, 403, 404, 405, 409, 418, 500, 502, 503})
        QTest::newRow(qPrintable(QString::number(status))) << status;
}

void TestHttpClient::errorStatusesAreAnswers() {
    QFETCH(int, status);

    DevnetFixture fx;
    // HTTP allows no body with a 204, so that row expects empty text. The other bodies hold
    // non-ASCII text and the status number, so an answer can't be mistaken for another row's.
    const QByteArray body =
        status == 204 ? QByteArray() : QByteArray("Отказ").append(QByteArray::number(status));
    fx.node(0).setFault(Fault::answer(status, body));
    const HttpResult result =
        QCoro::waitFor(HttpClient::send(requestTo(fx.urls().at(0), QStringLiteral("/transfer"), "POST")));
    QVERIFY2(result.answered(), qPrintable(result.errorString));
    QCOMPARE(result.status, status);
    QCOMPARE(result.text, QString::fromUtf8(body));
}

// The deadline covers the connecting phase as well. The result is timed out but not sent, unlike
// the hang rows of outcomes, where the request had already left.
void TestHttpClient::connectionThatNeverOpensIsNotSent() {
    UnreachablePort unreachable;
    HttpRequest request = requestTo(unreachable.url(), QStringLiteral("/transfer"), "POST");
    request.deadlineMs = 200;
    const HttpResult result = QCoro::waitFor(HttpClient::send(request));
    QVERIFY(result.timedOut);
    QVERIFY(!result.sent);
    QCOMPARE(result.status, 0);
}

void TestHttpClient::refusedConnectionIsNotSent_data() {
    QTest::addColumn<HttpRequest>("request");

    QTest::newRow("GET") << requestTo({}, QStringLiteral("/balance"));
    QTest::newRow("empty POST") << postTo({}, QStringLiteral("/transfer"), {});
    QTest::newRow("JSON POST") << postTo({}, QStringLiteral("/wallet/getaccount"), "{}", "application/json");
}

void TestHttpClient::refusedConnectionIsNotSent() {
    QFETCH(HttpRequest, request);

    DevnetFixture fx;
    fx.node(0).setFault(Fault::down());
    // The row's URL is only a path, so its text can be appended to the node's address: "/balance"
    // becomes that address followed by /balance.
    request.url = QUrl(fx.urls().at(0) + request.url.toString());
    const HttpResult result = QCoro::waitFor(HttpClient::send(request));
    QVERIFY(!result.sent);
    QCOMPARE(result.timesSent, 0);
    QVERIFY(!result.answered());
    QVERIFY(!result.timedOut);
    // A refusal has its own error code and comes without timedOut, so it can be told from a
    // connection that just never opens.
    QCOMPARE(result.error, QNetworkReply::ConnectionRefusedError);
    QVERIFY(!result.errorString.isEmpty());
    QCOMPARE(HttpClient::inFlight(), 0);
}

void TestHttpClient::requestCarriesNoStateBetweenCalls() {
    DevnetFixture fx;
    fx.node(0).setFault(Fault::answer(200, "{}", "application/json"));
    for (int i = 0; i < 2; ++i) {
        HttpRequest request = requestTo(fx.urls().at(0), QStringLiteral("/register_fcm_token"), "POST");
        QVERIFY(QCoro::waitFor(HttpClient::send(request)).answered());
    }
    for (const devnet::LoggedRequest& logged : fx.node(0).requests()) {
        // With "close" each request gets a connection of its own, so the second can't travel on
        // one left over from the first.
        QCOMPARE(logged.header("Connection").toLower(), QByteArray("close"));
        QVERIFY(logged.header("Cookie").isEmpty());
        QVERIFY(logged.body.isEmpty());
    }
}

// An empty POST still states a length of 0, while a GET states none. In the JSON row {"a":1} is 7
// bytes long.
void TestHttpClient::bodiesCarryTheirLength_data() {
    QTest::addColumn<HttpRequest>("request");
    QTest::addColumn<QByteArray>("contentLength"); // empty: no such header

    const QString base; // the node's, added by the test
    QTest::newRow("empty POST") << postTo(base, QStringLiteral("/transfer?a=1"), {}) << QByteArray("0");
    QTest::newRow("JSON POST") << postTo(base, QStringLiteral("/wallet/getaccount"), R"({"a":1})",
                                         "application/json")
                               << QByteArray("7");
    // Read from the body in several pieces.
    QTest::newRow("large POST") << postTo(base, QStringLiteral("/upload"), QByteArray(100 * 1024 + 3, 'b'),
                                          "application/octet-stream")
                                << QByteArray("102403");
    QTest::newRow("GET") << requestTo(base, QStringLiteral("/balance?address=x")) << QByteArray();
}

void TestHttpClient::bodiesCarryTheirLength() {
    QFETCH(HttpRequest, request);
    QFETCH(QByteArray, contentLength);

    DevnetFixture fx;
    fx.node(0).setFault(Fault::answer(200, "{}", "application/json"));
    request.url = QUrl(fx.urls().at(0) + request.url.toString());

    const HttpResult result = QCoro::waitFor(HttpClient::send(request));
    QVERIFY2(result.answered(), qPrintable(result.errorString));
    QCOMPARE(result.status, 200);
    QVERIFY(result.sent);
    QCOMPARE(result.timesSent, 1);

    // The count comes first, so that taking the first logged request below can't run on an empty
    // list and a repeat can't go unnoticed.
    QCOMPARE(fx.node(0).requestCount(), 1);
    const devnet::LoggedRequest logged = fx.node(0).requests().first();
    QCOMPARE(logged.method, request.method);
    QCOMPARE(logged.header("Content-Length"), contentLength);
    QCOMPARE(logged.header("Content-Type"), request.contentType);
    QCOMPARE(logged.body, request.body);
    // Only what HTTP itself needs and what QtNetwork always adds; no header of our own.
    static const QSet<QByteArray> allowed{"host",       "connection",      "content-length", "content-type",
                                          "user-agent", "accept-encoding", "accept-language"};
    // Header names are case-insensitive in HTTP, so they are lowered before the lookup. An extra
    // header on any row fails the test with its name.
    for (const auto& [name, value] : logged.headers)
        QVERIFY2(allowed.contains(name.toLower()), name.constData());
}

void TestHttpClient::bodyGoesOutAtMostOnce_data() {
    QTest::addColumn<HttpRequest>("request");

    QTest::newRow("empty POST") << postTo({}, QStringLiteral("/transfer"), {});
    QTest::newRow("JSON POST") << postTo({}, QStringLiteral("/wallet/broadcasttransaction"),
                                         R"({"txID":"ab"})", "application/json");
    QTest::newRow("large POST") << postTo({}, QStringLiteral("/upload"), QByteArray(100 * 1024, 'b'),
                                          "application/octet-stream");
}

void TestHttpClient::bodyGoesOutAtMostOnce() {
    // The node reads the request and closes the connection without answering. QtNetwork would
    // send it again on a new connection; a body must not reach the node a second time.
    QFETCH(HttpRequest, request);

    DevnetFixture fx;
    fx.node(0).setFault(Fault::drop());
    request.url = QUrl(fx.urls().at(0) + request.url.toString());

    const HttpResult result = QCoro::waitFor(HttpClient::send(request));
    // The node's own log is the proof that the body arrived once; timesSent below is the client's
    // view of the same fact, and the two must agree.
    QCOMPARE(fx.node(0).requestCount(), 1);
    QCOMPARE(fx.node(0).requests().first().body, request.body);
    QVERIFY(result.sent);
    QCOMPARE(result.timesSent, 1);
    QVERIFY(!result.answered());
    QVERIFY(!result.timedOut);
    QCOMPARE(result.status, 0);
    // QtNetwork uses this code when it has to send a request again but can't read its body a
    // second time, so it marks a refused repeat and not an ordinary closed connection.
    QCOMPARE(result.error, QNetworkReply::ContentReSendError);
    QCOMPARE(result.errorString,
             QStringLiteral("Connection closed without an answer; the request was not sent again"));
    QCOMPARE(HttpClient::inFlight(), 0);
}

void TestHttpClient::repeatOfRequestWithoutBodyIsReported() {
    // A GET has no body to refuse the rewind, so QtNetwork may send it again after the node closed
    // the connection without answering; the count tells how often it went out.
    DevnetFixture fx;
    fx.node(0).setFault(Fault::drop());
    const HttpResult result =
        QCoro::waitFor(HttpClient::send(requestTo(fx.urls().at(0), QStringLiteral("/balance"))));
    QVERIFY(result.sent);
    QVERIFY(!result.answered());
#ifdef Q_OS_WIN
    // Under wine, QtNetwork reports requestSent once for both sends. Only a GET is ever repeated
    // (bodyGoesOutAtMostOnce), and for a GET the count only informs.
    QEXPECT_FAIL("", "the Windows build under wine counts one send for a repeated GET", Continue);
#endif
    // Compared with the node's count and not with a fixed number, since whether the GET is
    // repeated is up to QtNetwork.
    QCOMPARE(result.timesSent, fx.node(0).requestCount());
    QVERIFY(result.timesSent >= 1);

    fx.node(0).setFault(Fault::answer(200, "{}"));
    // Once the node answers normally, the count has to be exactly one.
    QCOMPARE(QCoro::waitFor(HttpClient::send(requestTo(fx.urls().at(0), QStringLiteral("/x")))).timesSent, 1);
}

void TestHttpClient::sinkReceivesBodyWithProgress() {
    DevnetFixture fx;
    // 3 * 1024 * 1024 + 17 is 3145745 bytes. The odd 17 leave a short last piece that is lost if
    // only full blocks are written to the sink.
    const QByteArray body(3 * 1024 * 1024 + 17, 'z');
    fx.node(0).setFault(Fault::answer(200, body, "application/octet-stream"));

    QBuffer sink;
    // Opened by the test before the request is sent. The sink is handed over as a plain pointer,
    // so it also has to outlive the exchange.
    sink.open(QIODevice::WriteOnly);
    qint64 lastReceived = 0;
    // Starts at -1 so that it can't equal the body size unless progress really reported a total.
    qint64 lastTotal = -1;
    int calls = 0;
    HttpRequest request = requestTo(fx.urls().at(0), QStringLiteral("/setup.exe"));
    request.sink = &sink;
    request.maxBodyBytes = -1;
    request.deadlineCoversBody = false;
    // Captures the counters by reference, which holds because waitFor returns before they go out
    // of scope. A QVERIFY that fails in here leaves only the lambda, but still marks the test as
    // failed.
    request.progress = [&](qint64 received, qint64 total) {
        QVERIFY(received >= lastReceived);
        lastReceived = received;
        lastTotal = total;
        ++calls;
    };

    const HttpResult result = QCoro::waitFor(HttpClient::send(request));
    QVERIFY(result.answered());
    // Bytes that go to the sink are not kept in the result as well; bodyBytes still tells how many
    // came.
    QVERIFY(result.body.isEmpty());
    QCOMPARE(result.bodyBytes, body.size());
    QCOMPARE(sink.data(), body);
    QVERIFY(calls >= 1);
    // The last progress call must cover the whole body, so a progress bar fed by it reaches its
    // end.
    QCOMPARE(lastReceived, body.size());
    QCOMPARE(lastTotal, body.size());
}

void TestHttpClient::shutdownEndsWaitingExchanges() {
    DevnetFixture fx;
    fx.node(0).setFault(Fault::hang());
    HttpRequest request = requestTo(fx.urls().at(0), QStringLiteral("/transfer"), "POST");
    // Far longer than the test should take, so only the shutdown can end the exchange, never the
    // deadline.
    request.deadlineMs = 60000;

    QCoro::Task<HttpResult> waiting = HttpClient::send(request);
    // Waits with the event loop running until the node has logged the request. Without it the
    // shutdown could come before anything was sent, and sent would not be true below.
    QTRY_COMPARE(fx.node(0).requestCount(), 1);
    QCOMPARE(HttpClient::inFlight(), 1);

    HttpClient::shutdown();
    // Compared with no event loop run in between: shutdown must have ended the exchanges by the
    // time it returns.
    QCOMPARE(HttpClient::inFlight(), 0);
    // The task has already finished here, and waiting on it just hands over the result it holds.
    const HttpResult ended = QCoro::waitFor(waiting);
    QVERIFY(ended.cancelled);
    QVERIFY(ended.sent);
    QVERIFY(!ended.answered());

    // After a shutdown new requests are turned away at once: cancelled, not sent, and the node's
    // count stays at 1.
    const HttpResult refused = QCoro::waitFor(HttpClient::send(request));
    QVERIFY(refused.cancelled);
    QVERIFY(!refused.sent);
    QCOMPARE(fx.node(0).requestCount(), 1);

    // Lifts the refusal, and the same request that was just turned away now gets its answer.
    HttpClient::reopen();
    fx.node(0).setFault(Fault::answer(200, "ok"));
    QVERIFY(QCoro::waitFor(HttpClient::send(request)).answered());
}

void TestHttpClient::shutdownEndsExchangeStillConnecting() {
    // An empty body is sent only once a connection to the node has opened; a shutdown while it is
    // still opening ends the exchange as well, with nothing sent.
    UnreachablePort unreachable;
    HttpRequest request = postTo(unreachable.url(), QStringLiteral("/transfer"), {});
    request.deadlineMs = 60000;

    QCoro::Task<HttpResult> waiting = HttpClient::send(request);
    // The exchange counts as in flight as soon as send returns, while the connection is still
    // opening, so shutdown can find it.
    QCOMPARE(HttpClient::inFlight(), 1);

    HttpClient::shutdown();
    QCOMPARE(HttpClient::inFlight(), 0);
    const HttpResult ended = QCoro::waitFor(waiting);
    QVERIFY(ended.cancelled);
    // The opposite of shutdownEndsWaitingExchanges, where the request was already with the node. A
    // cancelled result alone does not tell whether the request went out; sent does.
    QVERIFY(!ended.sent);
    QVERIFY(!ended.timedOut);
    QCOMPARE(ended.error, QNetworkReply::OperationCanceledError);
    // The refusal would outlast this test, as it is not tied to any object here.
    HttpClient::reopen();
}

// Creates a QCoreApplication without any GUI, enough for the event loop that QtNetwork and
// QCoro::waitFor need.
QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_http_client.moc"
