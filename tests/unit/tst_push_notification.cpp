// Push-token registration: the exact debug lines, the node walk, and the background handler.

#include "app/services/http_client.h"
#include "app/services/push_notification_service.h"
#include "tests/common/devnet_fixture.h"
#include "tests/common/test_env.h"

#include <QTest>

#include <QCoro/QCoroTask>

using devnet::Fault;

// Both types serve as test-data columns below, and QTest's addColumn and QFETCH pass column values
// through Qt's meta-type system.
Q_DECLARE_METATYPE(devnet::Fault)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Collects the lines the code under test writes to the debug log for the life of the object.
class LogCapture {
public:
    // The buffer is shared by the whole process, so each capture starts by emptying it. A second
    // capture created inside the life of a first would therefore wipe the lines the first had
    // gathered.
    LogCapture() {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const { return s_lines; }

private:
    // Severity and context are ignored, and nothing is passed on to the previous handler. A stray
    // Qt warning during a capture thus lands in the list and fails an exact comparison.
    static void handler(QtMsgType, const QMessageLogContext&, const QString& message) {
        s_lines.append(message);
    }

    // Static because qInstallMessageHandler takes a plain function pointer, which cannot carry an
    // object.
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

const QString kAddress = DevnetFixture::address(0xfcb);
// Two code units: the sign and the variation selector that asks for its emoji form. Text with the
// bare sign would not compare equal.
const QString kWarningSign = QString::fromUtf16(u"\u26A0\uFE0F");

// Puts the token back to what it was when the test ends.
class ScopedToken {
public:
    // The old token is read in the initializer list, before the body sets the new one. Saving it
    // in the body after the call would keep the new token instead.
    explicit ScopedToken(std::optional<QString> token)
        : m_saved(PushNotificationService::messagingToken()) {
        PushNotificationService::setMessagingToken(std::move(token));
    }
    ~ScopedToken() { PushNotificationService::setMessagingToken(m_saved); }
    ScopedToken(const ScopedToken&) = delete;
    ScopedToken& operator=(const ScopedToken&) = delete;

private:
    std::optional<QString> m_saved;
};

} // namespace

// QTest runs the private slots as tests, and a slot ending in _data fills the rows for the slot of
// the same name without that suffix.
class TestPushNotification : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void withoutTokenNothingIsSent();
    void registrationWalk_data();
    void registrationWalk();
    void registrationSkipsNodeWithoutAnswer_data();
    void registrationSkipsNodeWithoutAnswer();
    void backgroundHandler_data();
    void backgroundHandler();
};

void TestPushNotification::withoutTokenNothingIsSent() {
    DevnetFixture fx;
    ScopedConfig cfg(fx.config());
    ScopedToken token(std::nullopt);
    // Created after the fixture, config and token, so that anything their setup logs stays out of
    // the exact comparison.
    LogCapture log;

    QCoro::waitFor(PushNotificationService::registerToken(kAddress));
    // The second call shows that the postponed registration is reported on each attempt, not just
    // on the first.
    QCoro::waitFor(PushNotificationService::registerToken(kAddress));

    const QString line = kWarningSign + QStringLiteral(" FCM token ещё не получен, регистрация отложена");
    QCOMPARE(log.lines(), QStringList({line, line}));
    QCOMPARE(fx.totalRequests(), 0);
    // The address is remembered even though nothing was sent.
    QCOMPARE(PushNotificationService::lastAddress(), std::optional<QString>(kAddress));
}

void TestPushNotification::registrationWalk_data() {
    QTest::addColumn<int>("firstStatus");
    QTest::addColumn<int>("secondStatus");
    QTest::addColumn<int>("thirdStatus");
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("registeredOn"); // -1: on none

    QTest::newRow("first node takes it") << 200 << 200 << 200 << 1 << 0;
    QTest::newRow("500 then 200") << 500 << 200 << 200 << 2 << 1;
    // A 201 does not count as success: node 0 answers 404, node 1 answers 201, and only the 200 of
    // node 2 ends the walk, giving three requests and index 2.
    QTest::newRow("only the third") << 404 << 201 << 200 << 3 << 2;
    QTest::newRow("none takes it") << 500 << 500 << 503 << 3 << -1;
}

void TestPushNotification::registrationWalk() {
    QFETCH(int, firstStatus);
    QFETCH(int, secondStatus);
    QFETCH(int, thirdStatus);
    QFETCH(int, requests);
    QFETCH(int, registeredOn);

    DevnetFixture fx;
    ScopedConfig cfg(fx.config());
    ScopedToken token(QStringLiteral("fcm:tok-en_1"));
    const std::array<int, 3> statuses{firstStatus, secondStatus, thirdStatus};
    for (int i = 0; i < 3; ++i) {
        // Nodes meant to answer 200 get no fault and keep the fixture's own handling, which
        // records the registration checked at the end.
        if (statuses[static_cast<std::size_t>(i)] != 200)
            fx.node(i).setFault(Fault::answer(statuses[static_cast<std::size_t>(i)], "no"));
    }
    LogCapture log;

    QCoro::waitFor(PushNotificationService::registerToken(kAddress));

    // The total proves that the walk stops at the first success. For "500 then 200" it is 2, so
    // the third node was not contacted.
    QCOMPARE(fx.totalRequests(), requests);
    const QString expected =
        registeredOn >= 0
            ? QStringLiteral("✅ FCM-токен зарегистрирован на ") + fx.urls().at(registeredOn) + " для " +
                  kAddress
            : kWarningSign + QStringLiteral(" Не удалось зарегистрировать FCM-токен ни на одном узле");
    // One line is expected for the whole walk, whatever its length: nodes that refuse leave no
    // line of their own.
    QCOMPARE(log.lines(), QStringList{expected});
    for (int i = 0; i < 3; ++i) {
        // Refusing nodes are checked too, since each must have been sent the same address and
        // token. A node that was not reached has an empty list and passes here, which is why the
        // total is compared first.
        for (const devnet::LoggedRequest& request : fx.node(i).requests()) {
            QCOMPARE(request.method, QByteArray("POST"));
            QCOMPARE(request.path, QStringLiteral("/register_fcm_token"));
            QCOMPARE(request.value(QStringLiteral("address")), kAddress);
            QCOMPARE(request.value(QStringLiteral("token")), QStringLiteral("fcm:tok-en_1"));
        }
    }
    if (registeredOn >= 0) {
        const auto registrations = fx.node(registeredOn).registrations();
        // QCOMPARE returns from the test on a mismatch, so first() is not reached with an empty
        // list.
        QCOMPARE(registrations.size(), 1);
        QCOMPARE(registrations.first().first, kAddress);
    }
}

void TestPushNotification::registrationSkipsNodeWithoutAnswer_data() {
    QTest::addColumn<Fault>("first");

    QTest::newRow("hangs") << Fault::hang();
    QTest::newRow("closes the connection without an answer") << Fault::drop();
}

void TestPushNotification::registrationSkipsNodeWithoutAnswer() {
    // Registering a token twice does no harm, so the walk goes on where a transfer would stop.
    QFETCH(Fault, first);

    DevnetFixture fx;
    ScopedConfig cfg(fx.config());
    // With the hanging row the walk can move on only after giving up on node 0, so the deadlines
    // are scaled down to a twentieth to keep the test short.
    ScopedDeadlineScale fast(0.05);
    ScopedToken token(QStringLiteral("t"));
    fx.node(0).setFault(first);
    LogCapture log;

    QCoro::waitFor(PushNotificationService::registerToken(kAddress));

    QCOMPARE(log.lines(), QStringList{QStringLiteral("✅ FCM-токен зарегистрирован на ") + fx.urls().at(1) +
                                      " для " + kAddress});
    // One request means the silent node is not tried again before the walk moves to node 1, and
    // node 2 is left alone once node 1 has accepted.
    QCOMPARE(fx.node(0).requestCount(), 1);
    QCOMPARE(fx.node(1).registrations().size(), 1);
    QCOMPARE(fx.node(2).requestCount(), 0);
}

void TestPushNotification::backgroundHandler_data() {
    QTest::addColumn<bool>("hasNotification");
    QTest::addColumn<std::optional<QString>>("title");
    QTest::addColumn<QString>("expected");

    QTest::newRow("title") << true << std::optional<QString>(QStringLiteral("Получено 5 VRNT"))
                           << QStringLiteral("📩 Фоновое push-уведомление: Получено 5 VRNT");
    // A missing title is printed as the word "null", and a message with no notification at all
    // gives the same line.
    QTest::newRow("notification without title")
        << true << std::optional<QString>() << QStringLiteral("📩 Фоновое push-уведомление: null");
    QTest::newRow("no notification") << false << std::optional<QString>()
                                     << QStringLiteral("📩 Фоновое push-уведомление: null");
}

void TestPushNotification::backgroundHandler() {
    QFETCH(bool, hasNotification);
    QFETCH(std::optional<QString>, title);
    QFETCH(QString, expected);

    PushMessage message;
    // Without a notification the title column is unused; the row still has to supply a value for
    // it.
    if (hasNotification)
        message.notification = PushNotification{title};
    LogCapture log;
    QCoro::waitFor(PushNotificationService::firebaseMessagingBackgroundHandler(message));
    QCOMPARE(log.lines(), QStringList{expected});
}

QTEST_GUILESS_MAIN(TestPushNotification)
#include "tst_push_notification.moc"
