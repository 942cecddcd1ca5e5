// The one HTTP helper: deadlines, "was it sent", body limits, charset decoding, query encoding and
// shutdown, each against a real server on 127.0.0.1.

#include "app/services/http_client.h"
#include "tests/common/devnet_fixture.h"

#include <QBuffer>
#include <QTest>

#include <QCoro/QCoroTask>

using devnet::Fault;

Q_DECLARE_METATYPE(devnet::Fault)

namespace {

HttpRequest requestTo(const QString& base, const QString& path, QByteArray method = "GET") {
    HttpRequest request;
    request.method = std::move(method);
    request.url = QUrl(base + path);
    return request;
}

} // namespace

class TestHttpClient : public QObject {
    Q_OBJECT

private slots:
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
    void requestCarriesNoStateBetweenCalls();
    void repeatAfterClosedConnectionIsReported();
    void sinkReceivesBodyWithProgress();
    void shutdownEndsWaitingExchanges();
};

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
    QTest::newRow("json with a charset follows it")
        << QByteArray("application/json; charset=iso-8859-1") << QByteArray("\xfc") << u << true;
    QTest::newRow("text without charset is ISO-8859-1")
        << QByteArray("text/plain") << QByteArray("\xc3\xbc") << QStringLiteral("Ã¼") << true;
    QTest::newRow("no content type is ISO-8859-1") << QByteArray() << QByteArray("\xfc") << u << true;
    QTest::newRow("quoted charset, other case")
        << QByteArray("text/html; Charset=\"UTF-8\"") << QByteArray("\xc3\xbc") << u << true;
    QTest::newRow("windows-1251") << QByteArray("text/plain; charset=windows-1251")
                                  << QByteArray("\xcf\xf0\xe8") << QStringLiteral("При") << true;
    QTest::newRow("invalid UTF-8") << QByteArray("application/json") << QByteArray("\xff") << QString()
                                   << false;
    QTest::newRow("unknown charset") << QByteArray("text/plain; charset=x-unknown") << QByteArray("a")
                                     << QString() << false;
}

void TestHttpClient::decodeBody() {
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    QFETCH(bool, valid);

    const std::optional<QString> text = HttpClient::decodeBody(body, contentType);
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
    QTest::newRow("plain") << QByteArray("text/plain") << QByteArray("\xd0\x9f") << QStringLiteral("Ð\u009f");
    QTest::newRow("koi8-r") << QByteArray("text/plain; charset=koi8-r") << QByteArray("\xf0")
                            << QStringLiteral("П");
}

void TestHttpClient::bodyTextOverTheWire() {
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);

    DevnetFixture fx;
    fx.node(0).setFault(Fault::answer(200, body, contentType));
    const HttpResult result =
        QCoro::waitFor(HttpClient::send(requestTo(fx.urls().at(0), QStringLiteral("/x"))));
    QVERIFY(result.answered());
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
    QTest::newRow("delimiters") << QStringLiteral("a&b=c") << QStringLiteral("a%26b%3Dc");
    QTest::newRow("plus, hash, percent, space") << QStringLiteral("+#% ") << QStringLiteral("%2B%23%25%20");
    QTest::newRow("non-ASCII as UTF-8") << QStringLiteral("П") << QStringLiteral("%D0%9F");
}

void TestHttpClient::queryValuesAreEncoded() {
    QFETCH(QString, value);
    QFETCH(QString, encoded);

    const QUrl url =
        HttpClient::withQuery(QUrl(QStringLiteral("http://127.0.0.1:1/p")),
                              {{QStringLiteral("k"), value}, {QStringLiteral("n"), QStringLiteral("1")}});
    QCOMPARE(url.toString(QUrl::FullyEncoded), QStringLiteral("http://127.0.0.1:1/p?k=") + encoded + "&n=1");
    QCOMPARE(HttpClient::withQuery(QUrl(QStringLiteral("http://127.0.0.1:1/stats")), {}).toString(),
             QStringLiteral("http://127.0.0.1:1/stats"));
}

void TestHttpClient::outcomes_data() {
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<bool>("timedOut");
    QTest::addColumn<bool>("tooLarge");
    QTest::addColumn<int>("status");

    QTest::newRow("refused") << Fault::down() << QByteArray("GET") << false << false << false << false << 0;
    QTest::newRow("hang, GET") << Fault::hang() << QByteArray("GET") << true << false << true << false << 0;
    QTest::newRow("hang, empty POST")
        << Fault::hang() << QByteArray("POST") << true << false << true << false << 0;
    QTest::newRow("500 with body") << Fault::answer(500, "boom") << QByteArray("POST") << true << true
                                   << false << false << 500;
    QTest::newRow("redirect not followed")
        << Fault::answer(302, "") << QByteArray("GET") << true << true << false << false << 302;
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
    const QByteArray body =
        status == 204 ? QByteArray() : QByteArray("Отказ").append(QByteArray::number(status));
    fx.node(0).setFault(Fault::answer(status, body));
    const HttpResult result =
        QCoro::waitFor(HttpClient::send(requestTo(fx.urls().at(0), QStringLiteral("/transfer"), "POST")));
    QVERIFY2(result.answered(), qPrintable(result.errorString));
    QCOMPARE(result.status, status);
    QCOMPARE(result.text, QString::fromUtf8(body));
}

void TestHttpClient::connectionThatNeverOpensIsNotSent() {
    UnreachablePort unreachable;
    HttpRequest request = requestTo(unreachable.url(), QStringLiteral("/transfer"), "POST");
    request.deadlineMs = 200;
    const HttpResult result = QCoro::waitFor(HttpClient::send(request));
    QVERIFY(result.timedOut);
    QVERIFY(!result.sent);
    QCOMPARE(result.status, 0);
}

void TestHttpClient::requestCarriesNoStateBetweenCalls() {
    DevnetFixture fx;
    fx.node(0).setFault(Fault::answer(200, "{}", "application/json"));
    for (int i = 0; i < 2; ++i) {
        HttpRequest request = requestTo(fx.urls().at(0), QStringLiteral("/register_fcm_token"), "POST");
        QVERIFY(QCoro::waitFor(HttpClient::send(request)).answered());
    }
    for (const devnet::LoggedRequest& logged : fx.node(0).requests()) {
        QCOMPARE(logged.header("Connection").toLower(), QByteArray("close"));
        QVERIFY(logged.header("Cookie").isEmpty());
        QVERIFY(logged.body.isEmpty());
    }
}

void TestHttpClient::repeatAfterClosedConnectionIsReported() {
    // QtNetwork sends the request again on a new connection when the server closed the first one
    // without answering, and offers no way to turn that off; callers must at least learn of it.
    DevnetFixture fx;
    fx.node(0).setFault(Fault::drop());
    const HttpResult result =
        QCoro::waitFor(HttpClient::send(requestTo(fx.urls().at(0), QStringLiteral("/transfer"), "POST")));
    QVERIFY(result.sent);
    QVERIFY(!result.answered());
    QCOMPARE(result.timesSent, fx.node(0).requestCount());
    QVERIFY(result.timesSent >= 1);

    fx.node(0).setFault(Fault::answer(200, "{}"));
    QCOMPARE(
        QCoro::waitFor(HttpClient::send(requestTo(fx.urls().at(0), QStringLiteral("/x"), "POST"))).timesSent,
        1);
}

void TestHttpClient::sinkReceivesBodyWithProgress() {
    DevnetFixture fx;
    const QByteArray body(3 * 1024 * 1024 + 17, 'z');
    fx.node(0).setFault(Fault::answer(200, body, "application/octet-stream"));

    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    qint64 lastReceived = 0;
    qint64 lastTotal = -1;
    int calls = 0;
    HttpRequest request = requestTo(fx.urls().at(0), QStringLiteral("/setup.exe"));
    request.sink = &sink;
    request.maxBodyBytes = -1;
    request.deadlineCoversBody = false;
    request.progress = [&](qint64 received, qint64 total) {
        QVERIFY(received >= lastReceived);
        lastReceived = received;
        lastTotal = total;
        ++calls;
    };

    const HttpResult result = QCoro::waitFor(HttpClient::send(request));
    QVERIFY(result.answered());
    QVERIFY(result.body.isEmpty());
    QCOMPARE(result.bodyBytes, body.size());
    QCOMPARE(sink.data(), body);
    QVERIFY(calls >= 1);
    QCOMPARE(lastReceived, body.size());
    QCOMPARE(lastTotal, body.size());
}

void TestHttpClient::shutdownEndsWaitingExchanges() {
    DevnetFixture fx;
    fx.node(0).setFault(Fault::hang());
    HttpRequest request = requestTo(fx.urls().at(0), QStringLiteral("/transfer"), "POST");
    request.deadlineMs = 60000;

    QCoro::Task<HttpResult> waiting = HttpClient::send(request);
    QTRY_COMPARE(fx.node(0).requestCount(), 1);
    QCOMPARE(HttpClient::inFlight(), 1);

    HttpClient::shutdown();
    QCOMPARE(HttpClient::inFlight(), 0);
    const HttpResult ended = QCoro::waitFor(waiting);
    QVERIFY(ended.cancelled);
    QVERIFY(ended.sent);
    QVERIFY(!ended.answered());

    const HttpResult refused = QCoro::waitFor(HttpClient::send(request));
    QVERIFY(refused.cancelled);
    QVERIFY(!refused.sent);
    QCOMPARE(fx.node(0).requestCount(), 1);

    HttpClient::reopen();
    fx.node(0).setFault(Fault::answer(200, "ok"));
    QVERIFY(QCoro::waitFor(HttpClient::send(request)).answered());
}

QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_http_client.moc"
