// The devnet's control API (what the Windows tests steer their devnets through), in-process on
// 127.0.0.1: devnets made and removed on demand, each operation against what the devnet's own
// servers then answer, refusals of malformed calls, the JSON form of the plain types, and the
// program's --control-port mode.

#include "app/crypto/hex.h"
#include "app/crypto/secp256k1_signer.h"
#include "app/services/http_client.h"
#include "devnet/lib/control_server.h"
#include "devnet/lib/tron_simulator.h"
#include "devnet/lib/wire.h"
#include "tests/common/devnet_fixture.h"

#include <QFile>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <QCoro/QCoroTask>

using namespace Qt::Literals::StringLiterals;
using devnet::ControlServer;
using devnet::Fault;

namespace {

using Query = QList<QPair<QString, QString>>;

// These two are accounts of the Varnet ledger. The TRON constants below belong to the simulated
// TRON chain, which keeps its balances separately.
const QString kAlice = DevnetFixture::address(1);
const QString kBob = DevnetFixture::address(2);
const QString kTronHolder = u"TXLmZpMb8Nb3HpQ21tDDTPKUmj2BP71QQk"_s;
// Signs the transfer owned by kTronHolder in tronChainOperations(), so key and address can only be
// changed together.
const QString kTronHolderKey = u"5eb00bbddcf069084889a8ab9155568165f5c453ccb85e70811aaed6f6da5fc1"_s;
const QString kTronRecipient = u"TC7TqQdtxUHRQP6g8KAJszUkff8Sba6Ldq"_s;

// What came back from a call. The status stays 0 when no answer arrived, json is an empty object
// when the body was not JSON, and body keeps the raw bytes for failure messages and exact
// comparisons.
struct Answer {
    int status = 0;
    QJsonValue json;
    QByteArray body;
};

// Used for the control API and for the devnet's own servers alike. A content type is set only when
// there is a body, so a call without one goes out as a plain request with its parameters in the
// URL.
Answer send(const QString& base, const QByteArray& method, const QString& path, const QByteArray& body,
            const Query& query = {}) {
    HttpRequest request;
    request.method = method;
    request.url = HttpClient::withQuery(QUrl(base + path), query);
    request.body = body;
    request.contentType = body.isEmpty() ? QByteArray() : QByteArrayLiteral("application/json");
    request.deadlineMs = 5000;
    const HttpResult result = QCoro::waitFor(HttpClient::send(request));
    const QJsonDocument document = QJsonDocument::fromJson(result.body);
    return {result.status, document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object()),
            result.body};
}

// Anything but an array or object gives no bytes. A defaulted QJsonValue therefore means a call
// without a body, while an empty object is sent as "{}".
QByteArray jsonBytes(const QJsonValue& value) {
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    return {};
}

// The control server with one devnet made through it.
class Controlled {
public:
    Controlled() {
        // QVERIFY would merely leave the constructor and let the test run on against a server that
        // does not listen, so a failure ends the whole program.
        if (!m_server.listen())
            qFatal("control server did not listen");
    }

    // Goes through real HTTP even though the server lives in the same object, so routing, parsing
    // and status codes are part of what is tested.
    Answer call(const QByteArray& method, const QString& path, const QJsonValue& body = {},
                const Query& query = {}) const {
        return send(m_server.baseUrl(), method, path, jsonBytes(body), query);
    }

    // A devnet made with these options: its id, node URLs and TRON URL.
    QJsonObject make(const devnet::DevnetOptions& options = {}) const {
        const Answer made = call("POST", u"/devnets"_s, devnet::wire::toJson(options));
        // Later calls build their paths and URLs from this answer. Stopping here shows the
        // server's own message instead of a string of failures that follow from it.
        if (made.status != 200)
            qFatal("POST /devnets: %d %s", made.status, made.body.constData());
        return made.json.toObject();
    }

    const ControlServer& server() const { return m_server; }

private:
    ControlServer m_server;
};

// The body of a "/wallet/getaccount" call.
QByteArray accountQuery(const QString& address) {
    // "visible" tells the TRON API that addresses are written in their Base58 form and not in hex.
    const QJsonObject query{{u"address"_s, address}, {u"visible"_s, true}};
    return QJsonDocument(query).toJson(QJsonDocument::Compact);
}

QString nodeUrl(const QJsonObject& net, int index) {
    return net.value(u"nodes"_s).toArray().at(index).toString();
}

// An empty path addresses the devnet itself, which is how it is deleted.
QString under(const QJsonObject& net, const QString& path) {
    return u"/devnets/"_s + net.value(u"id"_s).toString() + path;
}

} // namespace

// Tests of the control API usually make a Controlled server, change a devnet through it and then
// ask the devnet's own nodes or TRON simulator, so a change must really take effect and not just
// be echoed. The wire tests need no server, and the last tests start the vrnt_devnet program and
// learn its addresses from its output.
class TestDevnetControl : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The server throws on a status without a reason phrase, so Fault must know exactly its codes.
    void knownStatusesAreTheServers() {
        const QMetaEnum codes = QMetaEnum::fromType<QHttpServerResponder::StatusCode>();
        // The whole range is walked and compared in both directions: a code that has a name in
        // Qt's enum must be known, and one without, for which valueToKey() gives null, must not
        // be.
        for (int status = 100; status <= 599; ++status)
            QVERIFY2(Fault::isKnownStatus(status) == (codes.valueToKey(status) != nullptr),
                     qPrintable(QString::number(status)));
    }

    void plainTypesSurviveTheirJson() {
        using namespace devnet;
        // The body contains a zero byte and 0xff, which cannot occur in UTF-8. It survives only if
        // the JSON form carries bytes and does not read them as UTF-8 text.
        Fault fault = Fault::answer(503, QByteArray::fromHex("00ffe28094") + " busy", "text/x-bytes");
        fault.path = u"/balance"_s;
        QCOMPARE(wire::toJson(*wire::faultFrom(wire::toJson(fault))), wire::toJson(fault));
        // Comparing two JSON forms would not reveal something that toJson() drops both times, so
        // the body is also compared directly.
        QCOMPARE(wire::faultFrom(wire::toJson(fault))->body, fault.body);
        QCOMPARE(wire::faultFrom(wire::toJson(Fault::slow(250)))->delayMs, 250);
        // A lost answer has two forms, a closed connection and a gateway's status, and the status
        // has to survive to tell them apart.
        for (const Fault& lost : {Fault::lost(), Fault::lost(504)}) {
            const std::optional<Fault> back = wire::faultFrom(wire::toJson(lost));
            QVERIFY(back && back->kind == Fault::Kind::Lost);
            QCOMPARE(back->status, lost.status);
        }
        QCOMPARE(wire::faultFrom(wire::toJson(Fault::rateLimited(403)))->body, Fault::rateLimited(403).body);

        DevnetOptions options;
        options.nodePorts = {1, 2, 65535};
        options.tronPort = 7;
        options.faucetAmount = 2.5;
        options.info.appVersion = u"9.9.9"_s;
        options.info.downloadUrl = u"http://127.0.0.1:1/setup.exe"_s;
        options.faults[1] = Fault::hang();
        options.strict = true;
        QCOMPARE(wire::toJson(*wire::optionsFrom(wire::toJson(options))), wire::toJson(options));

        // The awkward values are chosen on purpose: 0.1 + 0.2 is 0.30000000000000004 as a double
        // and needs 17 digits, and the time has a fraction of 123 ms that a form in whole seconds
        // would lose.
        const Record record{u"transfer"_s,
                            kAlice,
                            kBob,
                            0.1 + 0.2,
                            QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC),
                            1,
                            u"ab"_s};
        const std::optional<Record> read = wire::recordFrom(wire::toJson(record));
        QCOMPARE(read->timestamp, record.timestamp); // milliseconds included
        QCOMPARE(read->amount, record.amount);       // to the last bit
        // A record may lack a time. It must be read back as a record with an invalid timestamp and
        // not be refused as malformed.
        QVERIFY(!wire::recordFrom(wire::toJson(Record{u"mint"_s, {}, kAlice, 1, {}, 0, {}}))
                     ->timestamp.isValid());

        // The query text keeps its escape "%26" while the parsed item holds "&", and the name "a"
        // occurs twice, which a JSON object could not carry. The sizes given for the byte arrays
        // are needed because the body begins with a zero byte, where a plain C string would end.
        const LoggedRequest logged{"POST",
                                   u"/transfer"_s,
                                   u"a=%26"_s,
                                   {{u"a"_s, u"&"_s}, {u"a"_s, u"ё"_s}},
                                   {{"X-Raw", QByteArray("\x01\xfe", 2)}},
                                   QByteArray("\x00\x80", 2)};
        const std::optional<LoggedRequest> back = wire::loggedRequestFrom(wire::toJson(logged));
        QCOMPARE(back->items, logged.items);
        QCOMPARE(back->headers, logged.headers);
        QCOMPARE(back->body, logged.body);
        QCOMPARE(back->query, logged.query);

        // The amount lies just below 2^53 = 9007199254740992, the limit up to which a double holds
        // every whole number.
        const TronTransfer transfer{u"tx"_s, {}, kTronHolder, 9'007'199'254'740'000};
        QCOMPARE(wire::tronTransferFrom(wire::toJson(transfer))->units, transfer.units);
        const Outcome refused{false, u"Недостаточно средств"_s, {}};
        QCOMPARE(wire::outcomeFrom(wire::toJson(refused))->error, refused.error);
    }

    // The cases are sorted by the type that must refuse them. Each is well-formed JSON, so it is
    // the reader of that type that has to turn it down.
    void malformedJsonIsRefused_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("fault of unknown kind") << u"fault"_s << QByteArray(R"({"kind":"explode"})");
        QTest::newRow("status without reason phrase")
            << u"fault"_s << QByteArray(R"({"kind":"status","status":299})");
        QTest::newRow("negative delay") << u"fault"_s << QByteArray(R"({"kind":"slow","delay_ms":-1})");
        QTest::newRow("path without slash")
            << u"fault"_s << QByteArray(R"({"kind":"down","path":"balance"})");
        // A body is sent as text with one character per byte, so a character above 255 has no byte
        // to stand for.
        QTest::newRow("body beyond Latin-1") << u"fault"_s << QByteArray(R"({"kind":"status","body":"ё"})");
        // A lost answer comes from a gateway in front of the node. 502 and 504 are accepted
        // elsewhere in these tests, while a client error such as 404 is not.
        QTest::newRow("lost answer with a client error")
            << u"fault"_s << QByteArray(R"({"kind":"lost","status":404})");
        QTest::newRow("status 0 for a canned answer")
            << u"fault"_s << QByteArray(R"({"kind":"status","status":0})");
        // A devnet has three nodes, so a list of two ports does not fit it.
        QTest::newRow("two node ports") << u"options"_s << QByteArray(R"({"node_ports":[1,2]})");
        // One above the largest port number. The round trip above shows that 65535 itself is
        // accepted.
        QTest::newRow("port above 65535") << u"options"_s << QByteArray(R"({"tron_port":65536})");
        QTest::newRow("negative faucet") << u"options"_s << QByteArray(R"({"faucet":-1})");
        QTest::newRow("strict as text") << u"options"_s << QByteArray(R"({"strict":"yes"})");
        QTest::newRow("record without type") << u"record"_s << QByteArray(R"({"amount":1})");
        QTest::newRow("record with a bad time")
            << u"record"_s << QByteArray(R"({"type":"mint","timestamp":"yesterday"})");
    }
    void malformedJsonIsRefused() {
        QFETCH(QString, type);
        QFETCH(QByteArray, json);
        const QJsonValue value = QJsonDocument::fromJson(json).object();
        if (type == u"fault"_s)
            QVERIFY(!devnet::wire::faultFrom(value));
        else if (type == u"options"_s)
            QVERIFY(!devnet::wire::optionsFrom(value));
        else
            QVERIFY(!devnet::wire::recordFrom(value));
    }

    void faultSpellings_data() {
        QTest::addColumn<QString>("spelling");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("status");
        QTest::newRow("lost, connection closed") << u"lost"_s << true << 0;
        // The status follows the colon and the path follows the "@", so this fault concerns only
        // the broadcast call.
        QTest::newRow("lost behind a gateway") << u"lost:502@/wallet/broadcasttransaction"_s << true << 502;
        // This spelling gives status 200: the failure is told only in the "Error" text of the
        // body, so a client that looks at the status alone takes it for success.
        QTest::newRow("java-tron error") << u"error:class cannot be read"_s << true << 200;
        QTest::newRow("rate limit") << u"rate-limit"_s << true << 429;
        QTest::newRow("rate limit 503") << u"rate-limit:503"_s << true << 503;
        // The status of an invalid row is a filler, since the test returns before comparing it.
        QTest::newRow("lost with a client error") << u"lost:404"_s << false << 0;
        QTest::newRow("rate limit of an odd status") << u"rate-limit:500"_s << false << 0;
        QTest::newRow("unknown kind") << u"explode"_s << false << 0;
    }
    void faultSpellings() {
        QFETCH(QString, spelling);
        QFETCH(bool, valid);
        QFETCH(int, status);
        const std::optional<Fault> fault = Fault::parse(spelling);
        QCOMPARE(fault.has_value(), valid);
        if (!fault)
            return;
        QCOMPARE(fault->status, status);
        // The error and rate-limit spellings end up as ordinary canned answers with a JSON body.
        // The lost ones have another kind and skip this check.
        if (fault->kind == Fault::Kind::Status) {
            QCOMPARE(fault->contentType, QByteArray("application/json"));
            QVERIFY(QJsonDocument::fromJson(fault->body).object().value(u"Error"_s).isString());
        }
        QCOMPARE(devnet::wire::toJson(*devnet::wire::faultFrom(devnet::wire::toJson(*fault))),
                 devnet::wire::toJson(*fault));
    }

    void devnetsAreIndependentAndRemoved() {
        Controlled control;
        const QJsonObject first = control.make();
        const QJsonObject second = control.make();
        QVERIFY(first.value(u"id"_s) != second.value(u"id"_s));
        QVERIFY(nodeUrl(first, 0) != nodeUrl(second, 0));
        QCOMPARE(control.server().devnetCount(), 2);

        QCOMPARE(control
                     .call("POST", under(first, u"/ledger/mint"_s),
                           QJsonObject{{u"address"_s, kAlice}, {u"amount"_s, 5}})
                     .status,
                 200);
        // The coins minted through the control API are visible at node 2 of the first devnet,
        // while the second devnet still shows nothing for the same address.
        QCOMPARE(send(nodeUrl(first, 2), "GET", u"/balance"_s, {}, {{u"address"_s, kAlice}})
                     .json[u"balance"_s]
                     .toDouble(),
                 5.0);
        QCOMPARE(send(nodeUrl(second, 0), "GET", u"/balance"_s, {}, {{u"address"_s, kAlice}})
                     .json[u"balance"_s]
                     .toDouble(),
                 0.0);

        QCOMPARE(control.call("DELETE", under(first, {})).status, 200);
        QCOMPARE(send(nodeUrl(first, 0), "GET", u"/stats"_s, {}).status, 0); // its ports are closed
        QCOMPARE(control.call("GET", u"/devnets"_s).json, QJsonValue(QJsonArray{second.value(u"id"_s)}));
        // Deleting an id a second time is an unknown devnet, not a silent success, and the other
        // devnet is not affected.
        QCOMPARE(control.call("DELETE", under(first, {})).status, 404);
        QCOMPARE(control.server().devnetCount(), 1);
    }

    void ledgerOperations() {
        Controlled control;
        const QJsonObject net = control.make();
        control.call("POST", under(net, u"/ledger/mint"_s),
                     QJsonObject{{u"address"_s, kAlice}, {u"amount"_s, 20}, {u"type"_s, u"admin_mint"_s}});

        // The ledger charges its fee here too: 20 - 4 - 1 leaves the 15 checked below.
        const Answer moved =
            control.call("POST", under(net, u"/ledger/transfer"_s),
                         QJsonObject{{u"from"_s, kAlice}, {u"to"_s, kBob}, {u"amount"_s, 4}});
        QCOMPARE(moved.json[u"ok"_s].toBool(), true);
        QCOMPARE(moved.json[u"tx_id"_s].toString().size(), 64);
        const Answer refused =
            control.call("POST", under(net, u"/ledger/transfer"_s),
                         QJsonObject{{u"from"_s, kAlice}, {u"to"_s, kBob}, {u"amount"_s, 99}});
        QCOMPARE(refused.status, 200); // a refusal of the ledger is its answer, not a failed call
        QVERIFY(refused.json[u"error"_s].toString().startsWith(u"Недостаточно средств"_s));
        QCOMPARE(control.call("GET", under(net, u"/ledger/balance"_s), {}, {{u"address"_s, kAlice}})
                     .json[u"balance"_s]
                     .toDouble(),
                 15.0);

        // The added record counts towards Bob's balance as well: the 4 he received and the 1
        // recorded here make the 5 that node 1 reports further down.
        devnet::Record old{u"mint"_s, {}, kBob, 1, QDateTime::fromMSecsSinceEpoch(1500, Qt::UTC), 0, {}};
        QCOMPARE(control.call("POST", under(net, u"/ledger/records"_s), devnet::wire::toJson(old)).status,
                 200);
        const QJsonArray records = control.call("GET", under(net, u"/ledger/records"_s)).json.toArray();
        // Mint, transfer and the added record. The refused transfer of 99 left none.
        QCOMPARE(records.size(), 3);
        QCOMPARE(records.at(0)[u"type"_s].toString(), u"admin_mint"_s);
        // The oldest record by its time stands last, because this list follows the order of
        // insertion, unlike the nodes' "/transactions".
        QCOMPARE(devnet::wire::recordFrom(records.at(2))->timestamp, old.timestamp);
        QCOMPARE(send(nodeUrl(net, 1), "GET", u"/balance"_s, {}, {{u"address"_s, kBob}})
                     .json[u"balance"_s]
                     .toDouble(),
                 5.0);

        // 1 USDT backs 10 VRNT, less than the 20 that Alice and Bob hold between them.
        control.call("PUT", under(net, u"/ledger/reserve"_s), QJsonObject{{u"usdt"_s, 1}});
        QCOMPARE(send(nodeUrl(net, 0), "GET", u"/reserve"_s, {}).json[u"fully_backed"_s].toBool(), false);
        // Null takes the configured reserve away again, and the node returns to reporting full
        // backing. A zero would instead mean an empty reserve.
        control.call("PUT", under(net, u"/ledger/reserve"_s), QJsonObject{{u"usdt"_s, QJsonValue::Null}});
        QCOMPARE(send(nodeUrl(net, 0), "GET", u"/reserve"_s, {}).json[u"fully_backed"_s].toBool(), true);
    }

    void nodeOperations() {
        Controlled control;
        const QJsonObject net = control.make();
        const QString node1 = under(net, u"/nodes/1"_s);
        Fault busy = Fault::answer(503, "занят");
        // With a path set, the fault answers only "/stats". The request for "/version" below must
        // pass the same node unharmed.
        busy.path = u"/stats"_s;
        QCOMPARE(control.call("PUT", node1 + u"/fault"_s, devnet::wire::toJson(busy)).status, 200);
        QCOMPARE(devnet::wire::faultFrom(control.call("GET", node1 + u"/fault"_s).json)->body, busy.body);
        const Answer stats = send(nodeUrl(net, 1), "GET", u"/stats"_s, {});
        QCOMPARE(stats.status, 503);
        QCOMPARE(QString::fromUtf8(stats.body), u"занят"_s);
        QCOMPARE(send(nodeUrl(net, 1), "GET", u"/version"_s, {}).status, 200); // another path

        send(nodeUrl(net, 1), "POST", u"/register_fcm_token"_s, {},
             {{u"address"_s, kAlice}, {u"token"_s, u"t:1"_s}});
        QCOMPARE(control.call("GET", node1 + u"/registrations"_s).json,
                 QJsonValue(QJsonArray{QJsonArray{kAlice, u"t:1"_s}}));
        const QJsonArray logged = control.call("GET", node1 + u"/requests"_s).json.toArray();
        // The three are "/stats", "/version" and the registration, in that order. A request
        // answered by a fault is logged like the others.
        QCOMPARE(logged.size(), 3);
        QCOMPARE(devnet::wire::loggedRequestFrom(logged.at(2))->value(u"token"_s), u"t:1"_s);
        QCOMPARE(control.call("GET", node1 + u"/requests/count"_s, {}, {{u"path"_s, u"/stats"_s}})
                     .json[u"count"_s]
                     .toInt(),
                 1);
        // Logs are kept for each node separately, so node 0 has seen nothing of what went to node
        // 1.
        QCOMPARE(control.call("GET", under(net, u"/nodes/0/requests/count"_s)).json[u"count"_s].toInt(), 0);
        control.call("DELETE", node1 + u"/requests"_s);
        QCOMPARE(control.call("GET", node1 + u"/requests/count"_s).json[u"count"_s].toInt(), 0);

        devnet::NodeInfo info;
        info.appVersion = u"2.0.0"_s;
        info.downloadUrl = u"http://127.0.0.1:9/setup.exe"_s;
        // The announced update can be changed while the node runs, and its next "/version" answer
        // already shows it.
        control.call("PUT", under(net, u"/nodes/0/info"_s), devnet::wire::toJson(info));
        const Answer version = send(nodeUrl(net, 0), "GET", u"/version"_s, {});
        QCOMPARE(version.json[u"app_version"_s].toString(), info.appVersion);
        QCOMPARE(version.json[u"download_url"_s].toString(), info.downloadUrl);
    }

    void strictnessFollowsTheControl() {
        Controlled control;
        devnet::DevnetOptions options;
        options.strict = true;
        const QJsonObject net = control.make(options);
        control.call("POST", under(net, u"/ledger/mint"_s),
                     QJsonObject{{u"address"_s, kAlice}, {u"amount"_s, 5}});
        // Written by hand because the request must lack a Content-Length header. "Connection:
        // close" makes the server end the connection, which is how the reader below knows the
        // answer is complete.
        const QByteArray lengthless = "POST /transfer?from=" + kAlice.toLatin1() + "&to=" + kBob.toLatin1() +
                                      "&amount=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        // The socket is read until it disconnects while the event loop keeps running, since
        // control server and nodes live in this process. 0 stands for no answer.
        const auto rawStatus = [&](const QString& url) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, QUrl(url).port());
            if (!socket.waitForConnected(5000))
                return 0;
            socket.write(lengthless);
            QByteArray answer;
            QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [&] { answer += socket.readAll(); });
            if (!QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 5000))
                return 0;
            return (answer + socket.readAll()).mid(9, 3).toInt();
        };
        QCOMPARE(rawStatus(nodeUrl(net, 0)), 411);
        control.call("PUT", under(net, u"/strict"_s), QJsonObject{{u"strict"_s, false}});
        // The very same bytes now get through. The 5 VRNT minted above cover the amount of 1 and
        // its fee, so the switch alone decides between 411 and 200.
        QCOMPARE(rawStatus(nodeUrl(net, 0)), 200);
    }

    void tronOperations() {
        Controlled control;
        const QJsonObject net = control.make();
        const QString tron = net.value(u"tron"_s).toString();
        // Amounts are whole numbers of the smallest units. 1,500,000 sun are 1.5 TRX, and 7 units
        // are 0.000007 USDT.
        control.call("PUT", under(net, u"/tron/accounts/"_s + kTronHolder),
                     QJsonObject{{u"trx_sun"_s, 1'500'000}, {u"usdt_units"_s, 7}});
        const Answer account = control.call("GET", under(net, u"/tron/accounts/"_s + kTronHolder));
        QCOMPARE(account.json[u"trx_sun"_s].toInteger(), qint64(1'500'000));
        QCOMPARE(account.json[u"usdt_units"_s].toInteger(), qint64(7));
        const QByteArray ask = accountQuery(kTronHolder);
        QCOMPARE(send(tron, "POST", u"/wallet/getaccount"_s, ask).json[u"balance"_s].toInteger(),
                 qint64(1'500'000));

        // Straight to the chain: the simulator logs nothing.
        const Answer direct = control.call("POST", under(net, u"/tron/chain/getaccount"_s),
                                           QJsonDocument::fromJson(ask).object());
        QCOMPARE(direct.json[u"balance"_s].toInteger(), qint64(1'500'000));
        // Two questions were asked but one is counted: the one sent to the simulator's own
        // address. The one routed through the control API does not appear.
        QCOMPARE(control.call("GET", under(net, u"/tron/requests/count"_s)).json[u"count"_s].toInt(), 1);
        QCOMPARE(
            devnet::wire::tronRequestFrom(control.call("GET", under(net, u"/tron/requests"_s)).json[0])->body,
            ask);

        control.call("PUT", under(net, u"/tron/fault"_s), devnet::wire::toJson(Fault::answer(500, "oops")));
        QCOMPARE(send(tron, "POST", u"/wallet/getaccount"_s, ask).status, 500);
        // The fault has to go before the redemption below, which pays through this same simulator.
        control.call("PUT", under(net, u"/tron/fault"_s), devnet::wire::toJson(Fault::none()));
        control.call("DELETE", under(net, u"/tron/requests"_s));
        QCOMPARE(control.call("GET", under(net, u"/tron/requests/count"_s)).json[u"count"_s].toInt(), 0);

        // A redemption pays through the devnet's own simulator, and the payout is listed.
        control.call("POST", under(net, u"/ledger/mint"_s),
                     QJsonObject{{u"address"_s, kAlice}, {u"amount"_s, 300}});
        // 100 VRNT become 10 USDT, which at six decimals are the 10,000,000 units listed as the
        // transfer.
        QCOMPARE(send(nodeUrl(net, 0), "POST", u"/redeem"_s, {},
                      {{u"address"_s, kAlice}, {u"tron_address"_s, kTronHolder}, {u"amount"_s, u"100"_s}})
                     .json[u"success"_s],
                 QJsonValue(true));
        const QJsonArray transfers = control.call("GET", under(net, u"/tron/transfers"_s)).json.toArray();
        QCOMPARE(transfers.size(), 1);
        QCOMPARE(devnet::wire::tronTransferFrom(transfers.at(0))->units, qint64(10'000'000));
        // The payout takes effect at once and does not wait for a block.
        QCOMPARE(control.call("GET", under(net, u"/tron/pending"_s)).json[u"count"_s].toInt(), 0);

        // The state moves from one devnet to another.
        const QJsonValue state = control.call("GET", under(net, u"/tron/state"_s)).json;
        const QJsonObject other = control.make();
        QCOMPARE(control.call("PUT", under(other, u"/tron/state"_s), state).status, 200);
        // The copied state holds the 7 units set at the start plus the payout: 7 + 10,000,000.
        QCOMPARE(control.call("GET", under(other, u"/tron/accounts/"_s + kTronHolder))
                     .json[u"usdt_units"_s]
                     .toInteger(),
                 qint64(10'000'007));
        control.call("PUT", under(other, u"/tron/faucet"_s),
                     QJsonObject{{u"trx_sun"_s, 3}, {u"usdt_units"_s, 4}});
        const QString fresh = u"TC7TqQdtxUHRQP6g8KAJszUkff8Sba6Ldq"_s;
        // The question makes the new address known to the second simulator, and the faucet set
        // just above gives it 4 units.
        send(other.value(u"tron"_s).toString(), "POST", u"/wallet/getaccount"_s, accountQuery(fresh));
        QCOMPARE(
            control.call("GET", under(other, u"/tron/accounts/"_s + fresh)).json[u"usdt_units"_s].toInteger(),
            qint64(4));
    }

    // Blocks, the block timer, the energy fee and the chain's clock, steered through the control API,
    // against what the simulator then answers.
    void tronChainOperations() {
        Controlled control;
        const QJsonObject net = control.make();
        const QString tron = net.value(u"tron"_s).toString();
        const auto tronCall = [&](const QByteArray& method, const QString& path,
                                  const QJsonValue& body = {}) {
            return control.call(method, under(net, u"/tron/"_s + path), body);
        };
        QCOMPARE(tronCall("GET", u"block-interval"_s).json[u"ms"_s].toInt(), devnet::tron::blockIntervalMs);
        // An interval of 0 stops the block timer. Otherwise a block could confirm the transaction
        // before the test has looked at it as pending, and the block numbers below could not be
        // foretold.
        QCOMPARE(tronCall("PUT", u"block-interval"_s, QJsonObject{{u"ms"_s, 0}}).status, 200);
        QCOMPARE(tronCall("GET", u"block-interval"_s).json[u"ms"_s].toInt(), 0);
        QCOMPARE(tronCall("PUT", u"energy-fee"_s, QJsonObject{{u"sun"_s, 280}}).status, 200);
        QCOMPARE(tronCall("GET", u"energy-fee"_s).json[u"sun"_s].toInteger(), qint64(280));
        // The sender needs TRX for the energy fee as well as the USDT it transfers.
        tronCall("PUT", u"accounts/"_s + kTronHolder,
                 QJsonObject{{u"trx_sun"_s, 100'000'000}, {u"usdt_units"_s, 9'000'000}});

        // The parameter consists of two 32-byte words in hex. The first is 24 zeros and the 40
        // digits of the 20-byte address, whose leading network byte mid(1) removes. The second is
        // the amount, 4,000,000 = 3d0900, padded with zeros to 64 digits.
        const QJsonObject request{
            {u"owner_address"_s, kTronHolder},
            {u"contract_address"_s, devnet::tron::usdtContract},
            {u"function_selector"_s, u"transfer(address,uint256)"_s},
            {u"parameter"_s,
             QString(24, u'0') +
                 QString::fromLatin1(devnet::TronChain::addressPayload(kTronRecipient)->mid(1).toHex()) +
                 QString::number(4'000'000, 16).rightJustified(64, u'0')},
            {u"fee_limit"_s, 100'000'000},
            {u"visible"_s, true}};
        QJsonObject transaction =
            tronCall("POST", u"chain/triggersmartcontract"_s, request).json[u"transaction"_s].toObject();
        const QString txId = transaction.value(u"txID"_s).toString();
        // The transaction comes back unsigned. Its id is the hash to be signed, so the signature
        // is made over the id's bytes and added to the otherwise unchanged object.
        transaction.insert(
            u"signature"_s,
            QJsonArray{QString::fromLatin1(crypto::secp256k1::signRecoverable(
                                               crypto::hexToBytes(txId), crypto::hexToBytes(kTronHolderKey))
                                               .toHex())});
        const Answer broadcast =
            send(tron, "POST", u"/wallet/broadcasttransaction"_s, jsonBytes(transaction));
        QCOMPARE(broadcast.json[u"result"_s], QJsonValue(true));
        QCOMPARE(tronCall("GET", u"pending"_s).json[u"count"_s].toInt(), 1);
        const QJsonObject byId{{u"value"_s, txId}, {u"visible"_s, true}};
        // Until a block contains the transaction, its info is an empty object, although
        // gettransactionbyid already finds it. A client must take this for "not yet" and not for
        // an error.
        QCOMPARE(tronCall("POST", u"chain/gettransactioninfobyid"_s, byId).json, QJsonValue(QJsonObject()));
        QCOMPARE(tronCall("POST", u"chain/gettransactionbyid"_s, byId).json[u"txID"_s].toString(), txId);

        const qint64 head = tronCall("GET", u"blocks/head"_s).json[u"number"_s].toInteger();
        const Answer made = tronCall("POST", u"blocks"_s);
        // Nothing but this call makes blocks, so the new number is exactly one above the head read
        // just before.
        QCOMPARE(made.json[u"number"_s].toInteger(), head + 1);
        QCOMPARE(tronCall("GET", u"pending"_s).json[u"count"_s].toInt(), 0);
        const QJsonValue info = tronCall("POST", u"chain/gettransactioninfobyid"_s, byId).json;
        QCOMPARE(info[u"receipt"_s][u"result"_s].toString(), u"SUCCESS"_s);
        QCOMPARE(info[u"blockNumber"_s].toInteger(), head + 1);
        // The fee is the energy used times the price of 280 sun set above. The recipient has held
        // no USDT before, which is why the constant for a new holder applies.
        QCOMPARE(info[u"fee"_s].toInteger(), devnet::tron::usdtTransferToNewHolderEnergy * 280);
        QCOMPARE(tronCall("GET", u"accounts/"_s + kTronRecipient).json[u"usdt_units"_s].toInteger(),
                 qint64(4'000'000));
        // The answer names the last block made. One block followed the head before, and three more
        // make head + 4.
        QCOMPARE(tronCall("POST", u"blocks"_s, QJsonObject{{u"count"_s, 3}}).json[u"number"_s].toInteger(),
                 head + 4);

        bool feeListed = false;
        for (const QJsonValue parameter : tronCall("POST", u"chain/getchainparameters"_s, QJsonObject())
                                              .json[u"chainParameter"_s]
                                              .toArray())
            feeListed |= parameter[u"key"_s] == u"getEnergyFee"_s && parameter[u"value"_s].toInteger() == 280;
        QVERIFY(feeListed);

        // Time moves on without waiting: a transaction built now is expired once the clock has passed
        // its expiration.
        const QJsonObject later =
            tronCall("POST", u"chain/triggersmartcontract"_s, request).json[u"transaction"_s].toObject();
        // Advancing by 0 reads the chain's clock without moving it. The transaction was built
        // before this reading, so adding the full lifetime must reach its expiration.
        const qint64 now =
            tronCall("POST", u"clock/advance"_s, QJsonObject{{u"ms"_s, 0}}).json[u"now"_s].toInteger();
        const qint64 moved =
            tronCall("POST", u"clock/advance"_s, QJsonObject{{u"ms"_s, devnet::tron::transactionLifetimeMs}})
                .json[u"now"_s]
                .toInteger();
        QVERIFY(moved >= now + devnet::tron::transactionLifetimeMs);
        QVERIFY(later[u"raw_data"_s][u"expiration"_s].toInteger() <= moved);
    }

    // The rows fall into two groups: addresses that lead nowhere give 404, and calls that arrive
    // with an unusable body give 400.
    void badCallsAreRefused_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path"); // "ID" stands for the devnet's id
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("unknown devnet")
            << QByteArray("GET") << u"/devnets/999/ledger/records"_s << QByteArray() << 404;
        // The nodes are numbered 0 to 2, so 3 is the first index that does not exist.
        QTest::newRow("node 3") << QByteArray("GET") << u"/devnets/ID/nodes/3/requests"_s << QByteArray()
                                << 404;
        QTest::newRow("unknown operation")
            << QByteArray("GET") << u"/devnets/ID/ledger/everything"_s << QByteArray() << 404;
        QTest::newRow("outside the API") << QByteArray("GET") << u"/balance"_s << QByteArray() << 404;
        QTest::newRow("body not JSON")
            << QByteArray("PUT") << u"/devnets/ID/nodes/0/fault"_s << QByteArray("down") << 400;
        QTest::newRow("fault of unknown kind")
            << QByteArray("PUT") << u"/devnets/ID/tron/fault"_s << QByteArray(R"({"kind":"explode"})") << 400;
        QTest::newRow("mint without amount")
            << QByteArray("POST") << u"/devnets/ID/ledger/mint"_s << QByteArray(R"({"address":"x"})") << 400;
        // Sun is the smallest unit, so a fraction is refused and not rounded.
        QTest::newRow("fractional sun") << QByteArray("PUT") << u"/devnets/ID/tron/accounts/T1"_s
                                        << QByteArray(R"({"trx_sun":1.5})") << 400;
        QTest::newRow("bad TRON state") << QByteArray("PUT") << u"/devnets/ID/tron/state"_s
                                        << QByteArray(R"({"trx_sun":{"nonsense":1}})") << 400;
        QTest::newRow("negative block interval")
            << QByteArray("PUT") << u"/devnets/ID/tron/block-interval"_s << QByteArray(R"({"ms":-1})") << 400;
        QTest::newRow("energy fee as text")
            << QByteArray("PUT") << u"/devnets/ID/tron/energy-fee"_s << QByteArray(R"({"sun":"100"})") << 400;
        QTest::newRow("no blocks") << QByteArray("POST") << u"/devnets/ID/tron/blocks"_s
                                   << QByteArray(R"({"count":0})") << 400;
        // The clock only moves forward. An advance of 0 is allowed and used elsewhere to read the
        // time.
        QTest::newRow("clock backwards")
            << QByteArray("POST") << u"/devnets/ID/tron/clock/advance"_s << QByteArray(R"({"ms":-5})") << 400;
        QTest::newRow("bad options") << QByteArray("POST") << u"/devnets"_s << QByteArray(R"({"faucet":-1})")
                                     << 400;
    }
    void badCallsAreRefused() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        Controlled control;
        const QString id = control.make().value(u"id"_s).toString();
        const Answer answer =
            send(control.server().baseUrl(), method, QString(path).replace(u"ID"_s, id), body);
        QCOMPARE(answer.status, status);
        // A refusal must also say why, in an "error" text, whichever layer turned the call down.
        QVERIFY2(!answer.json[u"error"_s].toString().isEmpty(), answer.body.constData());
    }

    void busyPortIsReported() {
        // The system picks a free port and this server keeps it occupied, so the devnet below is
        // certain to ask for a port it cannot have.
        QTcpServer taken;
        QVERIFY(taken.listen(QHostAddress::LocalHost));
        Controlled control;
        devnet::DevnetOptions options;
        options.tronPort = taken.serverPort();
        const Answer answer = control.call("POST", u"/devnets"_s, devnet::wire::toJson(options));
        QCOMPARE(answer.status, 500);
        QVERIFY2(answer.json[u"error"_s].toString().contains(QString::number(taken.serverPort())),
                 answer.body.constData());
        // A devnet that could not start completely is not kept, so a failed call leaves nothing to
        // delete.
        QCOMPARE(control.server().devnetCount(), 0);
    }

    void programServesTheControlApi() {
        QProcess program;
        // Port 0 lets the system choose a free one. The program prints the address it got, and the
        // test reads it from that line.
        program.start(QStringLiteral(VRNT_BIN_DIR "/vrnt_devnet"), {u"--control-port"_s, u"0"_s});
        QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
        QVERIFY(QTest::qWaitFor([&] { return program.canReadLine(); }, 10000));
        const QString line = QString::fromUtf8(program.readLine()).trimmed();
        QVERIFY2(line.startsWith(u"Control API listening on http://127.0.0.1:"_s), qPrintable(line));
        // The address is the last word of the line, so the text before it contains no part of the
        // URL.
        const QString base = line.section(u' ', -1);
        const Answer made = send(base, "POST", u"/devnets"_s, QByteArrayLiteral("{}"));
        QCOMPARE(made.status, 200);
        QCOMPARE(send(made.json[u"nodes"_s][0].toString(), "GET", u"/stats"_s, {}).status, 200);
        program.terminate();
        QVERIFY(program.waitForFinished(10000));
        // The program must end in an orderly way when asked to terminate, not be cut off by the
        // signal.
        QCOMPARE(program.exitCode(), 0);

        QProcess mixed;
        // The faucet belongs to a single devnet started from the command line. With a control port
        // devnets get their options from each call, so the mixture is refused with exit code 2.
        mixed.start(QStringLiteral(VRNT_BIN_DIR "/vrnt_devnet"),
                    {u"--control-port"_s, u"0"_s, u"--faucet"_s, u"5"_s});
        QVERIFY(mixed.waitForFinished(10000));
        QCOMPARE(mixed.exitCode(), 2);
        QVERIFY(mixed.readAllStandardError().contains("--control-port takes no --faucet"));
    }

    void programTakesTronOptions() {
        QProcess program;
        // The fault is given before the start and is therefore in force for the very first
        // request.
        program.start(QStringLiteral(VRNT_BIN_DIR "/vrnt_devnet"),
                      {u"--ports"_s, u"0,0,0"_s, u"--tron-port"_s, u"0"_s, u"--tron-block-interval"_s, u"0"_s,
                       u"--tron-fault"_s, u"rate-limit:503@/wallet/getaccount"_s});
        QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
        QString tron;
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Output can arrive in pieces and with other lines around the one wanted, so every
                // complete line is read and the wait goes on until the TRON address has turned up.
                while (program.canReadLine()) {
                    const QString line = QString::fromUtf8(program.readLine()).trimmed();
                    if (line.startsWith(u"TRON API listening on "_s))
                        tron = line.section(u' ', -1);
                }
                return !tron.isEmpty();
            },
            10000));
        const Answer limited = send(tron, "POST", u"/wallet/getaccount"_s, accountQuery(kTronHolder));
        QCOMPARE(limited.status, 503);
        QVERIFY(limited.json[u"Error"_s].toString().startsWith(u"request rate exceeded"_s));
        // The fault names one path, so another call to the same simulator is answered normally.
        QCOMPARE(send(tron, "POST", u"/wallet/getchainparameters"_s, QByteArrayLiteral("{}")).status, 200);
        program.terminate();
        QVERIFY(program.waitForFinished(10000));

        QProcess bad;
        // The spelling is checked at the start: an unusable fault ends the program with code 2
        // instead of running without it.
        bad.start(QStringLiteral(VRNT_BIN_DIR "/vrnt_devnet"),
                  {u"--ports"_s, u"0,0,0"_s, u"--tron-port"_s, u"0"_s, u"--tron-fault"_s, u"lost:404"_s});
        QVERIFY(bad.waitForFinished(10000));
        QCOMPARE(bad.exitCode(), 2);
        QVERIFY(bad.readAllStandardError().contains("bad --tron-fault"));
    }

    // --release-dir: a release host beside the nodes; what release.json says is what "/version"
    // announces, published and withdrawn while the devnet runs, and the folder's files are served.
    void programPublishesTheReleaseFolder() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // About 300 kB, so the download test covers more than a small answer, with a different
        // ending that would show a body cut short.
        const QByteArray setup = QByteArray(300000, 'x') + "MZ";
        QFile file(folder.filePath(u"vrnt_wallet_1.0.2_setup.exe"_s));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(setup) == setup.size());
        file.close();

        QProcess program;
        program.start(
            QStringLiteral(VRNT_BIN_DIR "/vrnt_devnet"),
            {u"--ports"_s, u"0,0,0"_s, u"--tron-port"_s, u"0"_s, u"--release-dir"_s, folder.path()});
        QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
        QString host;
        QString node;
        // The test needs two addresses that come on separate lines, so it waits for both.
        // VRNT_NODES lists the nodes with commas, and the first one is enough.
        QVERIFY(QTest::qWaitFor(
            [&] {
                while (program.canReadLine()) {
                    const QString line = QString::fromUtf8(program.readLine()).trimmed();
                    if (line.startsWith(u"Release host listening on "_s))
                        host = line.section(u' ', -1);
                    if (line.startsWith(u"VRNT_NODES="_s))
                        node = line.section(u'=', 1).section(u',', 0, 0);
                }
                return !host.isEmpty() && !node.isEmpty();
            },
            10000));
        // Version and download URL are joined with a space so that one comparison covers both.
        // With no release published the URL is empty and the text ends in the space.
        const auto announced = [&node] {
            const QJsonValue version = send(node, "GET", u"/version"_s, {}).json;
            return version[u"app_version"_s].toString() + u' ' + version[u"download_url"_s].toString();
        };
        QCOMPARE(announced(), u"1.0.0 "_s);

        // Written beside and renamed into place, as a publisher does.
        QFile release(folder.filePath(u"release.json.new"_s));
        QVERIFY(release.open(QIODevice::WriteOnly));
        release.write(R"({"app_version": "1.0.2", "download_url": "vrnt_wallet_1.0.2_setup.exe"})");
        release.close();
        QVERIFY(QFile::rename(release.fileName(), folder.filePath(u"release.json"_s)));
        const QString url = host + u"/vrnt_wallet_1.0.2_setup.exe"_s;
        // The running program notices the new file on its own, so the comparison is repeated until
        // it holds. The file names only the installer, and the node announces it with the release
        // host's address in front.
        QTRY_COMPARE(announced(), u"1.0.2 "_s + url);

        const Answer download = send(host, "GET", u"/vrnt_wallet_1.0.2_setup.exe"_s, {});
        QCOMPARE(download.status, 200);
        QCOMPARE(download.body, setup);
        QCOMPARE(send(host, "GET", u"/missing.exe"_s, {}).status, 404);
        // Names that begin with a dot are answered like missing files. The next request spells
        // ".." with percent escapes, which must not lead out of the folder either.
        QCOMPARE(send(host, "GET", u"/.hidden"_s, {}).status, 404);
        QCOMPARE(send(host, "GET", u"/%2E%2E/x"_s, {}).status, 404);

        // Removing release.json withdraws the release: the node goes back to what it announced
        // before, again after a short delay.
        QVERIFY(QFile::remove(folder.filePath(u"release.json"_s)));
        QTRY_COMPARE(announced(), u"1.0.0 "_s);
        program.terminate();
        QVERIFY(program.waitForFinished(10000));
    }
};

QTEST_GUILESS_MAIN(TestDevnetControl)
#include "tst_devnet_control.moc"
