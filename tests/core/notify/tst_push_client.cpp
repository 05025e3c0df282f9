// The push client over the "velquora/push" channel, with the host's end played by the test and
// the backend by our test backend.
#include "core/net/api_client.h"
#include "core/text/i18n.h"
#include "core/notify/push_client.h"

#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "tests/support/test_backend.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

namespace {
// Upper bound for the polling compares below. They return as soon as the value matches, so the
// full 15 seconds are spent just when a test is about to fail.
constexpr int waitMs = 15000;

// The arguments the host sends with its "token" call. The test expects these four plus "lang",
// which does not come from here, so adding an entry may also change the field count it checks.
QVariantMap tokenArgs()
{
    return {{QStringLiteral("token"), QStringLiteral("a1b2c3")},
            {QStringLiteral("env"), QStringLiteral("production")},
            {QStringLiteral("platform"), QStringLiteral("linux")},
            {QStringLiteral("name"), QStringLiteral("workstation")}};
}
} // namespace

// Each test joins a host MethodChannel and a PushClient through a fresh LocalMessengerPair.
// start() makes the client call "register" on the host; the host then calls back with "token" or
// "error", and the outcome is read from status(). The backend is shared by the tests and reset
// between them.
class TestPushClient : public QObject
{
    Q_OBJECT

    TestBackend m_backend;

private Q_SLOTS:
    void initTestCase()
    {
        // A failure here makes Qt Test skip the test functions, which could not work without the
        // backend.
        QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
    }
    void init()
    {
        // Runs before each data row too, so faults and logged requests do not carry over.
        QVERIFY(m_backend.reset());
    }

    void tokenIsRegisteredWithTheBackend()
    {
        // Used here as a canned success: without it the backend answers this path with "unknown
        // endpoint", as the "backend refuses" row below relies on.
        BackendFault fault;
        fault.path = QStringLiteral("/api/push/register");
        fault.status = 200;
        fault.body = "{\"ok\":true,\"result\":{\"ok\":true}}";
        QVERIFY(m_backend.setFault(fault));

        LocalMessengerPair pair;
        MethodChannel host(pair.hostEnd(), QStringLiteral("velquora/push"));
        int registers = 0;
        host.setMethodCallHandler([&](const MethodCall &call, MethodResult result) {
            if (call.method == QLatin1String("register"))
                ++registers;
            result.success();
        });
        ApiClient api(m_backend.url().toString(), QString());
        PushClient push(pair.appEnd());
        // No value, as opposed to an empty text, means nothing has been reported yet.
        QCOMPARE(push.status(), std::nullopt);
        push.start(&api);
        QTRY_COMPARE_WITH_TIMEOUT(registers, 1, waitMs);
        // Changed between start() and the token, so the body must carry the language in force when
        // the token is handled.
        setAppLang(QStringLiteral("zh"));
        host.invokeMethod(QStringLiteral("token"), tokenArgs());
        QTRY_COMPARE_WITH_TIMEOUT(push.status(), QStringLiteral("registered"), waitMs);
        // The language outlives this function and later rows compare English texts. It is put back
        // before the plain compares, because a failing one returns at once.
        setAppLang(QStringLiteral("en"));
        const QJsonArray log = m_backend.requestLog(QStringLiteral("/api/push/register"));
        QCOMPARE(log.size(), 1);
        const QJsonObject body = log[0].toObject().value(QStringLiteral("body")).toObject();
        QCOMPARE(body.value(QStringLiteral("token")).toString(), QStringLiteral("a1b2c3"));
        QCOMPARE(body.value(QStringLiteral("env")).toString(), QStringLiteral("production"));
        QCOMPARE(body.value(QStringLiteral("name")).toString(), QStringLiteral("workstation"));
        QCOMPARE(body.value(QStringLiteral("lang")).toString(), QStringLiteral("zh"));
        // Catches extra or lost fields, including "platform", which has no compare of its own.
        QCOMPARE(body.size(), 5);

        // Every connect asks again; the handler is installed once.
        push.start(&api);
        QTRY_COMPARE_WITH_TIMEOUT(registers, 2, waitMs);
        QVERIFY(m_backend.clearFaults());
    }

    void failuresLeaveTheirText_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("expected");
        QTest::newRow("host reports an error") << "error" << "no APNs here";
        QTest::newRow("register refused by the host") << "refuse" << "registration is off";
        QTest::newRow("no host handler") << "none"
                                         << "No implementation found for method register on channel velquora/push";
        QTest::newRow("backend unreachable") << "unreachable" << "Dashboard server unreachable";
        QTest::newRow("backend refuses") << "backend" << "unknown endpoint POST /api/push/register";
    }
    void failuresLeaveTheirText()
    {
        QFETCH(QString, how);
        QFETCH(QString, expected);
        LocalMessengerPair pair;
        MethodChannel host(pair.hostEnd(), QStringLiteral("velquora/push"));
        // With no handler installed, the client's call finds no implementation.
        if (how != QLatin1String("none")) {
            host.setMethodCallHandler([how](const MethodCall &, MethodResult result) {
                if (how == QLatin1String("refuse"))
                    result.error(QStringLiteral("denied"), QStringLiteral("registration is off"));
                else
                    result.success();
            });
        }
        QString url = m_backend.url().toString();
        // A second backend is started to get a real port and then stopped, so nothing listens at
        // the address while m_backend stays up.
        if (how == QLatin1String("unreachable")) {
            TestBackend gone;
            QVERIFY(gone.start());
            url = gone.url().toString();
            gone.stop();
        }
        ApiClient api(url, QString());
        PushClient push(pair.appEnd());
        push.start(&api);
        if (how == QLatin1String("error"))
            host.invokeMethod(QStringLiteral("error"), QStringLiteral("no APNs here"));
        // These two rows must get past the host and fail at the request, so a token is delivered.
        // "backend" sets no fault and gets the backend's own refusal.
        if (how == QLatin1String("unreachable") || how == QLatin1String("backend"))
            host.invokeMethod(QStringLiteral("token"), tokenArgs());
        QTRY_COMPARE_WITH_TIMEOUT(push.status(), expected, waitMs);
    }
};

QTEST_GUILESS_MAIN(TestPushClient)
#include "tst_push_client.moc"
