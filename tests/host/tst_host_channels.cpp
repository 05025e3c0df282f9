#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "host/fonts_channel.h"
#include "host/push_bridge.h"

#include <QFontDatabase>
#include <QSysInfo>
#include <QtTest>

class TestHostChannels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fonts_families_answersTheFontDatabase();
    void fonts_otherMethod_isNotImplemented();
    void push_register_answersNilThenError();
    void push_otherMethod_isNotImplemented();
    void push_token_sendsFourValues();
    void tokenText_data();
    void tokenText();
    void deviceName_data();
    void deviceName();
    void push_secondAttach_replacesFirst();
    void push_withoutChannel_sendsNothing();
};

namespace {

// Lets every message and reply on its way arrive: each hop between the two ends is one zero
// timer, and a zero timer set now fires after those set before it.
void deliverPending()
{
    for (int hop = 0; hop < 4; ++hop) {
        bool ran = false;
        QTimer::singleShot(0, [&ran] { ran = true; });
        while (!ran)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// The application library's side of "velquora/push": records what the host sends.
struct AppPushSide
{
    explicit AppPushSide(BinaryMessenger *messenger) : channel(messenger, QStringLiteral("velquora/push"))
    {
        channel.setMethodCallHandler([this](const MethodCall &call, MethodResult result) {
            calls.append(call);
            events.append(call.method);
            result.success();
        });
    }
    MethodChannel channel;
    QList<MethodCall> calls;
    QStringList events;
};

} // namespace

void TestHostChannels::fonts_families_answersTheFontDatabase()
{
    LocalMessengerPair pair;
    const auto fonts = attachFontsChannel(pair.hostEnd());
    MethodChannel app(pair.appEnd(), QStringLiteral("velquora/fonts"));
    std::optional<MethodResponse> got;
    app.invokeMethod(QStringLiteral("families"), {}, [&](const MethodResponse &r) { got = r; });
    QTRY_VERIFY(got.has_value());
    QVERIFY(got->isSuccess());
    const QStringList expected = QFontDatabase::families();
    QVERIFY(!expected.isEmpty());
    QCOMPARE(got->value.toStringList(), expected);
}

void TestHostChannels::fonts_otherMethod_isNotImplemented()
{
    LocalMessengerPair pair;
    const auto fonts = attachFontsChannel(pair.hostEnd());
    MethodChannel app(pair.appEnd(), QStringLiteral("velquora/fonts"));
    std::optional<MethodResponse> got;
    app.invokeMethod(QStringLiteral("styles"), QStringLiteral("Noto Sans"), [&](const MethodResponse &r) { got = r; });
    QTRY_VERIFY(got.has_value());
    QVERIFY(got->isNotImplemented());
}

void TestHostChannels::push_register_answersNilThenError()
{
    LocalMessengerPair pair;
    PushBridge bridge;
    bridge.attach(pair.hostEnd());
    AppPushSide app(pair.appEnd());
    std::optional<MethodResponse> answer;
    app.channel.invokeMethod(QStringLiteral("register"), {}, [&](const MethodResponse &r) {
        answer = r;
        app.events.append(QStringLiteral("answer"));
    });
    QTRY_COMPARE(app.calls.size(), 1);
    QVERIFY(answer.has_value());
    QVERIFY(answer->isSuccess());
    QVERIFY(!answer->value.isValid());
    // The answer comes first; the outcome follows as its own call.
    QCOMPARE(app.events, QStringList({QStringLiteral("answer"), QStringLiteral("error")}));
    QCOMPARE(app.calls.first().arguments.typeId(), QMetaType::QString);
    QCOMPARE(app.calls.first().arguments.toString(), PushBridge::unavailableMessage());
    QVERIFY(app.calls.first().arguments.toString().contains(QLatin1String("not available")));
}

void TestHostChannels::push_otherMethod_isNotImplemented()
{
    LocalMessengerPair pair;
    PushBridge bridge;
    bridge.attach(pair.hostEnd());
    MethodChannel app(pair.appEnd(), QStringLiteral("velquora/push"));
    std::optional<MethodResponse> got;
    app.invokeMethod(QStringLiteral("unregister"), {}, [&](const MethodResponse &r) { got = r; });
    QTRY_VERIFY(got.has_value());
    QVERIFY(got->isNotImplemented());
}

void TestHostChannels::push_token_sendsFourValues()
{
    LocalMessengerPair pair;
    PushBridge bridge;
    const QByteArray token = QByteArray::fromHex("00ff10a0");
    bridge.setRegistrar([token](PushBridge &b) { b.token(token); });
    bridge.attach(pair.hostEnd());
    AppPushSide app(pair.appEnd());
    app.channel.invokeMethod(QStringLiteral("register"));
    QTRY_COMPARE(app.calls.size(), 1);
    QCOMPARE(app.calls.first().method, QStringLiteral("token"));
    const QVariantMap expected{
        {QStringLiteral("token"), QStringLiteral("00ff10a0")},
        {QStringLiteral("env"), QStringLiteral("production")},
        {QStringLiteral("platform"), QStringLiteral("linux")},
        {QStringLiteral("name"), PushBridge::deviceName(QSysInfo::machineHostName())},
    };
    QCOMPARE(app.calls.first().arguments.toMap(), expected);

    // Every "register" asks again, and each outcome is one call.
    app.channel.invokeMethod(QStringLiteral("register"));
    QTRY_COMPARE(app.calls.size(), 2);
}

void TestHostChannels::tokenText_data()
{
    QTest::addColumn<QByteArray>("token");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("byte below 16 keeps its zero") << QByteArray("\x0f", 1) << QStringLiteral("0f");
    QTest::newRow("zero byte") << QByteArray("\x00", 1) << QStringLiteral("00");
    QTest::newRow("lower case") << QByteArray("\xAB\xCD\xEF", 3) << QStringLiteral("abcdef");
    QByteArray full;
    QString fullText;
    for (int i = 0; i < 32; ++i) {
        full.append(char(i * 8));
        fullText += QStringLiteral("%1").arg(i * 8, 2, 16, QLatin1Char('0'));
    }
    QTest::newRow("32 bytes give 64 characters") << full << fullText;
}

void TestHostChannels::tokenText()
{
    QFETCH(QByteArray, token);
    QFETCH(QString, text);
    QCOMPARE(PushBridge::tokenText(token), text);
    QCOMPARE(PushBridge::tokenText(token).size(), token.size() * 2);
    const QVariantMap args = PushBridge::tokenArguments(token, QStringLiteral("studio"));
    QCOMPARE(args.value(QStringLiteral("token")).toString(), text);
    QCOMPARE(args.value(QStringLiteral("env")).toString(), QStringLiteral("production"));
    QCOMPARE(args.value(QStringLiteral("platform")).toString(), QStringLiteral("linux"));
    QCOMPARE(args.value(QStringLiteral("name")).toString(), QStringLiteral("studio"));
    QCOMPARE(args.size(), 4);
}

void TestHostChannels::deviceName_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("name");
    QTest::newRow("host name") << QStringLiteral("studio") << QStringLiteral("studio");
    QTest::newRow("non-ASCII host name") << QStringLiteral("工作站") << QStringLiteral("工作站");
    QTest::newRow("none") << QString() << QStringLiteral("Linux");
    QTest::newRow("blank") << QStringLiteral("  ") << QStringLiteral("Linux");
}

void TestHostChannels::deviceName()
{
    QFETCH(QString, host);
    QFETCH(QString, name);
    QCOMPARE(PushBridge::deviceName(host), name);
}

void TestHostChannels::push_secondAttach_replacesFirst()
{
    LocalMessengerPair first;
    LocalMessengerPair second;
    PushBridge bridge;
    bridge.attach(first.hostEnd());
    AppPushSide oldApp(first.appEnd());
    bridge.attach(second.hostEnd());
    AppPushSide newApp(second.appEnd());

    bridge.token(QByteArray("\x01", 1));
    bridge.fail(QStringLiteral("denied"));
    QTRY_COMPARE(newApp.calls.size(), 2);
    QCOMPARE(newApp.events, QStringList({QStringLiteral("token"), QStringLiteral("error")}));
    QCOMPARE(newApp.calls.at(1).arguments.toString(), QStringLiteral("denied"));
    deliverPending();
    QVERIFY(oldApp.calls.isEmpty());

    // The released channel no longer answers on the old endpoint.
    std::optional<MethodResponse> got;
    oldApp.channel.invokeMethod(QStringLiteral("register"), {}, [&](const MethodResponse &r) { got = r; });
    QTRY_VERIFY(got.has_value());
    QVERIFY(got->isNotImplemented());
}

void TestHostChannels::push_withoutChannel_sendsNothing()
{
    LocalMessengerPair pair;
    AppPushSide app(pair.appEnd());
    PushBridge bridge;
    QVERIFY(!bridge.attached());
    bridge.token(QByteArray("\x02", 1));
    bridge.fail(QStringLiteral("no"));
    bridge.attach(pair.hostEnd());
    QVERIFY(bridge.attached());
    deliverPending();
    // What was reported before the channel existed is dropped, not queued.
    QVERIFY(app.calls.isEmpty());
}

QTEST_MAIN(TestHostChannels)
#include "tst_host_channels.moc"
