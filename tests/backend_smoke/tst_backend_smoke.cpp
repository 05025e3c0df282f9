// The test backend itself: the envelope, the token rule, the two sockets and the control API
// that every other backend test relies on.

#include "tests/support/test_backend.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>

#include <memory>

#include <signal.h>

namespace {

// A socket that keeps every frame it receives, for assertions after the fact.
class Socket : public QObject {
public:
    // The handlers are connected before open(), so the first frame and an early refusal are both
    // recorded. They run from the event loop, so a test has to wait with QTRY_VERIFY or
    // QTRY_COMPARE before it reads the fields.
    explicit Socket(const QUrl &url)
    {
        QObject::connect(&ws, &QWebSocket::textMessageReceived, this, [this](const QString &t) { texts << t; });
        QObject::connect(&ws, &QWebSocket::binaryMessageReceived, this,
                         [this](const QByteArray &b) { binaries << b; });
        QObject::connect(&ws, &QWebSocket::connected, this, [this] { connected = true; });
        QObject::connect(&ws, &QWebSocket::disconnected, this, [this] { disconnected = true; });
        // Qt reports a refused upgrade at once through error(); disconnected() follows only
        // after its handshake time-out.
        QObject::connect(&ws, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                         [this](QAbstractSocket::SocketError) { failed = true; });
        ws.open(url);
    }
    // Searches from the newest frame back and returns the "data" object of the first one whose
    // type is "state". Frames such as "pong" or "{not json" don't parse, which gives an empty
    // object without a type, so they are passed over. Before the first push the result is an empty
    // object.
    QJsonObject lastState() const
    {
        for (auto it = texts.crbegin(); it != texts.crend(); ++it) {
            const QJsonObject o = QJsonDocument::fromJson(it->toUtf8()).object();
            if (o.value(QStringLiteral("type")) == QStringLiteral("state"))
                return o.value(QStringLiteral("data")).toObject();
        }
        return {};
    }
    // Parses the kept texts again on each call and adds 1 for each state frame, as the comparison
    // is evaluated before the addition. The total covers the socket's whole life, so a test that
    // waits for 2, then 3, proves that one action caused one push.
    int stateCount() const
    {
        int n = 0;
        for (const QString &t : texts)
            n += QJsonDocument::fromJson(t.toUtf8()).object().value(QStringLiteral("type")) == QStringLiteral("state");
        return n;
    }
    // Joins the binary frames without their boundaries, so output can be compared as a whole
    // however it was cut. A test that cares about the cuts reads binaries itself.
    QByteArray output() const { return binaries.join(); }

    QWebSocket ws;
    QStringList texts;
    QList<QByteArray> binaries;
    // These three flags are only ever set, never cleared: connected stays true after the socket
    // has closed, so a test for closing must look at disconnected.
    bool connected = false;
    bool disconnected = false;
    bool failed = false;
};

// Parses both expected and received JSON, so comparisons don't depend on key order or spacing.
// Text that is not a JSON object gives an empty object.
QJsonObject obj(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

class TestBackendSmoke : public QObject {
    Q_OBJECT
    std::unique_ptr<TestBackend> open;
    // Both servers live for the whole run: open is started without a token and locked with one.
    // Tests that end their server must start their own instead.
    std::unique_ptr<TestBackend> locked;

private Q_SLOTS:
    void initTestCase()
    {
        open = std::make_unique<TestBackend>();
        QVERIFY2(open->start(), qPrintable(open->errorString()));
        // The token holds characters with a meaning in a query: an unescaped "&" would end the
        // value, and "+" is read as a space by form decoding. It is therefore accepted from a URL
        // only if it was percent-encoded on the way out and decoded again by the server.
        locked = std::make_unique<TestBackend>(QStringLiteral("s3cret+/&"));
        QVERIFY2(locked->start(), qPrintable(locked->errorString()));
        QVERIFY(open->port() != locked->port());
    }

    // Qt Test runs this before each test function and, with a data table, before each row. The
    // tests count on it: they expect demo-web to be selected, no fault to be pending and the
    // counters to start afresh, whatever ran before them.
    void init()
    {
        QVERIFY2(open->reset(), qPrintable(open->errorString()));
        QVERIFY2(locked->reset(), qPrintable(locked->errorString()));
    }

    void cleanupTestCase()
    {
        // The dot calls unique_ptr's reset, which destroys the backend object; the arrow in init()
        // calls the backend's own reset, which leaves the object in place for the next test.
        open.reset();
        locked.reset();
    }

    // The server's temporary repositories go with it, however it ends: terminated (a test's
    // fixture), interrupted (Ctrl+C by hand) or of itself once the program that started it
    // has gone.
    void temporaryFoldersGoWithTheServer_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("terminated") << "SIGTERM";
        QTest::newRow("interrupted") << "SIGINT";
        QTest::newRow("its parent gone") << "parent";
    }
    // Uses a server of its own because the test ends it. The path of one repository leads to the
    // temporary root, which must exist before the end and be gone after it.
    void temporaryFoldersGoWithTheServer()
    {
        QFETCH(QString, end);
        QProcess parent;
        TestBackend server;
        if (end == QLatin1String("parent")) {
            // A sleep process plays the program that started the server. It would run for 600
            // seconds, far longer than the waits below, so it ends when the test kills it and not
            // by itself. Its id is handed over before start().
            parent.start(QStringLiteral("sleep"), {QStringLiteral("600")});
            QVERIFY(parent.waitForStarted());
            server.setParentPid(parent.processId());
        }
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        const QString repo = server.control("POST", QStringLiteral("git/inspect")).toObject().value(QStringLiteral("dir")).toString();
        // The repository lies directly in the temporary root, so its parent folder is the one to
        // watch. The name check that follows makes sure that this really is the server's own
        // folder and not, say, the general temporary folder, which would never disappear.
        const QString root = QFileInfo(repo).path();
        QVERIFY2(QFileInfo(root).fileName().startsWith(QLatin1String("velquora-git-")), qPrintable(repo));
        // Without this check the last one could pass for a folder that had never been there.
        QVERIFY(QFileInfo::exists(repo));
        if (end == QLatin1String("parent")) {
            parent.kill();
            // Waiting also reaps the killed process. Until then it would remain as a zombie whose
            // id still exists, and would not count as gone to anything that looks the id up.
            QVERIFY(parent.waitForFinished());
        } else {
            // The signal goes straight to the server's process, so the server's own handling of it
            // is tested. A result of 0 means that the process existed and the signal could be
            // sent.
            QCOMPARE(::kill(pid_t(server.processId()), end == QLatin1String("SIGINT") ? SIGINT : SIGTERM), 0);
        }
        // The folder is looked at only after the process has ended, as the server may still be
        // removing it while it shuts down.
        QTRY_VERIFY_WITH_TIMEOUT(!server.isRunning(), 20000);
        QVERIFY2(!QFileInfo::exists(root), qPrintable(root));
    }

    void envelope_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // Kept as a QJsonValue rather than a bool so that an answer without "ok" fails: a missing
        // key is undefined, which is not equal to false.
        QTest::addColumn<QJsonValue>("ok");
        QTest::addColumn<QString>("error");
        QTest::newRow("broker") << QByteArray("GET") << "/api/broker" << QByteArray() << 200 << QJsonValue(true)
                                << QString();
        QTest::newRow("unknown endpoint") << QByteArray("GET") << "/api/nope" << QByteArray() << 404
                                          << QJsonValue(false) << "unknown endpoint GET /api/nope";
        QTest::newRow("unknown post") << QByteArray("POST") << "/api/team/nope" << QByteArray("{}") << 404
                                      << QJsonValue(false) << "unknown endpoint POST /api/team/nope";
        QTest::newRow("select unknown session")
            << QByteArray("POST") << "/api/session" << QByteArray(R"({"session_id":"zz"})") << 404
            << QJsonValue(false) << "unknown session zz";
        QTest::newRow("select without id") << QByteArray("POST") << "/api/session" << QByteArray("{}") << 400
                                           << QJsonValue(false) << "session_id is required";
        // Text made of spaces alone counts as missing, in line with the trimming that the
        // dashboard test sees on a message that is sent.
        QTest::newRow("send without text")
            << QByteArray("POST") << "/api/messages/send"
            << QByteArray(R"({"session_id":"demo-web","slot_id":"all","text":"   "})") << 400 << QJsonValue(false)
            << "text is required";
        QTest::newRow("body not JSON") << QByteArray("POST") << "/api/messages/send" << QByteArray("{oops")
                                       << 400 << QJsonValue(false) << "the body is not JSON";
        QTest::newRow("live of unknown session") << QByteArray("GET") << "/api/live?session_id=x" << QByteArray()
                                                 << 404 << QJsonValue(false) << "unknown session";
        QTest::newRow("proxy get") << QByteArray("POST") << "/api/proxy/get" << QByteArray("{}") << 200
                                   << QJsonValue(true) << QString();
        QTest::newRow("proxy port zero")
            << QByteArray("POST") << "/api/proxy/save" << QByteArray(R"({"enabled":true,"port":0})") << 400
            << QJsonValue(false) << "port must be a whole number from 1 to 65535";
        // The port is checked even when the proxy is being switched off, and 80.5 is refused
        // rather than rounded to 80.
        QTest::newRow("proxy port fraction")
            << QByteArray("POST") << "/api/proxy/save" << QByteArray(R"({"enabled":false,"port":80.5})") << 400
            << QJsonValue(false) << "port must be a whole number from 1 to 65535";
        // The port is valid here, so the refusal can come only from the flag: the string "yes" is
        // not taken as true.
        QTest::newRow("proxy flag not boolean")
            << QByteArray("POST") << "/api/proxy/save" << QByteArray(R"({"enabled":"yes","port":7890})") << 400
            << QJsonValue(false) << "enabled must be true or false";
    }
    void envelope()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QJsonValue, ok);
        QFETCH(QString, error);
        QUrl u = open->url();
        // The path column may carry a query, which has to be set apart because setPath() would
        // escape the question mark. "/api/live?session_id=x" becomes the path "/api/live" and the
        // query "session_id=x"; a path without a question mark gets an empty query.
        u.setPath(path.section(QLatin1Char('?'), 0, 0));
        u.setQuery(path.section(QLatin1Char('?'), 1));
        const HttpResult r = open->request(method, u, body, {{"Content-Type", "application/json"}});
        QCOMPARE(r.status, status);
        const QJsonObject answer = r.json().toObject();
        QCOMPARE(answer.value(QStringLiteral("ok")), ok);
        // An empty error column marks a row that expects success, where only the status and "ok"
        // are compared.
        if (!error.isEmpty())
            QCOMPARE(answer.value(QStringLiteral("error")).toString(), error);
    }

    void tokenRule_data()
    {
        QTest::addColumn<QString>("queryToken");
        QTest::addColumn<QByteArray>("authorization");
        QTest::addColumn<int>("status");
        QTest::newRow("none") << QString() << QByteArray() << 401;
        // This value and the bearer in the next row are beginnings of the real token, so a
        // comparison that accepted a prefix would fail here.
        QTest::newRow("wrong query") << "s3cret" << QByteArray() << 401;
        QTest::newRow("wrong bearer") << QString() << QByteArray("Bearer s3cret+/") << 401;
        QTest::newRow("query") << "s3cret+/&" << QByteArray() << 200;
        QTest::newRow("bearer") << QString() << QByteArray("Bearer s3cret+/&") << 200;
        // Either place is enough by itself: a wrong query token does not spoil a right
        // Authorization header.
        QTest::newRow("wrong query, right bearer") << "x" << QByteArray("Bearer s3cret+/&") << 200;
    }
    void tokenRule()
    {
        QFETCH(QString, queryToken);
        QFETCH(QByteArray, authorization);
        QFETCH(int, status);
        QueryList q;
        if (!queryToken.isEmpty())
            q.append({QStringLiteral("token"), queryToken});
        QList<QPair<QByteArray, QByteArray>> headers;
        if (!authorization.isEmpty())
            headers.append({"Authorization", authorization});
        // The control API is held to the same rule as the dashboard API, so each row is tried on
        // one path of both.
        for (const QString &path : {QStringLiteral("/api/broker"), QStringLiteral("/__control/health")}) {
            // The false keeps the helper from adding the backend's own token; the request carries
            // just what the row gives. Otherwise the rows that expect 401 would be let in.
            const HttpResult r = locked->request("GET", locked->url(path, q, false), {}, headers);
            QCOMPARE(r.status, status);
        }
    }

    void dashboardSocketPushesStateAndAnswersPing()
    {
        Socket s(open->wsUrl());
        QTRY_VERIFY(s.connected);
        // The first state comes without being asked for. Waiting for it here gives the count from
        // which the later totals of 2, 3 and 4 go up.
        QTRY_COMPARE(s.stateCount(), 1);
        const QJsonObject state = s.lastState();
        QCOMPARE(state.value(QStringLiteral("sessionId")).toString(), QStringLiteral("demo-web"));
        for (const char *key : {"session", "sessions", "slots", "peers", "messages", "guardrails", "fileLocks",
                                "fileOwnership", "plan", "knowledge", "reviews", "approvals", "limits",
                                "managedSlots", "awaitingHuman", "brokerAlive", "confine"}) {
            // Only the presence of the key is required, so a null or an empty list passes as well.
            QVERIFY2(state.contains(QLatin1String(key)), key);
        }
        // The live data is not part of the push; it is read from /api/live, as the next test does.
        QVERIFY(!state.contains(QStringLiteral("live")));

        // This is an ordinary text message and not a WebSocket ping frame, so the reply lands in
        // texts, where it does not count as a state.
        s.ws.sendTextMessage(QStringLiteral("ping"));
        QTRY_VERIFY(s.texts.contains(QStringLiteral("pong")));

        // A message sent through the API arrives in the next push, Chinese text intact.
        const HttpResult sent = open->post(QStringLiteral("/api/messages/send"),
                                           QJsonObject{{QStringLiteral("session_id"), QStringLiteral("demo-web")},
                                                       {QStringLiteral("slot_id"), 3},
                                                       {QStringLiteral("text"), QStringLiteral("  你好，测试  ")},
                                                       {QStringLiteral("interrupt"), true}});
        QCOMPARE(sent.status, 200);
        QTRY_COMPARE(s.stateCount(), 2);
        const QJsonArray messages = s.lastState().value(QStringLiteral("messages")).toArray();
        const QJsonObject last = messages.last().toObject();
        // The spaces around the text were removed before it was stored, and the id below ties the
        // pushed message to the one the API reported as sent.
        QCOMPARE(last.value(QStringLiteral("text")).toString(), QStringLiteral("你好，测试"));
        QCOMPARE(last.value(QStringLiteral("to_slot_id")).toInt(), 3);
        QCOMPARE(last.value(QStringLiteral("id")), sent.result().toObject().value(QStringLiteral("id")));

        // Selecting another session pushes that session's state.
        QCOMPARE(open->post(QStringLiteral("/api/session"),
                            QJsonObject{{QStringLiteral("session_id"), QStringLiteral("demo-paper")}})
                     .status,
                 200);
        QTRY_COMPARE(s.stateCount(), 3);
        QCOMPARE(s.lastState().value(QStringLiteral("sessionId")).toString(), QStringLiteral("demo-paper"));

        // Control: a raw text frame, a push on demand and closing every socket.
        QVERIFY(open->sendWsText(QStringLiteral("{not json")));
        QTRY_VERIFY(s.texts.contains(QStringLiteral("{not json")));
        QVERIFY(open->pushState());
        // The count goes from 3 to 4 through pushState() alone, because the raw frame before it is
        // no valid JSON and was not counted.
        QTRY_COMPARE(s.stateCount(), 4);
        QVERIFY(open->closeSockets());
        QTRY_VERIFY(s.disconnected);
    }

    // Loads a model with wrong types on purpose, such as a string for slots and a mixed list for
    // managedSlots. Tests of a client's tolerance need such values to reach it unrepaired.
    void loadedModelIsPushedAsIs()
    {
        Socket s(open->wsUrl());
        QTRY_COMPARE(s.stateCount(), 1);
        const QJsonObject model = obj(R"({"selected":"a","sessions":[
            {"session":{"id":"a","name":"A"},"slots":"not a list","managedSlots":[1,"2",3.7,"x",null],
             "confine":false,"live":{"7":{"busy":true}}}]})");
        QVERIFY(open->loadState(model));
        QTRY_COMPARE(s.stateCount(), 2);
        const QJsonObject state = s.lastState();
        QCOMPARE(state.value(QStringLiteral("slots")).toString(), QStringLiteral("not a list"));
        // Compared as a QJsonValue so that a missing key, which toBool() would also turn into
        // false, does not pass.
        QCOMPARE(state.value(QStringLiteral("confine")), QJsonValue(false));
        QCOMPARE(state.value(QStringLiteral("messages")).toArray().size(), 0);
        const HttpResult live = open->get(QStringLiteral("/api/live"), {{QStringLiteral("session_id"), QStringLiteral("a")}});
        QCOMPARE(live.result().toObject().value(QStringLiteral("7")).toObject().value(QStringLiteral("busy")),
                 QJsonValue(true));
    }

    void socketsFollowTheTokenRule_data()
    {
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("without token") << false << false;
        QTest::newRow("with token") << true << true;
    }
    void socketsFollowTheTokenRule()
    {
        QFETCH(bool, withToken);
        QFETCH(bool, accepted);
        for (const QString &path : {QStringLiteral("/ws"), QStringLiteral("/ws/term")}) {
            Socket s(locked->wsUrl(path, {{QStringLiteral("session_id"), QStringLiteral("demo-web")}}, withToken));
            // Waits for either outcome, so one loop body serves both rows. A refusal shows through
            // failed long before disconnected would be set.
            QTRY_VERIFY(s.connected || s.failed);
            QCOMPARE(s.connected, accepted);
            // QWebSocket puts the HTTP status of a refused handshake into its error text, which is
            // how the test tells a token refusal from a failed connection.
            if (!accepted)
                QVERIFY2(s.ws.errorString().contains(QLatin1String("401")), qPrintable(s.ws.errorString()));
        }
    }

    void refusedUpgrades()
    {
        // The next two upgrades on /ws are answered with 503. The loop uses up both, so the third
        // socket, opened with the same URL, gets through and receives its state.
        QVERIFY(open->refuseUpgrades(2, 503, QStringLiteral("/ws")));
        for (int i = 0; i < 2; ++i) {
            Socket s(open->wsUrl());
            QTRY_VERIFY(s.failed);
            QVERIFY(!s.connected);
            QVERIFY2(s.ws.errorString().contains(QLatin1String("503")), qPrintable(s.ws.errorString()));
        }
        Socket s(open->wsUrl());
        QTRY_COMPARE(s.stateCount(), 1);
        const QJsonObject counts = open->sockets();
        QCOMPARE(counts.value(QStringLiteral("refused")).toInt(), 2);
        // Refused attempts are logged too: two refused and one accepted make 3 entries.
        QCOMPARE(open->requestLog(QStringLiteral("/ws")).size(), 3);
    }

    void terminalEchoesAndRecords()
    {
        Socket s(open->wsUrl(QStringLiteral("/ws/term"), {{QStringLiteral("session_id"), QStringLiteral("demo-web")},
                                                          {QStringLiteral("slot_id"), QStringLiteral("2")},
                                                          {QStringLiteral("cols"), QStringLiteral("80")},
                                                          {QStringLiteral("rows"), QStringLiteral("24")}}));
        QTRY_VERIFY(s.connected);
        QTRY_VERIFY(!s.binaries.isEmpty()); // the prompt
        // Drops the prompt so that the output compared below begins with the echo.
        s.binaries.clear();

        s.ws.sendTextMessage(QStringLiteral(R"({"t":"r","c":120,"r":40})"));
        // Inside the raw string the \r is a JSON escape, which becomes a carriage return only when
        // the server parses the frame. The echo then shows it as \r\n, while the recorded input
        // further down keeps the bare \r.
        s.ws.sendTextMessage(QStringLiteral(R"({"t":"i","d":"ls ü😀\r"})"));
        QTRY_COMPARE(s.output(), QStringLiteral("ls ü😀\r\n").toUtf8());

        const QJsonArray terms = open->terminals();
        QCOMPARE(terms.size(), 1);
        const QJsonObject term = terms.first().toObject();
        // The first recorded resize is 120 by 40, so the 80 by 24 given in the URL is not recorded
        // as one.
        QCOMPARE(term.value(QStringLiteral("resizes")).toArray().first().toObject(), obj(R"({"c":120,"r":40})"));
        QCOMPARE(term.value(QStringLiteral("inputs")).toArray().first().toString(), QStringLiteral("ls ü😀\r"));
        // The query is kept as a list of name and value pairs in the order sent. Index 1 is
        // slot_id, after session_id, and its value is still the string "2".
        const QJsonArray query = term.value(QStringLiteral("query")).toArray();
        QCOMPARE(query.at(1).toArray().at(1).toString(), QStringLiteral("2"));

        // A four-byte character split over two binary frames arrives as those two frames.
        s.binaries.clear();
        // The emoji is F0 9F 98 80 in UTF-8. The first frame carries F0 and the second the other
        // three bytes; neither is valid text alone, so a client has to keep the incomplete part
        // until the rest arrives.
        const QByteArray smile = QStringLiteral("😀").toUtf8();
        QVERIFY(open->termSend(smile.left(1)));
        QVERIFY(open->termSend(smile.mid(1)));
        QTRY_COMPARE(s.binaries.size(), 2);
        QCOMPARE(s.binaries.at(0), smile.left(1));
        QCOMPARE(s.output(), smile);

        QVERIFY(open->termSendText(QStringLiteral("plain text")));
        QTRY_VERIFY(s.texts.contains(QStringLiteral("plain text")));

        QVERIFY(open->termExit(130, QStringLiteral("killed")));
        // The exit message is sent before the socket closes, so once disconnected is set it is
        // sure to be the last text.
        QTRY_VERIFY(s.disconnected);
        QCOMPARE(obj(s.texts.last().toUtf8()), obj(R"({"t":"exit","code":130,"error":"killed"})"));
    }

    void faultsShapeAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // The bytes FF and FE never occur in valid UTF-8, so this body fails at decoding, before
        // any JSON parser matters.
        QTest::newRow("invalid UTF-8") << 200 << QByteArray("\xff\xfe{", 3);
        QTest::newRow("html 502") << 502 << QByteArray("<html>bad gateway</html>");
        // Valid JSON, yet not an object, so it has no "ok" to look at.
        QTest::newRow("top-level null") << 200 << QByteArray("null");
        QTest::newRow("empty") << 200 << QByteArray();
    }
    void faultsShapeAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        BackendFault f;
        f.path = QStringLiteral("/api/live");
        f.status = status;
        f.body = body;
        f.times = 1;
        QVERIFY(open->setFault(f));
        const QueryList q{{QStringLiteral("session_id"), QStringLiteral("demo-web")}};
        HttpResult r = open->get(QStringLiteral("/api/live"), q);
        QCOMPARE(r.status, status);
        // The body is compared byte for byte: a fault replaces the answer and is not wrapped in
        // the usual envelope.
        QCOMPARE(r.body, body);
        // Used up after one answer: the real one comes back.
        r = open->get(QStringLiteral("/api/live"), q);
        QCOMPARE(r.status, 200);
        QVERIFY(r.result().isObject());
    }

    void logAndEcho()
    {
        QVERIFY(open->clearLog());
        // The name b comes twice with a between, which shows whether order and repeats survive.
        // The value "1+1 &#%" holds characters that would change or cut the query if they were not
        // escaped.
        const QueryList q{{QStringLiteral("b"), QStringLiteral("1+1 &#%")}, {QStringLiteral("a"), QStringLiteral("中文")},
                          {QStringLiteral("b"), QStringLiteral("2")}};
        const HttpResult r = open->request("POST", open->url(QStringLiteral("/api/__echo/x"), q),
                                           R"({"k":["v",1]})", {{"Content-Type", "application/json"}});
        QCOMPARE(r.status, 200);
        const QJsonObject echo = r.result().toObject();
        QCOMPARE(echo.value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
        QCOMPARE(echo.value(QStringLiteral("path")).toString(), QStringLiteral("/api/__echo/x"));
        // queryMap gathers repeated names into a list in the order sent, so b holds both values
        // although a stood between them.
        QCOMPARE(echo.value(QStringLiteral("queryMap")).toObject().value(QStringLiteral("b")).toArray(),
                 (QJsonArray{QStringLiteral("1+1 &#%"), QStringLiteral("2")}));
        QCOMPARE(echo.value(QStringLiteral("body")).toObject(), obj(R"({"k":["v",1]})"));
        QCOMPARE(echo.value(QStringLiteral("headers")).toObject().value(QStringLiteral("content-type")).toString(),
                 QStringLiteral("application/json"));

        const QJsonArray log = open->requestLog();
        // One entry means that the control calls which clear and read the log do not appear in it.
        QCOMPARE(log.size(), 1);
        const QJsonObject entry = log.first().toObject();
        QCOMPARE(entry.value(QStringLiteral("query")).toArray().at(1).toArray().at(1).toString(), QStringLiteral("中文"));
        QCOMPARE(entry.value(QStringLiteral("body")).toObject(), obj(R"({"k":["v",1]})"));
    }

    void delayedEndpointStillAnswers()
    {
        BackendFault f;
        f.path = QStringLiteral("/api/broker");
        // Only a delay is set, with no status or body, so the ordinary answer comes back, just
        // later.
        f.delayMs = 200;
        QVERIFY(open->setFault(f));
        QCOMPARE(open->get(QStringLiteral("/api/broker")).status, 200);
        // No number of times was set, unlike in faultsShapeAnswers(), so the fault is taken away
        // explicitly.
        QVERIFY(open->clearFaults());
    }
};

// Runs on a QCoreApplication: sockets and processes need an event loop, but no display.
QTEST_GUILESS_MAIN(TestBackendSmoke)
#include "tst_backend_smoke.moc"
