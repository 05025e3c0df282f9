// The HTTP JSON client against the test backend: URLs and their encoding, the token, every
// branch of the answer decoding, total time-outs and cancellation.

#include "core/net/api_client.h"
#include "core/net/dashboard_socket.h"
#include "core/net/redact.h"
#include "tests/support/test_backend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QMutex>
#include <QThread>

#include <memory>

namespace {

// What one request has delivered so far. The callbacks and the test share it, so a callback that
// fires late still writes to live memory. `deliveries` counts successes and failures together: 0
// means still pending or cancelled, 1 is a normal end, and more would be a double delivery.
struct Outcome {
    int deliveries = 0;
    // False until a success arrives, so a test that expects a failure must also check `deliveries`
    // or `error`; a pending request looks the same here.
    bool ok = false;
    QJsonValue value;
    QString error;
};

// Attaches both callbacks to a reply and returns the record they fill. It does not wait: the
// caller spins the event loop, with run() or a QTRY macro, until `deliveries` moves. `context`
// bounds the callbacks' life, which contextGoneMeansNoCallback() relies on.
std::shared_ptr<Outcome> watch(ApiReply *reply, QObject *context)
{
    auto o = std::make_shared<Outcome>();
    // The lambdas hold `o` by value, so each keeps the record alive even if the test drops its own
    // pointer first.
    reply->then(
        context,
        [o](const QJsonValue &v) {
            ++o->deliveries;
            o->ok = true;
            o->value = v;
        },
        [o](const ApiException &e) {
            ++o->deliveries;
            o->ok = false;
            o->error = e.message();
        });
    return o;
}

// Reads any JSON value, not just an object or array. QJsonDocument wants one of those at the top
// level, so the text is wrapped first: `42` becomes `[42]` and element 0 is the number 42.
// Malformed text gives an empty array, and at(0) of that is an undefined value.
QJsonValue parse(const QByteArray &json)
{
    return QJsonDocument::fromJson("[" + json + "]").array().at(0);
}

// Runs the event loop for a while, to show that nothing arrives where nothing else can be
// waited for.
void settle(int ms)
{
    // qWait keeps processing events while it waits, so anything that did arrive would be delivered
    // and counted; a plain sleep would hide it.
    QTest::qWait(ms);
}

// Runs what was queued so far: what the client or its replies posted (a failure, a delivery)
// has arrived by then.
void runQueued()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Everything queued on `thread` so far has run there, and the signals it sent to this thread
// have arrived.
void drain(QThread &thread)
{
    // The marker is moved to `thread` and then called with a blocking queued connection. Queued
    // calls run in posting order, so when this one returns, those posted to that thread before it
    // have run. The thread needs a running event loop and must not be the calling one, or the call
    // would block forever.
    auto *marker = new QObject;
    marker->moveToThread(&thread);
    QMetaObject::invokeMethod(marker, [] {}, Qt::BlockingQueuedConnection);
    // The marker lives on the other thread, so its deletion is posted there too rather than done
    // from here.
    marker->deleteLater();
    runQueued();
}

// Finds a local port with nothing listening: port 0 lets the system choose a free one, and its
// number is read before the probe closes. A connection there is refused at once, so tests of an
// unreachable server need not wait for a time-out.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort(); // closed again when probe goes out of scope
}

// Reserved characters that must survive the query; ASCII, as HTTP header values are.
const QString lockedToken = QStringLiteral("t0k+/&=#% x");

} // namespace

// Runs the client against two real backends that live for the whole test run: `open` asks for no
// token, `locked` wants `lockedToken`. Each test builds its own client, so a closed client or a
// changed time-out does not carry over to the next one.
class TestApiClient : public QObject {
    Q_OBJECT
    std::unique_ptr<TestBackend> open;
    // Used where the token itself matters: its two ways of travelling, its encoding, and refusal
    // of a wrong one.
    std::unique_ptr<TestBackend> locked;

    // Watches a reply and waits up to 20 seconds for its first delivery. On a time-out it still
    // returns the record, with `deliveries` at 0 and `ok` false, and the test is already marked as
    // failed.
    std::shared_ptr<Outcome> run(ApiReply *reply)
    {
        auto o = watch(reply, this);
        // The QTRY macros leave the enclosing function with a bare `return;` on failure, which
        // does not compile in a function that returns a value. The lambda gives them a void
        // function to leave.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(o->deliveries > 0, 20000); }();
        return o;
    }

private Q_SLOTS:
    // Runs once before the first test. A backend that fails to start fails this function, and Qt
    // Test then skips the tests.
    void initTestCase()
    {
        open = std::make_unique<TestBackend>();
        QVERIFY2(open->start(), qPrintable(open->errorString()));
        locked = std::make_unique<TestBackend>(lockedToken);
        QVERIFY2(locked->start(), qPrintable(locked->errorString()));
    }

    // Qt Test calls this before each test function and again before each data row. Rows depend on
    // it: totalTimeOut() expects exactly one logged request per row although its rows all ask for
    // the same path.
    void init()
    {
        QVERIFY2(open->reset(), qPrintable(open->errorString()));
        QVERIFY2(locked->reset(), qPrintable(locked->errorString()));
    }

    void cleanupTestCase()
    {
        // This is the reset() of unique_ptr, which destroys the backend, not the backend's own
        // reset() that init() calls through `->`.
        open.reset();
        locked.reset();
    }

    // The query is written as an array of pairs, not as an object, because order and repeated keys
    // matter here and a QJsonObject would sort the keys and merge duplicates.
    void url_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("query"); // JSON array of [key, value] pairs
        QTest::addColumn<QString>("expected");
        // The three slashes at the end of the base go, so the path is joined with one. `slot_id`
        // is null and yields no parameter at all, and the token follows `session_id`.
        QTest::newRow("trailing slashes, null dropped, token last")
            << "http://127.0.0.1:7900///" << "t" << "/api/live" << QByteArray(R"([["session_id","s1"],["slot_id",null]])")
            << "http://127.0.0.1:7900/api/live?session_id=s1&token=t";
        QTest::newRow("no token, no query") << "http://127.0.0.1:7900" << "" << "/api/live" << QByteArray("[]")
                                            << "http://127.0.0.1:7900/api/live";
        // A list becomes one parameter per element, in list order and under the same key:
        // `[1,"a"]` gives `k=1&k=a`.
        QTest::newRow("list repeats the key") << "http://h:1" << "" << "/api/x" << QByteArray(R"([["k",[1,"a"]]])")
                                              << "http://h:1/api/x?k=1&k=a";
        // The client's own token wins. The caller's pair is removed rather than overwritten in
        // place, so `a=1` comes first and a single token follows.
        QTest::newRow("caller token replaced") << "http://h:1" << "t" << "/api/x"
                                               << QByteArray(R"([["token","mine"],["a",1]])")
                                               << "http://h:1/api/x?a=1&token=t";
        QTest::newRow("caller token kept without one") << "http://h:1" << "" << "/api/x"
                                                       << QByteArray(R"([["token","mine"]])")
                                                       << "http://h:1/api/x?token=mine";
        QTest::newRow("path prefix") << "https://host/prefix/" << "" << "/api/live" << QByteArray("[]")
                                     << "https://host/prefix/api/live";
        // The `x=1` of the base survives because there is neither a pair nor a token to add; the
        // next row shows that one pair is enough to replace it.
        QTest::newRow("base query kept when nothing to add") << "http://h:1?x=1" << "" << "/api/x" << QByteArray("[]")
                                                             << "http://h:1/api/x?x=1";
        QTest::newRow("base query replaced") << "http://h:1?x=1" << "" << "/api/x" << QByteArray(R"([["y",2]])")
                                             << "http://h:1/api/x?y=2";
        // An empty text is kept as `e=`, unlike null, which drops the parameter. The number 3 is
        // written without decimals and booleans become words.
        QTest::newRow("text forms") << "http://h:1" << "" << "/api/x"
                                    << QByteArray(R"([["n",3],["f",1.5],["b",true],["z",false],["e",""]])")
                                    << "http://h:1/api/x?n=3&f=1.5&b=true&z=false&e=";
        // A literal plus must leave as `%2B`, because many servers read a bare `+` in a query as a
        // blank. Blanks become `%20`, and the non-ASCII character is sent as its three UTF-8
        // bytes. The token gets the same treatment.
        QTest::newRow("reserved characters encoded") << "http://h:1" << "a+b" << "/api/x"
                                                     << QByteArray("[[\"q\",\"1+1 &#%\"],[\"u\",\"中\"]]")
                                                     << "http://h:1/api/x?q=1%2B1%20%26%23%25&u=%E4%B8%AD&token=a%2Bb";
    }
    void url()
    {
        QFETCH(QString, base);
        QFETCH(QString, token);
        QFETCH(QString, path);
        QFETCH(QByteArray, query);
        QFETCH(QString, expected);
        ApiQuery q;
        // Turns each `[key, value]` pair into a query entry. The value stays a QJsonValue, so
        // null, numbers and lists reach the client with their types.
        for (const QJsonValue &pair : parse(query).toArray())
            q.append({pair.toArray().at(0).toString(), pair.toArray().at(1)});
        ApiClient client(base, token);
        // FullyEncoded keeps the percent escapes in the text. The default form of toString()
        // decodes some of them and would hide an encoding error.
        QCOMPARE(client.url(path, q).toString(QUrl::FullyEncoded), expected);
    }

    // Both helpers build on the rules checked in url(). fsUrl() puts `session_id` ahead of the
    // extra pairs, drops the null `n` and encodes the slash inside a value. socketUrl() changes
    // https to wss and http to ws, and keeps the base's path prefix.
    void fsAndSocketUrls()
    {
        ApiClient client(QStringLiteral("https://host/x/"), QStringLiteral("t"));
        QCOMPARE(client.fsUrl(QStringLiteral("raw"), QStringLiteral("s 1"),
                              {{QStringLiteral("path"), QStringLiteral("a/b.md")}, {QStringLiteral("n"), QJsonValue()}})
                     .toString(QUrl::FullyEncoded),
                 QStringLiteral("https://host/x/api/fs/raw?session_id=s%201&path=a%2Fb.md&token=t"));
        QCOMPARE(client.socketUrl(QStringLiteral("/ws")).toString(QUrl::FullyEncoded),
                 QStringLiteral("wss://host/x/ws?token=t"));
        ApiClient plain(QStringLiteral("http://127.0.0.1:1"), QString());
        QCOMPARE(plain.socketUrl(QStringLiteral("/ws")).toString(QUrl::FullyEncoded),
                 QStringLiteral("ws://127.0.0.1:1/ws"));
    }

    // These texts could be damaged by encoding too little, too much or twice. `%2B%zz` must arrive
    // as those six characters, so its percent signs have to be escaped themselves and not taken
    // for escapes already made.
    void queryRoundTrip_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("plus") << "1+1";
        QTest::newRow("ampersand and equals") << "a&b=c";
        QTest::newRow("hash") << "#frag";
        QTest::newRow("percent") << "100%";
        QTest::newRow("encoded-looking") << "%2B%zz";
        QTest::newRow("spaces") << " two  words ";
        QTest::newRow("non-ASCII") << "中文 ü 😀";
        QTest::newRow("empty") << "";
        QTest::newRow("slash and question mark") << "a/b?c";
    }
    void queryRoundTrip()
    {
        QFETCH(QString, value);
        ApiClient client(locked->url().toString(), lockedToken);
        // Each text is sent once as a value and once as a key, since both sides of the `=` need
        // the same encoding. For the empty row, the second pair therefore has an empty key.
        const auto o = run(client.get(QStringLiteral("/api/__echo"),
                                      {{QStringLiteral("v"), value}, {value, QStringLiteral("as key")}}));
        QVERIFY2(o->ok, qPrintable(o->error));
        const QJsonArray pairs = o->value.toObject().value(QStringLiteral("query")).toArray();
        // The two given pairs plus the token. An unescaped `&` inside a text would split a pair
        // and change this count.
        QCOMPARE(pairs.size(), 3);
        QCOMPARE(pairs.at(0).toArray(), (QJsonArray{QStringLiteral("v"), value}));
        QCOMPARE(pairs.at(1).toArray(), (QJsonArray{value, QStringLiteral("as key")}));
        QCOMPARE(pairs.at(2).toArray(), (QJsonArray{QStringLiteral("token"), lockedToken}));
    }

    // A token goes into the Authorization header and into the query. Without one neither must
    // appear, not even empty. GET and POST are both checked, since each has its own call on the
    // client.
    void tokenTravelsTwice_data()
    {
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<bool>("viaPost");
        QTest::newRow("get with token") << true << false;
        QTest::newRow("post with token") << true << true;
        QTest::newRow("get without token") << false << false;
        QTest::newRow("post without token") << false << true;
    }
    void tokenTravelsTwice()
    {
        QFETCH(bool, withToken);
        QFETCH(bool, viaPost);
        TestBackend &backend = withToken ? *locked : *open;
        // The added slash checks base joining against a live server as well.
        ApiClient client(backend.url().toString() + QStringLiteral("/"), withToken ? lockedToken : QString());
        // get() takes the whole path, while post() takes a name below `/api/`. The path check at
        // the end shows that both reach the same address.
        const auto o = run(viaPost ? client.post(QStringLiteral("__echo"))
                                   : client.get(QStringLiteral("/api/__echo"), {{QStringLiteral("a"), 1}}));
        QVERIFY2(o->ok, qPrintable(o->error));
        const QJsonObject echo = o->value.toObject();
        const QJsonObject headers = echo.value(QStringLiteral("headers")).toObject();
        QCOMPARE(headers.value(QStringLiteral("content-type")).toString(), QStringLiteral("application/json"));
        const QJsonObject queryMap = echo.value(QStringLiteral("queryMap")).toObject();
        if (withToken) {
            QCOMPARE(headers.value(QStringLiteral("authorization")).toString(), QStringLiteral("Bearer ") + lockedToken);
            // `queryMap` holds a list of values per key, so comparing with a list of one also
            // shows that the token was not added twice.
            QCOMPARE(queryMap.value(QStringLiteral("token")).toArray(), QJsonArray{lockedToken});
        } else {
            // isNull() is false for a key that is missing, so this passes only if the backend's
            // echo lists the header with an explicit null.
            QVERIFY(headers.value(QStringLiteral("authorization")).isNull());
            QVERIFY(!queryMap.contains(QStringLiteral("token")));
        }
        QCOMPARE(echo.value(QStringLiteral("method")).toString(), viaPost ? QStringLiteral("POST") : QStringLiteral("GET"));
        QCOMPARE(echo.value(QStringLiteral("path")).toString(), QStringLiteral("/api/__echo"));
    }

    void postBodies_data()
    {
        QTest::addColumn<QByteArray>("body"); // empty: no body given
        QTest::addColumn<QString>("expectedText");
        QTest::newRow("no body sends {}") << QByteArray() << "{}";
        // Plain literals: moc misreads a backslash inside a raw string.
        QTest::newRow("object") << QByteArray("{\"session_id\":\"s\",\"slot_id\":3,\"text\":\"你好 \\\"q\\\"\",\"interrupt\":false}")
                                << "{\"interrupt\":false,\"session_id\":\"s\",\"slot_id\":3,\"text\":\"你好 \\\"q\\\"\"}";
    }
    void postBodies()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, expectedText);
        ApiClient client(open->url().toString(), QString());
        // An empty row takes the call without a body argument, so the `{}` it expects must come
        // from the client.
        ApiReply *reply = body.isEmpty() ? client.post(QStringLiteral("__echo"))
                                         : client.post(QStringLiteral("__echo"), QJsonDocument::fromJson(body).object());
        const auto o = run(reply);
        QVERIFY2(o->ok, qPrintable(o->error));
        const QJsonObject echo = o->value.toObject();
        QCOMPARE(echo.value(QStringLiteral("bodyText")).toString(), expectedText);
        // The body's fields must not leak into the query, and with no token the query is empty.
        QCOMPARE(echo.value(QStringLiteral("rawQuery")).toString(), QString());
    }

    // Uses the backend's own endpoints instead of set answers. A real send returns an object with
    // a positive id, and an unknown name fails with the server's own text, which also shows the
    // `/api/` that post() puts in front.
    void realEndpointAnswers()
    {
        ApiClient client(open->url().toString(), QString());
        auto o = run(client.post(QStringLiteral("messages/send"), {{QStringLiteral("session_id"), QStringLiteral("demo-web")},
                                                                  {QStringLiteral("slot_id"), QStringLiteral("all")},
                                                                  {QStringLiteral("text"), QStringLiteral("hello")}}));
        QVERIFY2(o->ok, qPrintable(o->error));
        QVERIFY(o->value.toObject().value(QStringLiteral("id")).toInt() > 0);
        o = run(client.post(QStringLiteral("nope")));
        QVERIFY(!o->ok);
        QCOMPARE(o->error, QStringLiteral("unknown endpoint POST /api/nope"));
    }

    // Success needs a 2xx status, a body that is exactly one valid JSON value, and no `ok` that is
    // the boolean false. The value is then `result` if that key exists, else the whole answer. A
    // failure's text is `error` if the answer is an object with a usable one, else `HTTP` and the
    // status.
    void decode_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("expected"); // JSON of the value, or the error text
        QTest::newRow("result object") << 200 << QByteArray(R"({"ok":true,"result":{"a":1}})") << true
                                       << QByteArray(R"({"a":1})");
        // The key counts, not its value: a null `result` is delivered as null and does not fall
        // back to the whole object.
        QTest::newRow("result null") << 200 << QByteArray(R"({"ok":true,"result":null})") << true << QByteArray("null");
        QTest::newRow("no result key") << 200 << QByteArray(R"({"ok":true,"message":"m"})") << true
                                       << QByteArray(R"({"ok":true,"message":"m"})");
        QTest::newRow("ok missing") << 200 << QByteArray(R"({"x":2})") << true << QByteArray(R"({"x":2})");
        // This row and the next two pin the exact test of `ok`: null, the text "false" and 0 do
        // not count as failure. Only the boolean does.
        QTest::newRow("ok null") << 200 << QByteArray(R"({"ok":null,"result":5})") << true << QByteArray("5");
        QTest::newRow("ok a text") << 200 << QByteArray(R"({"ok":"false","result":5})") << true << QByteArray("5");
        QTest::newRow("ok zero") << 200 << QByteArray(R"({"ok":0,"result":[1]})") << true << QByteArray("[1]");
        QTest::newRow("top-level array") << 200 << QByteArray("[1,\"a\"]") << true << QByteArray("[1,\"a\"]");
        QTest::newRow("top-level text") << 200 << QByteArray("\"plain\"") << true << QByteArray("\"plain\"");
        QTest::newRow("top-level null") << 200 << QByteArray("null") << true << QByteArray("null");
        QTest::newRow("top-level number") << 200 << QByteArray(" 42 ") << true << QByteArray("42");
        QTest::newRow("201 with result") << 201 << QByteArray(R"({"result":"made"})") << true << QByteArray("\"made\"");
        QTest::newRow("ok false with error") << 200 << QByteArray(R"({"ok":false,"error":"boom"})") << false
                                             << QByteArray("boom");
        // The fallback text names the status even when it is 200, so an answer refused for its
        // content reads `HTTP 200`.
        QTest::newRow("ok false without error") << 200 << QByteArray(R"({"ok":false})") << false << QByteArray("HTTP 200");
        QTest::newRow("ok false, error null") << 200 << QByteArray(R"({"ok":false,"error":null})") << false
                                              << QByteArray("HTTP 200");
        // An error that is not a text is turned into one rather than dropped: 7 becomes `7`, and
        // an object becomes its compact JSON.
        QTest::newRow("error a number") << 200 << QByteArray(R"({"ok":false,"error":7})") << false << QByteArray("7");
        QTest::newRow("error an object") << 200 << QByteArray(R"({"ok":false,"error":{"code":1}})") << false
                                         << QByteArray(R"({"code":1})");
        QTest::newRow("empty 200") << 200 << QByteArray() << false << QByteArray("HTTP 200");
        QTest::newRow("plain text 200") << 200 << QByteArray("all good") << false << QByteArray("HTTP 200");
        // Catches a decoder that wraps the body in brackets, as parse() does, and takes the first
        // element: `[1,2]` would parse and wrongly give 1.
        QTest::newRow("two values") << 200 << QByteArray("1,2") << false << QByteArray("HTTP 200");
        // Bytes that are not valid UTF-8 fail the whole answer here and in the next row. They must
        // not turn into replacement characters inside a value, as getText() allows for plain text.
        QTest::newRow("invalid UTF-8 in JSON") << 200 << QByteArray("{\"ok\":true,\"result\":\"\xff\"}") << false
                                               << QByteArray("HTTP 200");
        QTest::newRow("overlong UTF-8") << 200 << QByteArray("\"\xc0\xaf\"") << false << QByteArray("HTTP 200");
        QTest::newRow("400 with error") << 400 << QByteArray(R"({"ok":false,"error":"bad input"})") << false
                                        << QByteArray("bad input");
        // A bad status overrules `ok`: the result is not delivered, and with no `error` in the
        // body the text falls back to the status.
        QTest::newRow("404 ok true") << 404 << QByteArray(R"({"ok":true,"result":1})") << false << QByteArray("HTTP 404");
        QTest::newRow("500 with error text") << 500 << QByteArray(R"({"error":"db down"})") << false
                                             << QByteArray("db down");
        QTest::newRow("500 without error") << 500 << QByteArray(R"({"ok":false})") << false << QByteArray("HTTP 500");
        QTest::newRow("502 html") << 502 << QByteArray("<html>bad gateway</html>") << false << QByteArray("HTTP 502");
        // An array, like the bare text in the next row, has no `error` field to read, even if it
        // happens to contain that word.
        QTest::newRow("503 array") << 503 << QByteArray("[\"error\"]") << false << QByteArray("HTTP 503");
        QTest::newRow("500 text value") << 500 << QByteArray("\"oops\"") << false << QByteArray("HTTP 500");
    }
    void decode()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QByteArray, expected);
        BackendFault f;
        f.path = QStringLiteral("/api/canned");
        f.status = status;
        f.body = body;
        QVERIFY2(open->setFault(f), qPrintable(open->errorString()));
        ApiClient client(open->url().toString(), QString());
        // GET and POST must decode alike, so each row runs through both. The fault stays set on
        // the backend for the second request.
        for (const bool viaPost : {false, true}) {
            const auto o = run(viaPost ? client.post(QStringLiteral("canned")) : client.get(QStringLiteral("/api/canned")));
            QCOMPARE(o->deliveries, 1);
            QCOMPARE(o->ok, ok);
            // `expected` has two readings: for a success it is JSON, compared as a value so that
            // spacing and key order do not matter; for a failure it is the message itself.
            if (ok)
                QCOMPARE(o->value, parse(expected));
            else
                QCOMPARE(o->error, QString::fromUtf8(expected));
        }
    }

    // A successful text answer is handed over as it is, without looking for `ok` or `result`. A
    // failed one is read like any other API error, with the same fallback to the status.
    void getText_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain text") << 200 << QByteArray("# Title\n中文\n") << true << "# Title\n中文\n";
        // The literal is split after `\xff` because a hex escape takes in every hex digit that
        // follows, and `b` is one.
        QTest::newRow("malformed UTF-8 replaced") << 200 << QByteArray("a\xff" "b") << true << QStringLiteral("a\uFFFDb");
        QTest::newRow("ok false stays text") << 200 << QByteArray(R"({"ok":false,"error":"x"})") << true
                                             << R"({"ok":false,"error":"x"})";
        // An empty body is a valid empty text here, whereas decode() treats an empty answer as a
        // failure.
        QTest::newRow("empty") << 204 << QByteArray() << true << "";
        QTest::newRow("404 with error") << 404 << QByteArray(R"({"ok":false,"error":"no such file"})") << false
                                        << "no such file";
        QTest::newRow("404 error null") << 404 << QByteArray(R"({"error":null})") << false << "HTTP 404";
        QTest::newRow("500 not JSON") << 500 << QByteArray("<html>") << false << "HTTP 500";
        QTest::newRow("500 array") << 500 << QByteArray("[1]") << false << "HTTP 500";
    }
    void getText()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QString, expected);
        BackendFault f;
        f.path = QStringLiteral("/api/fs/raw");
        f.status = status;
        f.body = body;
        f.contentType = QStringLiteral("text/plain");
        QVERIFY(locked->setFault(f));
        ApiClient client(locked->url().toString(), lockedToken);
        // fsUrl() has already put the token into the query. getText() takes that finished URL and
        // still has to add the Authorization header itself, which the log checks below confirm.
        const auto o = run(client.getText(client.fsUrl(QStringLiteral("raw"), QStringLiteral("demo-web"),
                                                       {{QStringLiteral("path"), QStringLiteral("README.md")}})));
        QCOMPARE(o->ok, ok);
        QCOMPARE(ok ? o->value.toString() : o->error, expected);
        // The request carried the token both ways.
        const QJsonObject logged = locked->requestLog(QStringLiteral("/api/fs/raw")).last().toObject();
        QCOMPARE(logged.value(QStringLiteral("headers")).toObject().value(QStringLiteral("authorization")).toString(),
                 QStringLiteral("Bearer ") + lockedToken);
        // Each logged pair is `[key, value]`; the token is the last pair, so element 1 of the last
        // entry is its value.
        QCOMPARE(logged.value(QStringLiteral("query")).toArray().last().toArray().at(1).toString(), lockedToken);
    }

    void unreachable_data()
    {
        QTest::addColumn<int>("call"); // 0 get, 1 post, 2 getText
        QTest::newRow("get") << 0;
        QTest::newRow("post") << 1;
        QTest::newRow("getText") << 2;
    }
    // get() and post() report one fixed sentence when no answer comes. getText() reports a
    // different, non-empty text.
    void unreachable()
    {
        QFETCH(int, call);
        // Made only of characters that percent-encoding leaves alone, so one search finds the
        // token whether the error quotes it raw or inside a URL.
        const QString secret = QStringLiteral("very-secret");
        ApiClient client(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()), secret);
        ApiReply *reply = call == 0   ? client.get(QStringLiteral("/api/live"))
                          : call == 1 ? client.post(QStringLiteral("session"))
                                      : client.getText(client.fsUrl(QStringLiteral("raw"), QStringLiteral("s")));
        const auto o = run(reply);
        QVERIFY(!o->ok);
        if (call < 2)
            QCOMPARE(o->error, QStringLiteral("Dashboard server unreachable"));
        else
            QVERIFY2(!o->error.isEmpty() && o->error != ApiClient::unreachableText(), qPrintable(o->error));
        // A network error text may quote the request's URL, and that URL carries the token in its
        // query.
        QVERIFY2(!o->error.contains(secret), qPrintable(o->error));
    }

    // The connection drops after the status line and part of the body: never a success, never
    // an answer decoded from the part that came.
    void cutOffBody_data()
    {
        QTest::addColumn<int>("call"); // 0 get, 1 post, 2 getText
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("sent");
        const QByteArray whole = R"({"ok":true,"result":{"a":1}}                                        )";
        // The first 12 bytes are `{"ok":true,"`, cut before any result. What came says `ok`, but
        // it must not count as a success.
        QTest::newRow("get, mid-object") << 0 << whole << 12;
        QTest::newRow("post, mid-object") << 1 << whole << 12;
        // The part that came is complete JSON on its own: only the length shows the loss.
        QTest::newRow("get, valid prefix") << 0 << QByteArray("12345678") << 2;
        // The status line and headers arrive complete with a 200, so the status alone must not be
        // taken for success.
        QTest::newRow("post, nothing of the body") << 1 << whole << 0;
        // Seven characters are exactly `# Title`, which would pass for a whole short file if the
        // stated length were ignored.
        QTest::newRow("getText") << 2 << QByteArray("# Title\nmore text that never arrives") << 7;
    }
    void cutOffBody()
    {
        QFETCH(int, call);
        QFETCH(QByteArray, body);
        QFETCH(int, sent);
        // The header promises the full size while only `sent` bytes follow before the connection
        // closes. In the valid prefix row, 8 bytes are promised and `12` arrives, which is a
        // proper JSON number.
        const QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                                  + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body.left(sent);
        // The backend serves these exact bytes on a port of its own. They travel in base64 because
        // they pass through a JSON field.
        const QJsonValue raw = open->control("POST", QStringLiteral("raw"),
                                             QJsonObject{{QStringLiteral("base64"), QString::fromLatin1(answer.toBase64())}});
        const int port = raw.toObject().value(QStringLiteral("port")).toInt();
        QVERIFY2(port > 0, qPrintable(open->errorString()));
        ApiClient client(QStringLiteral("http://127.0.0.1:%1").arg(port), lockedToken);
        ApiReply *reply = call == 0   ? client.get(QStringLiteral("/api/canned"))
                          : call == 1 ? client.post(QStringLiteral("canned"))
                                      : client.getText(client.fsUrl(QStringLiteral("raw"), QStringLiteral("demo-web")));
        const auto o = run(reply);
        QCOMPARE(o->deliveries, 1);
        QVERIFY2(!o->ok, qPrintable(o->value.toString()));
        // `HTTP 200` would tell the user nothing about a lost connection, so getText() must give
        // some other reason.
        if (call < 2)
            QCOMPARE(o->error, ApiClient::unreachableText());
        else
            QVERIFY2(!o->error.isEmpty() && o->error != QStringLiteral("HTTP 200"), qPrintable(o->error));
        QVERIFY2(!o->error.contains(lockedToken), qPrintable(o->error));
    }

    // A base that is no URL gives no exception and no silent reply. The request fails through the
    // usual callback, with the same text as a server that is down.
    void malformedBaseIsUnreachable()
    {
        ApiClient client(QStringLiteral("not a url at all"), QString());
        const auto o = run(client.get(QStringLiteral("/api/live")));
        QVERIFY(!o->ok);
        QCOMPARE(o->error, ApiClient::unreachableText());
    }

    void redactStripsTheToken()
    {
        ApiClient client(QStringLiteral("http://h"), lockedToken);
        // Holds the token twice, percent-encoded inside the URL and raw at the end. Replacing the
        // raw form alone would leave the first one readable.
        const QString text = QStringLiteral("Error transferring ") + client.url(QStringLiteral("/api/x")).toString(QUrl::FullyEncoded)
                             + QStringLiteral(" raw ") + lockedToken;
        const QString clean = client.redact(text);
        QVERIFY2(!clean.contains(lockedToken), qPrintable(clean));
        QVERIFY2(!clean.contains(QString::fromLatin1(QUrl::toPercentEncoding(lockedToken))), qPrintable(clean));
        // The parameter's name stays, so a reader can still see that a token was sent.
        QVERIFY(clean.contains(QStringLiteral("token=***")));
    }

    // One redaction for every text a person may see: raw, percent-encoded in either case of
    // hex digits, as encodeURIComponent writes it, as a form body carries it, in a bearer header,
    // and every "token=" value. The text comes out exactly as expected: no character of the
    // secret survives, and nothing around it goes.
    void redactionForms_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("clean");
        QTest::newRow("raw") << "s3cr et+/" << "line s3cr et+/ end" << "line *** end";
        QTest::newRow("percent upper") << "s3cr et+/" << "line s3cr%20et%2B%2F end" << "line *** end";
        QTest::newRow("percent lower") << "s3cr et+/" << "line s3cr%20et%2b%2f end" << "line *** end";
        // In a form body a blank is written as `+` and a real plus as `%2B`, so this differs from
        // both percent rows. The `&x=1` behind it must stay.
        QTest::newRow("form encoded") << "s3cr et+/" << "body=s3cr+et%2B%2F&x=1" << "body=***&x=1";
        // Two encodings of one token in one text: encodeURIComponent leaves `!*'()` alone, while a
        // stricter encoder escapes them.
        QTest::newRow("URI component keeps !*'()") << "a!b*c(d)" << "x a!b*c(d) y a%21b%2Ac%28d%29 z" << "x *** y *** z";
        // Each occurrence gets its own three stars, so two adjacent ones give six; the blank
        // between the second and third stays.
        QTest::newRow("twice, back to back") << "k3y" << "k3yk3y k3y" << "****** ***";
        QTest::newRow("bearer header") << "t0k-en_9" << "Authorization: Bearer t0k-en_9\r\n" << "Authorization: Bearer ***\r\n";
        // `zzz` is not the client's token, yet the value goes: what stands after `token=` is
        // hidden whatever it is, up to the `&`.
        QTest::newRow("token parameter of another value") << "abc" << "GET /ws?token=zzz&y=1" << "GET /ws?token=***&y=1";
        QTest::newRow("token parameter after another") << "abc" << "GET /ws?session=s1&token=zzz&y=1"
                                                       << "GET /ws?session=s1&token=***&y=1";
        QTest::newRow("token parameter last") << "abc" << "wss://h/ws/term?id=2&token=zzz" << "wss://h/ws/term?id=2&token=***";
        // The value may hold dots, tildes and percent escapes and ends only at the `#`. Stopping
        // at the first unusual character would leave part of it readable.
        QTest::newRow("token parameter before a fragment") << "abc" << "/x?token=q.w_e~r-t%2F#top" << "/x?token=***#top";
        QTest::newRow("token parameter before a blank") << "abc" << "GET /ws?token=zzz HTTP/1.1" << "GET /ws?token=*** HTTP/1.1";
        // Both rules match here. The result must be a single `***`, so the second rule must not
        // add stars to what the first one left.
        QTest::newRow("token parameter holding the token") << "s3cr et+/" << "/ws?token=s3cr%20et%2B%2F&a=1" << "/ws?token=***&a=1";
    }
    void redactionForms()
    {
        QFETCH(QString, token);
        QFETCH(QString, text);
        QFETCH(QString, clean);
        QCOMPARE(redactSecret(text, token), clean);
        // The client's own redaction is the same one.
        ApiClient client(QStringLiteral("http://h"), token);
        QCOMPARE(client.redact(text), clean);
    }

    // The limit covers the whole request, not the pause between two pieces. The trickling rows
    // tell the two apart: a piece every 100 ms would keep renewing a 400 ms idle limit.
    void totalTimeOut_data()
    {
        QTest::addColumn<int>("call"); // 0 get, 1 post, 2 getText
        QTest::addColumn<bool>("trickle"); // a body that keeps coming, never idle for long
        QTest::newRow("get hangs") << 0 << false;
        QTest::newRow("post hangs") << 1 << false;
        QTest::newRow("getText hangs") << 2 << false;
        QTest::newRow("get trickles") << 0 << true;
        QTest::newRow("post trickles") << 1 << true;
    }
    void totalTimeOut()
    {
        QFETCH(int, call);
        QFETCH(bool, trickle);
        BackendFault f;
        f.path = QStringLiteral("/api/slow");
        if (trickle) {
            f.status = 200;
            f.body = QByteArray(R"({"ok":true,"result":"finally, after a long while"})");
            f.trickleMs = 100;
        } else {
            f.hang = true;
        }
        QVERIFY(open->setFault(f));
        ApiClient client(open->url().toString(), QString());
        // Both limits are set to the same short value, so GET, POST and text requests all run out
        // quickly.
        client.setTimeouts(400, 400);
        ApiReply *reply = call == 0   ? client.get(QStringLiteral("/api/slow"))
                          : call == 1 ? client.post(QStringLiteral("slow"))
                                      : client.getText(client.url(QStringLiteral("/api/slow")));
        const auto o = run(reply);
        QVERIFY(!o->ok);
        QCOMPARE(o->error, call < 2 ? ApiClient::unreachableText() : QStringLiteral("The request timed out"));
        // A request that timed out must not be sent again by itself; a repeated POST could act
        // twice.
        QCOMPARE(open->requestLog(QStringLiteral("/api/slow")).size(), 1);
    }

    // The counterpart of totalTimeOut(): a delay of 150 ms is well under the limit of 5000 ms, so
    // the answer must get through. Only the delay is set, and the backend's normal answer follows
    // it.
    void slowAnswerWithinTimeOut()
    {
        BackendFault f;
        f.path = QStringLiteral("/api/broker");
        f.delayMs = 150;
        QVERIFY(open->setFault(f));
        ApiClient client(open->url().toString(), QString());
        client.setTimeouts(5000, 5000);
        const auto o = run(client.get(QStringLiteral("/api/broker")));
        QVERIFY2(o->ok, qPrintable(o->error));
        QCOMPARE(o->value.toObject().value(QStringLiteral("alive")), QJsonValue(true));
    }

    void closeCancelsEverything()
    {
        BackendFault f;
        f.path = QStringLiteral("/api/slow");
        f.hang = true;
        QVERIFY(open->setFault(f));
        ApiClient client(open->url().toString(), QString());
        const auto a = watch(client.get(QStringLiteral("/api/slow")), this);
        const auto b = watch(client.post(QStringLiteral("slow")), this);
        const auto c = watch(client.getText(client.url(QStringLiteral("/api/slow"))), this);
        // Waits until the backend has seen the three requests, so that close() meets requests that
        // are really under way and not ones still unsent.
        QTRY_COMPARE(open->requestLog(QStringLiteral("/api/slow")).size(), 3);
        client.close();
        QVERIFY(client.isClosed());
        // The cancelled replies go; nothing is left that could deliver.
        QTRY_VERIFY(client.findChildren<ApiReply *>().isEmpty());
        runQueued();
        // Cancelling is silent: neither the success nor the failure callback runs.
        QCOMPARE(a->deliveries + b->deliveries + c->deliveries, 0);

        // Afterwards every request fails, from the event loop and not inside the call.
        ApiReply *late = client.post(QStringLiteral("session"));
        const auto d = watch(late, this);
        // Still 0 right after the call. If post() failed on the spot, a caller would not yet have
        // attached its callbacks and would miss the failure.
        QCOMPARE(d->deliveries, 0);
        QTRY_COMPARE(d->deliveries, 1);
        QCOMPARE(d->error, ApiClient::unreachableText());
        // The late request was refused inside the client and nothing reached the server.
        QCOMPARE(open->requestLog(QStringLiteral("/api/session")).size(), 0);
    }

    // A closed client queues its failures for the event loop. For a client that still lives the
    // failure arrives; for one destroyed in the meantime it must not, since its reply is gone.
    void closeCancelsAQueuedFailure()
    {
        ApiClient client(QStringLiteral("http://127.0.0.1:1"), QString());
        client.close();
        const auto o = watch(client.get(QStringLiteral("/api/live")), this);
        auto *second = new ApiClient(QStringLiteral("http://127.0.0.1:1"), QString());
        second->close();
        const auto p = watch(second->get(QStringLiteral("/api/live")), this);
        delete second; // the queued failure must not arrive from a destroyed client
        // `o` was queued before `p`, so by the time it arrives, and after one more run of the
        // queue, a failure left over from `second` would have shown up.
        QTRY_COMPARE(o->deliveries, 1);
        runQueued();
        QCOMPARE(p->deliveries, 0);
    }

    void abortAndDestroy()
    {
        BackendFault f;
        f.path = QStringLiteral("/api/slow");
        f.hang = true;
        QVERIFY(open->setFault(f));
        auto *client = new ApiClient(open->url().toString(), QString());
        // The reply deletes itself after abort(), so a plain pointer would dangle; QPointer turns
        // null and lets the test see it happen.
        QPointer<ApiReply> aborted = client->get(QStringLiteral("/api/slow"));
        const auto a = watch(aborted, this);
        const auto b = watch(client->get(QStringLiteral("/api/slow")), this);
        const auto c = watch(client->get(QStringLiteral("/api/broker")), this);
        aborted->abort();
        QTRY_VERIFY(aborted.isNull()); // deletes itself
        // Aborting one reply must leave the others of the same client alone. This wait also has to
        // come before the client is deleted, which would cancel `c` as well.
        QTRY_COMPARE(c->deliveries, 1);
        QVERIFY(c->ok);
        delete client; // with b still running
        runQueued();
        QCOMPARE(a->deliveries, 0);
        QCOMPARE(b->deliveries, 0);
    }

    // Callbacks are tied to the context object: once it is gone the answer may still come, but
    // nobody is called.
    void contextGoneMeansNoCallback()
    {
        ApiClient client(open->url().toString(), QString());
        auto *context = new QObject;
        const auto o = watch(client.get(QStringLiteral("/api/broker")), context);
        // A second request for the same path, followed by a spy that does not depend on `context`.
        // It shows that the client still works and keeps the event loop running while the first
        // answer comes in.
        QSignalSpy done(client.get(QStringLiteral("/api/broker")), &ApiReply::succeeded);
        delete context;
        QTRY_COMPARE(done.count(), 1);
        QCOMPARE(o->deliveries, 0);
    }

    // The client is deleted inside the success callback of its own reply, so after calling back
    // the reply must not touch the client again. `other` hangs on the backend and is therefore
    // still open when the client goes.
    void callbackMayDestroyTheClient()
    {
        auto *client = new ApiClient(open->url().toString(), QString());
        bool reached = false;
        const auto other = watch(client->get(QStringLiteral("/api/__hang")), this);
        client->get(QStringLiteral("/api/broker"))->then(this, [&](const QJsonValue &) {
            reached = true;
            delete client;
        });
        QTRY_VERIFY(reached);
        runQueued();
        QCOMPARE(other->deliveries, 0);
    }

    // Eight requests run at once, each with its own number, and each answer must come back to the
    // reply that asked. The echo lists query values as texts, so 3 returns as `["3"]`.
    void concurrentRequests()
    {
        ApiClient client(open->url().toString(), QString());
        QList<std::shared_ptr<Outcome>> all;
        for (int i = 0; i < 8; ++i)
            all << watch(client.get(QStringLiteral("/api/__echo"), {{QStringLiteral("i"), i}}), this);
        for (int i = 0; i < 8; ++i) {
            QTRY_COMPARE(all.at(i)->deliveries, 1);
            QCOMPARE(all.at(i)->value.toObject().value(QStringLiteral("queryMap")).toObject().value(QStringLiteral("i")),
                     QJsonValue(QJsonArray{QString::number(i)}));
        }
    }

    // The state socket reads on its own thread and hands frames over there; "pong" is not a
    // frame; nothing reaches the sink once it is closed; the end of the connection is told once.
    void dashboardSocket()
    {
        ApiClient client(locked->url().toString(), lockedToken);
        QThread thread;
        thread.start();
        // Guards `frames` and `readers`: the sink writes them on the reader thread while the test
        // reads them here. They are declared before the socket, whose sink refers to them, so they
        // outlive it.
        QMutex mutex;
        QStringList frames;
        QSet<QThread *> readers;
        auto ws = std::make_unique<DashboardSocket>(&thread, client.socketUrl(QStringLiteral("/ws")),
                                                    [&](const QString &frame) {
                                                        QMutexLocker lock(&mutex);
                                                        frames << frame;
                                                        readers << QThread::currentThread();
                                                    });
        // The event loop does not run between the socket's construction and these spies. Signals
        // handed over from the reader thread wait for it, so an early `connected` is not missed.
        QSignalSpy connected(ws.get(), &DashboardSocket::connected);
        QSignalSpy arrived(ws.get(), &DashboardSocket::frameArrived);
        QSignalSpy ended(ws.get(), &DashboardSocket::ended);
        // The backend pushes a state as soon as a socket connects, so the first frame comes
        // without asking.
        QTRY_COMPARE_WITH_TIMEOUT(arrived.count(), 1, 20000);
        QCOMPARE(connected.count(), 1);
        {
            QMutexLocker lock(&mutex);
            const QJsonObject push = QJsonDocument::fromJson(frames.first().toUtf8()).object();
            QCOMPARE(push.value(QStringLiteral("type")).toString(), QStringLiteral("state"));
            // The set holds exactly the reader thread, which shows that the sink was not called on
            // this one.
            QCOMPARE(readers, QSet<QThread *>{&thread});
        }

        ws->sendText(QStringLiteral("ping")); // answered with "pong"
        QVERIFY(locked->sendWsText(QStringLiteral("frame two")));
        QTRY_COMPARE(arrived.count(), 2);
        {
            QMutexLocker lock(&mutex);
            QCOMPARE(frames.size(), 2);
            QCOMPARE(frames.last(), QStringLiteral("frame two"));
        }

        // The server ends the connection, so `ended` is expected; after drain() a second report
        // would have arrived and been counted.
        QVERIFY(locked->closeSockets());
        QTRY_COMPARE(ended.count(), 1);
        drain(thread);
        QCOMPARE(ended.count(), 1);

        // A new socket, closed by this side: frames sent after that reach nobody.
        ws = std::make_unique<DashboardSocket>(&thread, client.socketUrl(QStringLiteral("/ws")),
                                               [&](const QString &frame) {
                                                   QMutexLocker lock(&mutex);
                                                   frames << frame;
                                               });
        // New spies are needed because the earlier ones followed the first socket, which the
        // assignment above destroyed.
        QSignalSpy again(ws.get(), &DashboardSocket::frameArrived);
        QSignalSpy againEnded(ws.get(), &DashboardSocket::ended);
        QTRY_COMPARE_WITH_TIMEOUT(again.count(), 1, 20000);
        ws->close();
        // Whether the backend still holds the connection at this moment depends on timing; the
        // checks below hold either way.
        locked->sendWsText(QStringLiteral("too late"));
        // The closed gate drops the frame without a trace: only time can show it stayed out.
        settle(300);
        {
            QMutexLocker lock(&mutex);
            // Two frames came from the first socket and one from the second. A "pong" that arrived
            // late and was taken for a frame would make it four.
            QCOMPARE(frames.size(), 3);
            QVERIFY(!frames.contains(QStringLiteral("too late")));
        }
        QCOMPARE(again.count(), 1);
        // `ended` reports a loss of the connection, not a close this side asked for.
        QCOMPARE(againEnded.count(), 0);
        // The order matters: the socket goes while the reader thread's loop still runs and can
        // finish its work, then the loop is stopped and waited for. Destroying a QThread that is
        // still running aborts the program.
        ws.reset();
        thread.quit();
        thread.wait();
    }

    // With a wrong token the backend refuses the socket. The only sign is a single `ended`: no
    // frame reaches the sink, and a failed start is reported like a lost connection.
    void dashboardSocketRefused()
    {
        ApiClient client(locked->url().toString(), QStringLiteral("wrong"));
        QThread thread;
        thread.start();
        int frames = 0;
        DashboardSocket ws(&thread, client.socketUrl(QStringLiteral("/ws")), [&frames](const QString &) { ++frames; });
        QSignalSpy ended(&ws, &DashboardSocket::ended);
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 20000);
        // Gives a second `ended` time to arrive. Its blocking call also puts the reader thread's
        // earlier work before the read of `frames` below.
        drain(thread);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(frames, 0);
        // `ws` is a local and is destroyed only after the thread has stopped, so its connection is
        // dropped here while the thread's loop still runs.
        ws.abort();
        thread.quit();
        thread.wait();
    }
};

// Starts a QCoreApplication without a GUI, which supplies the event loop the tests need and lets
// them run without a display.
QTEST_GUILESS_MAIN(TestApiClient)
#include "tst_api_client.moc"
