/*
 * Exercises method calls between the two ends of an in-process messenger pair, and also raw binary
 * messages and the plugin registry. A call is encoded on one end, handed to the other end's
 * handler by the event loop and answered the same way back. The messaging tests therefore send
 * first, then let the event loop run until the reply they collect has arrived. Each test builds
 * its own pair, so no handler carries over, and declares it before the channels so that it is
 * destroyed after them.
 */
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "engine/plugin_registry.h"

#include <QtTest>

#include <optional>
#include <stdexcept>

class TestMethodChannel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void call_isAnsweredOnALaterTurn();
    void answers_reachTheCaller_data();
    void answers_reachTheCaller();
    void handlerThatNeverAnswers_givesNotImplemented();
    void secondAnswer_isIgnored();
    void laterAnswer_isDelivered();
    void noHandler_givesNotImplemented();
    void eachEnd_hasItsOwnHandlers();
    void removedHandler_givesNotImplemented();
    void destroyedChannel_stopsHandlerAndDropsReplies();
    void throwingHandler_answersError();
    void unencodableArguments_answerError();
    void binaryHandler_droppingReply_givesEmptyReply();
    void registry_keepsOrderAndServices();
};

namespace {

// Collects responses so a test can wait for them without sleeping a fixed time.
struct Responses
{
    QList<MethodResponse> list;
    // The callback holds a pointer to this object, so the Responses must stay in place and alive
    // for as long as an answer may still arrive.
    MethodResultCallback collect()
    {
        return [this](const MethodResponse &r) { list.append(r); };
    }
};

// Lets every message and reply on its way arrive: each hop (a call reaching its handler, an
// answer reaching its caller) is one zero timer, and a zero timer set now fires after those set
// before it. A stray answer has arrived once this returns.
void deliverPending()
{
    // A call and its answer take two hops, so four rounds leave room for an answer that is set off
    // late.
    for (int hop = 0; hop < 4; ++hop) {
        bool ran = false;
        QTimer::singleShot(0, [&ran] { ran = true; });
        // One pass may handle other events first, so the loop goes on until this round's own timer
        // has fired. WaitForMoreEvents sleeps in between instead of spinning, and the pending
        // timer is sure to wake it.
        while (!ran)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// Its pluginKey is also the key it gets registered under. service<Greeter>() is given only the
// type, so that key is what ties the two together.
struct Greeter
{
    static constexpr const char *pluginKey = "test.greeter";
    QString hello() const { return QStringLiteral("hi"); }
};

// Gets a registrar but is never published, to show that a known key alone yields no service.
struct Other
{
    static constexpr const char *pluginKey = "test.other";
};

} // namespace

void TestMethodChannel::call_isAnsweredOnALaterTurn()
{
    LocalMessengerPair pair;
    MethodChannel host(pair.hostEnd(), QStringLiteral("t"));
    // Both channels have to use the same name, since that is how a message finds its handler on
    // the far end.
    MethodChannel app(pair.appEnd(), QStringLiteral("t"));
    bool handled = false;
    host.setMethodCallHandler([&](const MethodCall &call, MethodResult result) {
        handled = true;
        result.success(call.arguments.toInt() * 2);
    });
    Responses got;
    app.invokeMethod(QStringLiteral("double"), 21, got.collect());
    // Nothing runs inside invokeMethod: handler and reply wait for the event loop.
    QVERIFY(!handled);
    QVERIFY(got.list.isEmpty());
    // The event loop runs in here for the first time, so this is where 21 reaches the handler and
    // 42 comes back.
    QTRY_COMPARE(got.list.size(), 1);
    QVERIFY(got.list.first().isSuccess());
    QCOMPARE(got.list.first().value, QVariant(42));
}

void TestMethodChannel::answers_reachTheCaller_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("kind");
    QTest::newRow("success with value") << QStringLiteral("success") << int(MethodResponse::Kind::Success);
    QTest::newRow("error") << QStringLiteral("error") << int(MethodResponse::Kind::Error);
    QTest::newRow("not implemented") << QStringLiteral("notImplemented") << int(MethodResponse::Kind::NotImplemented);
}

void TestMethodChannel::answers_reachTheCaller()
{
    QFETCH(QString, answer);
    QFETCH(int, kind);
    LocalMessengerPair pair;
    MethodChannel host(pair.hostEnd(), QStringLiteral("t"));
    MethodChannel app(pair.appEnd(), QStringLiteral("t"));
    host.setMethodCallHandler([](const MethodCall &call, MethodResult result) {
        // The data row's answer is sent as the method name, so the call itself selects how the
        // handler replies.
        if (call.method == QLatin1String("success"))
            result.success(QVariantMap{{QStringLiteral("k"), QStringLiteral("v")}});
        else if (call.method == QLatin1String("error"))
            result.error(QStringLiteral("bad"), QStringLiteral("went wrong"), 7);
        else
            result.notImplemented();
    });
    Responses got;
    app.invokeMethod(answer, {}, got.collect());
    QTRY_COMPARE(got.list.size(), 1);
    const MethodResponse r = got.list.first();
    QCOMPARE(int(r.kind), kind);
    if (r.isSuccess())
        QCOMPARE(r.value.toMap().value(QStringLiteral("k")).toString(), QStringLiteral("v"));
    if (r.isError()) {
        QCOMPARE(r.errorCode, QStringLiteral("bad"));
        QCOMPARE(r.errorMessage, QStringLiteral("went wrong"));
        QCOMPARE(r.errorDetails, QVariant(7));
    }
}

void TestMethodChannel::handlerThatNeverAnswers_givesNotImplemented()
{
    LocalMessengerPair pair;
    MethodChannel host(pair.hostEnd(), QStringLiteral("t"));
    MethodChannel app(pair.appEnd(), QStringLiteral("t"));
    int calls = 0;
    // The result is dropped unanswered when the handler returns. That has to produce a reply by
    // itself, or the caller would wait forever.
    host.setMethodCallHandler([&](const MethodCall &, MethodResult) { ++calls; });
    Responses got;
    app.invokeMethod(QStringLiteral("ignored"), {}, got.collect());
    QTRY_COMPARE(got.list.size(), 1);
    // A missing handler gives the same response, so the count is what proves that the handler did
    // run.
    QCOMPARE(calls, 1);
    QVERIFY(got.list.first().isNotImplemented());
}

void TestMethodChannel::secondAnswer_isIgnored()
{
    LocalMessengerPair pair;
    MethodChannel host(pair.hostEnd(), QStringLiteral("t"));
    MethodChannel app(pair.appEnd(), QStringLiteral("t"));
    // Starts without a value, so a handler that never ran is told apart from one that saw
    // answered() return false.
    std::optional<bool> answeredAfter;
    host.setMethodCallHandler([&](const MethodCall &, MethodResult result) {
        result.success(1);
        // Has to be set up before the second answer and must match the warning word for word;
        // QtTest fails the test if the warning does not come.
        QTest::ignoreMessage(QtWarningMsg, "a method call was answered twice; the second answer is ignored");
        result.error(QStringLiteral("late"));
        answeredAfter = result.answered();
    });
    Responses got;
    app.invokeMethod(QStringLiteral("m"), {}, got.collect());
    QTRY_COMPARE(got.list.size(), 1);
    // A wrongly sent second reply could still be on its way when the first one arrives, so the
    // size is checked again after everything pending has been delivered.
    deliverPending();
    QCOMPARE(got.list.size(), 1);
    QVERIFY(got.list.first().isSuccess());
    QCOMPARE(got.list.first().value, QVariant(1));
    QCOMPARE(answeredAfter, std::optional<bool>(true));
}

void TestMethodChannel::laterAnswer_isDelivered()
{
    LocalMessengerPair pair;
    MethodChannel host(pair.hostEnd(), QStringLiteral("t"));
    MethodChannel app(pair.appEnd(), QStringLiteral("t"));
    std::optional<MethodResult> kept;
    // The copy keeps the call open after the handler returns. Without it the result would be
    // dropped here and the caller told that the method is not implemented.
    host.setMethodCallHandler([&](const MethodCall &, MethodResult result) { kept = result; });
    Responses got;
    app.invokeMethod(QStringLiteral("slow"), {}, got.collect());
    // Waits for the handler and not for a response: none may come until the kept result is
    // answered below.
    QTRY_VERIFY(kept.has_value());
    deliverPending();
    QVERIFY(got.list.isEmpty());
    kept->success(QStringLiteral("done"));
    QTRY_COMPARE(got.list.size(), 1);
    QCOMPARE(got.list.first().value, QVariant(QStringLiteral("done")));
}

void TestMethodChannel::noHandler_givesNotImplemented()
{
    LocalMessengerPair pair;
    MethodChannel app(pair.appEnd(), QStringLiteral("nobody"));
    Responses got;
    app.invokeMethod(QStringLiteral("anything"), {}, got.collect());
    QTRY_COMPARE(got.list.size(), 1);
    QVERIFY(got.list.first().isNotImplemented());
}

void TestMethodChannel::eachEnd_hasItsOwnHandlers()
{
    LocalMessengerPair pair;
    MethodChannel host(pair.hostEnd(), QStringLiteral("same"));
    MethodChannel app(pair.appEnd(), QStringLiteral("same"));
    // Both channels share a name but answer differently, so each caller can tell which end handled
    // its call. A call from the app has to return "host", and one from the host "app".
    host.setMethodCallHandler([](const MethodCall &, MethodResult r) { r.success(QStringLiteral("host")); });
    app.setMethodCallHandler([](const MethodCall &, MethodResult r) { r.success(QStringLiteral("app")); });
    Responses fromApp;
    Responses fromHost;
    app.invokeMethod(QStringLiteral("who"), {}, fromApp.collect());
    host.invokeMethod(QStringLiteral("who"), {}, fromHost.collect());
    QTRY_COMPARE(fromApp.list.size(), 1);
    QTRY_COMPARE(fromHost.list.size(), 1);
    QCOMPARE(fromApp.list.first().value, QVariant(QStringLiteral("host")));
    QCOMPARE(fromHost.list.first().value, QVariant(QStringLiteral("app")));
}

void TestMethodChannel::removedHandler_givesNotImplemented()
{
    LocalMessengerPair pair;
    MethodChannel host(pair.hostEnd(), QStringLiteral("t"));
    MethodChannel app(pair.appEnd(), QStringLiteral("t"));
    host.setMethodCallHandler([](const MethodCall &, MethodResult r) { r.success(1); });
    // An empty function takes the handler away, so the call ends as if none had ever been set.
    host.setMethodCallHandler({});
    Responses got;
    app.invokeMethod(QStringLiteral("m"), {}, got.collect());
    QTRY_COMPARE(got.list.size(), 1);
    QVERIFY(got.list.first().isNotImplemented());
}

void TestMethodChannel::destroyedChannel_stopsHandlerAndDropsReplies()
{
    LocalMessengerPair pair;
    MethodChannel app(pair.appEnd(), QStringLiteral("t"));
    int handled = 0;
    {
        // This channel is gone before the call is made. Its destructor has to remove the handler
        // from the pair, which lives on.
        MethodChannel host(pair.hostEnd(), QStringLiteral("t"));
        host.setMethodCallHandler([&](const MethodCall &, MethodResult r) {
            ++handled;
            r.success();
        });
    }
    Responses got;
    app.invokeMethod(QStringLiteral("m"), {}, got.collect());
    QTRY_COMPARE(got.list.size(), 1);
    QCOMPARE(handled, 0);
    QVERIFY(got.list.first().isNotImplemented());

    // A reply to a channel that is gone is dropped instead of reaching a dead owner.
    MethodChannel host(pair.hostEnd(), QStringLiteral("u"));
    host.setMethodCallHandler([](const MethodCall &, MethodResult r) { r.success(); });
    Responses late;
    {
        // The channel dies at the closing brace with its call still under way, because the event
        // loop has not run since. The Responses object outlives it, so a reply that got through
        // would show up there.
        MethodChannel shortLived(pair.appEnd(), QStringLiteral("u"));
        shortLived.invokeMethod(QStringLiteral("m"), {}, late.collect());
    }
    // Waiting for a condition cannot prove that nothing comes, so all hops are run before the list
    // is checked.
    deliverPending();
    QVERIFY(late.list.isEmpty());
}

void TestMethodChannel::throwingHandler_answersError()
{
    LocalMessengerPair pair;
    MethodChannel host(pair.hostEnd(), QStringLiteral("t"));
    MethodChannel app(pair.appEnd(), QStringLiteral("t"));
    // The handler runs from the event loop, and Qt does not support exceptions passing through
    // that. The channel has to catch it and send what() as the error message.
    host.setMethodCallHandler([](const MethodCall &, MethodResult) { throw std::runtime_error("boom"); });
    Responses got;
    app.invokeMethod(QStringLiteral("m"), {}, got.collect());
    QTRY_COMPARE(got.list.size(), 1);
    QVERIFY(got.list.first().isError());
    QCOMPARE(got.list.first().errorCode, QStringLiteral("exception"));
    QCOMPARE(got.list.first().errorMessage, QStringLiteral("boom"));
}

void TestMethodChannel::unencodableArguments_answerError()
{
    LocalMessengerPair pair;
    MethodChannel host(pair.hostEnd(), QStringLiteral("t"));
    MethodChannel app(pair.appEnd(), QStringLiteral("t"));
    int handled = 0;
    host.setMethodCallHandler([&](const MethodCall &, MethodResult r) {
        ++handled;
        // QSize cannot be encoded either, but this line is reached only by the second call.
        r.success(QVariant(QSize(1, 2)));
    });
    Responses got;
    // Encoding QPoint fails on the calling side, so the handler is never run, yet the caller still
    // gets its error through the usual callback.
    app.invokeMethod(QStringLiteral("m"), QVariant(QPoint(1, 1)), got.collect());
    QTRY_COMPARE(got.list.size(), 1);
    QVERIFY(got.list.first().isError());
    QCOMPARE(got.list.first().errorCode, QStringLiteral("encode-failed"));
    QCOMPARE(handled, 0);

    // A handler answering with a value the codec cannot carry turns into an error, not silence.
    Responses second;
    // Empty arguments can be encoded, so this call does reach the handler and fails on the way
    // back instead.
    app.invokeMethod(QStringLiteral("m"), {}, second.collect());
    QTRY_COMPARE(second.list.size(), 1);
    QVERIFY(second.list.first().isError());
    QCOMPARE(second.list.first().errorCode, QStringLiteral("encode-failed"));
}

void TestMethodChannel::binaryHandler_droppingReply_givesEmptyReply()
{
    LocalMessengerPair pair;
    // The handler lets go of its reply without using it. The sender must still get exactly one
    // answer, an empty one.
    pair.hostEnd()->setMessageHandler(QStringLiteral("raw"), [](const QByteArray &, BinaryReply) {});
    QList<QByteArray> replies;
    pair.appEnd()->send(QStringLiteral("raw"), QByteArrayLiteral("x"),
                        [&](const QByteArray &reply) { replies.append(reply); });
    QTRY_COMPARE(replies.size(), 1);
    QVERIFY(replies.first().isEmpty());

    BinaryReply kept;
    // Setting a handler under the same name replaces the one that drops its reply.
    pair.hostEnd()->setMessageHandler(QStringLiteral("raw"), [&](const QByteArray &m, BinaryReply r) {
        kept = r;
        r(m + m);
    });
    pair.appEnd()->send(QStringLiteral("raw"), QByteArrayLiteral("ab"),
                        [&](const QByteArray &reply) { replies.append(reply); });
    QTRY_COMPARE(replies.size(), 2);
    QCOMPARE(replies.at(1), QByteArrayLiteral("abab"));
    // The copies share one state: "abab" has already been sent, so neither this second answer nor
    // letting go of the last copy may send anything more. The count stays at two, one reply for
    // each message.
    kept(QByteArrayLiteral("again"));
    kept = nullptr;
    deliverPending();
    QCOMPARE(replies.size(), 2);
}

void TestMethodChannel::registry_keepsOrderAndServices()
{
    LocalMessengerPair pair;
    SimplePluginRegistry registry(pair.hostEnd());
    Greeter greeter;
    PluginRegistrar *r1 = registry.registrarForPlugin(QString::fromLatin1(Greeter::pluginKey));
    QCOMPARE(r1->key(), QString::fromLatin1(Greeter::pluginKey));
    QCOMPARE(r1->messenger(), pair.hostEnd());
    r1->publish(&greeter);
    // Asking for a registrar is enough to add the key to the list, even though nothing is
    // published under it.
    registry.registrarForPlugin(QString::fromLatin1(Other::pluginKey));
    // A second request for a key returns the same registrar. The key list below shows that it adds
    // no duplicate and keeps the order of first requests.
    QCOMPARE(registry.registrarForPlugin(QString::fromLatin1(Greeter::pluginKey)), r1);

    // The lookups go through the const base type, so they work for code that may read the registry
    // but not register with it.
    const PluginRegistry &asInterface = registry;
    QCOMPARE(asInterface.pluginKeys(),
             QStringList({QString::fromLatin1(Greeter::pluginKey), QString::fromLatin1(Other::pluginKey)}));
    QVERIFY(asInterface.service<Greeter>());
    QCOMPARE(asInterface.service<Greeter>()->hello(), QStringLiteral("hi"));
    // A key without a published service and, in the next check, an unknown key both give null, so
    // callers have to test the pointer before using it.
    QCOMPARE(asInterface.service<Other>(), nullptr);
    QCOMPARE(asInterface.lookup(QStringLiteral("missing")), nullptr);
}

// Creates a QCoreApplication, whose event loop the zero timers behind each hop depend on; no GUI
// is needed.
QTEST_GUILESS_MAIN(TestMethodChannel)
#include "tst_method_channel.moc"
