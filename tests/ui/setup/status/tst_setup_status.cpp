// The setup status model: how tool entries decode, what each state's seal says, and the
// loads and live tests against the test backend (one load at a time, failures keeping the last
// good list, busy flags cleared only by the request that set them).
#include "tests/ui/setup/status/setup_fixture.h"
#include "tests/ui/shell/centre_harness.h"

#include "core/text/i18n.h"
#include "ui/setup/status/setup_model.h"
#include "ui/setup/status/setup_texts.h"
#include "ui/setup/status/setup_tool.h"

#include <QJsonDocument>
#include <QSignalSpy>

using namespace centre_test;
using namespace setup_test;

// Lets the data tables carry this type in a column, which passes through QVariant. It has to stand
// at global scope and before the first use.
Q_DECLARE_METATYPE(std::optional<bool>)

namespace {
// Text that does not parse, or is not an object, gives an empty object, so a mistyped row turns up
// as an entry without its keys.
QJsonObject obj(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Counts the requests logged for one path since `init` last cleared the log.
int requestsTo(TestBackend &b, const QString &path)
{
    return int(b.requestLog(path).size());
}
} // namespace

// The tests fall into three groups: pure decoding and wording, which need no connection;
// `SetupModel` against the backend, with answers, delays and failures set beforehand; and texts
// and links with replaceable hooks. The connected controller is made once and shared, while each
// model is local to its test. `init` resets the backend and its log before each test and row,
// which the exact request counts rely on.
class TestSetupStatus : public QObject {
    Q_OBJECT
    TestBackend m_backend;
    std::unique_ptr<Harness> m_h;

    // Valid from `initTestCase` until `cleanupTestCase`, which destroys the harness.
    AppController &app() { return *m_h->app; }

private Q_SLOTS:
    void initTestCase()
    {
        I18n::load();
        // The expected words below are English, so the language is fixed before anything is
        // compared.
        setAppLang(QStringLiteral("en"));
        QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
        m_h = std::make_unique<Harness>(m_backend.url().toString());
        app().connect();
        // The models can send nothing until the controller has its api, so all tests wait for it
        // here.
        QTRY_VERIFY_WITH_TIMEOUT(app().api(), waitMs);
    }
    void cleanupTestCase() { m_h.reset(); }
    void init()
    {
        QVERIFY(m_backend.reset());
        // Without an empty log, the request counts would include those of earlier rows.
        QVERIFY(m_backend.clearLog());
    }

    // ---- decoding ----------------------------------------------------------------------

    void decodeEntry_data()
    {
        QTest::addColumn<QJsonObject>("entry");
        // Where this is false, the test stops after checking the error, and the columns that
        // follow are mere fillers.
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("group");
        QTest::addColumn<bool>("installed");
        // Three states: signed in, signed out, and empty for unknown, which readiness treats
        // differently from signed out.
        QTest::addColumn<std::optional<bool>>("loggedIn");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<QStringList>("install");
        const QStringList none;
        // Shows the defaults: an entry with just id, name and command gets the kind "agent" and
        // the group "core".
        QTest::newRow("bare entry is a main agent, not installed")
            << obj(R"({"id":"a","name":"A","command":"a"})") << true << "agent" << "core" << false
            << std::optional<bool>() << false << none;
        // Only a real true counts as installed. Another type is read as false and does not fail
        // the entry, unlike the sign-in flag further down.
        QTest::newRow("installed as a text is not installed")
            << obj(R"({"id":"a","name":"A","command":"a","installed":"yes"})") << true << "agent" << "core" << false
            << std::optional<bool>() << false << none;
        // An installed agent is ready unless it is known to be signed out, so an absent flag is
        // enough.
        QTest::newRow("installed agent of unknown sign-in is ready")
            << obj(R"({"id":"a","name":"A","command":"a","installed":true})") << true << "agent" << "core" << true
            << std::optional<bool>() << true << none;
        QTest::newRow("installed agent signed out is not ready")
            << obj(R"({"id":"a","name":"A","command":"a","installed":true,"loggedIn":false})") << true << "agent"
            << "core" << true << std::optional<bool>(false) << false << none;
        // A prerequisite needs no account: being installed makes it ready even when it reports
        // signed out.
        QTest::newRow("prerequisite signed out is still ready")
            << obj(R"({"id":"n","name":"N","command":"n","installed":true,"loggedIn":false,"kind":"tool","group":"prerequisite"})")
            << true << "tool" << "prerequisite" << true << std::optional<bool>(false) << true << none;
        // The numbers 3 and 2.5 become the texts "3" and "2.5", so the list keeps its length and
        // order.
        QTest::newRow("a number among the install commands keeps its text")
            << obj(R"({"id":"a","name":"A","command":"a","install":["npm i -g a",3,2.5]})") << true << "agent" << "core"
            << false << std::optional<bool>() << false << QStringList{"npm i -g a", "3", "2.5"};
        // Null counts as absent for optional texts, whereas a value of another type, such as the
        // version 2 below, fails the entry.
        QTest::newRow("null path and version stay absent")
            << obj(R"({"id":"a","name":"A","command":"a","path":null,"version":null,"check":"a --version"})") << true
            << "agent" << "core" << false << std::optional<bool>() << false << none;
        QTest::newRow("missing id fails") << obj(R"({"name":"A","command":"a"})") << false << "" << "" << false
                                          << std::optional<bool>() << false << none;
        QTest::newRow("command not a text fails") << obj(R"({"id":"a","name":"A","command":7})") << false << "" << ""
                                                  << false << std::optional<bool>() << false << none;
        QTest::newRow("sign-in flag of another type fails")
            << obj(R"({"id":"a","name":"A","command":"a","loggedIn":"yes"})") << false << "" << "" << false
            << std::optional<bool>() << false << none;
        QTest::newRow("install not a list fails")
            << obj(R"({"id":"a","name":"A","command":"a","install":"npm i -g a"})") << false << "" << "" << false
            << std::optional<bool>() << false << none;
        QTest::newRow("optional text of another type fails")
            << obj(R"({"id":"a","name":"A","command":"a","version":2})") << false << "" << "" << false
            << std::optional<bool>() << false << none;
        QTest::newRow("check of another type fails")
            << obj(R"({"id":"a","name":"A","command":"a","check":true})") << false << "" << "" << false
            << std::optional<bool>() << false << none;
    }
    void decodeEntry()
    {
        QFETCH(QJsonObject, entry);
        QFETCH(bool, decodes);
        // A good entry beside it must not save a bad one: the whole list fails.
        const QJsonObject answer{{QStringLiteral("tools"), QJsonArray{toolEntry(QStringLiteral("ok")), entry}}};
        QString error;
        // One bad entry yields no list at all, so a caller never gets a shortened one.
        const auto tools = SetupDecode::tools(answer, &error);
        QCOMPARE(bool(tools), decodes);
        if (!decodes) {
            // The error counts entries from 1: the good one is Tool 1 and the row's own is Tool 2.
            QVERIFY(error.contains(QStringLiteral("Tool 2")));
            return;
        }
        const SetupTool &t = tools->at(1);
        // QTEST compares with the column of that name in the current row, so each name must match
        // the table.
        QTEST(t.kind, "kind");
        QTEST(t.group, "group");
        QTEST(t.installed, "installed");
        QTEST(t.loggedIn, "loggedIn");
        QTEST(t.ready(), "ready");
        QTEST(t.install, "install");
        // Holds for all rows that decode, as none gives a path other than null.
        QVERIFY(!t.path);
    }

    void decodeAnswerShapes_data()
    {
        QTest::addColumn<QJsonValue>("answer");
        // Each row breaks a different level: the answer itself, its list, and an element of the
        // list.
        QTest::newRow("not an object") << QJsonValue(QJsonArray{});
        QTest::newRow("tools not a list") << QJsonValue(obj(R"({"tools":{"id":"a"}})"));
        QTest::newRow("an element not an object") << QJsonValue(obj(R"({"tools":["claude"]})"));
    }
    void decodeAnswerShapes()
    {
        QFETCH(QJsonValue, answer);
        QString error;
        QVERIFY(!SetupDecode::tools(answer, &error));
        // A failure has to explain itself, but the wording is left open here.
        QVERIFY(!error.isEmpty());
    }

    void seal_data()
    {
        QTest::addColumn<QJsonObject>("entry");
        QTest::addColumn<int>("test");   // -1 none, 0 failed, 1 passed
        QTest::addColumn<QString>("word");
        // The rows fix the order of precedence. Not installed comes first, then a prerequisite is
        // "Ready", then signed out. After that a test result decides, then a reported sign-in, and
        // "Installed" is what remains. So an agent that is signed out stays "Not signed in" even
        // after a passed test.
        QTest::newRow("not installed") << obj(R"({"installed":false,"loggedIn":true})") << 1 << "Not installed";
        QTest::newRow("prerequisite ready whatever its sign-in")
            << obj(R"({"installed":true,"kind":"tool","loggedIn":false})") << 0 << "Ready";
        QTest::newRow("signed out outranks a passed test") << obj(R"({"installed":true,"loggedIn":false})") << 1
                                                           << "Not signed in";
        QTest::newRow("unknown sign-in, untested") << obj(R"({"installed":true})") << -1 << "Installed";
        QTest::newRow("passed test") << obj(R"({"installed":true})") << 1 << "Connected";
        QTest::newRow("failed test outranks a reported sign-in") << obj(R"({"installed":true,"loggedIn":true})") << 0
                                                                 << "Test failed";
        QTest::newRow("signed in, untested") << obj(R"({"installed":true,"loggedIn":true})") << -1 << "Signed in";
    }
    void seal()
    {
        QFETCH(QJsonObject, entry);
        QFETCH(int, test);
        // The rows give just the keys that matter; `toolEntry` adds the id, name and command
        // without which decoding fails.
        QJsonObject full = toolEntry(QStringLiteral("t"), entry);
        QString error;
        const auto tools = SetupDecode::tools(QJsonObject{{QStringLiteral("tools"), QJsonArray{full}}}, &error);
        QVERIFY2(tools, qPrintable(error));
        // Stays empty for -1, since an agent without a test is sealed differently from one whose
        // test failed.
        std::optional<SetupTest> t;
        if (test >= 0)
            t = SetupTest{test == 1, 1.0, QString()};
        QTEST(sealLook(tools->first(), t).word, "word");
    }

    void headline_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        // The seconds are shown with one decimal: 3.0 stays "3.0" instead of "3", and 12.34
        // becomes "12.3".
        QTest::newRow("whole seconds get a decimal") << 3.0 << "Connected — answered in 3.0 s";
        QTest::newRow("one decimal place") << 12.34 << "Connected — answered in 12.3 s";
        QTest::newRow("zero") << 0.0 << "Connected — answered in 0.0 s";
    }
    void headline()
    {
        QFETCH(double, seconds);
        QTEST(testHeadline(SetupTest{true, seconds, QString()}), "text");
        // A failed test does not mention its seconds, so the text is the same for all rows.
        QCOMPARE(testHeadline(SetupTest{false, seconds, QString()}), QStringLiteral("No answer — see the message below"));
    }

    void subline()
    {
        // Fields are added one by one to the same tool. The role is a stand-by: it stays set, but
        // disappears as soon as there is a version, and the account is then joined to that with a
        // dot.
        SetupTool t;
        t.role = QStringLiteral("Coding agent");
        QCOMPARE(toolSubline(t), QStringLiteral("Coding agent"));
        t.version = QStringLiteral("1.2");
        QCOMPARE(toolSubline(t), QStringLiteral("1.2"));
        t.account = QStringLiteral("ada@example.com");
        QCOMPARE(toolSubline(t), QStringLiteral("1.2 · ada@example.com"));
    }

    // ---- the model against the backend ---------------------------------------------------

    void nothingBeforeAConnection()
    {
        QTemporaryDir dir;
        SettingsPreferencesStore prefs(dir.filePath(QStringLiteral("p.json")));
        // A controller of its own that is never connected. The order of the declarations matters:
        // the model is destroyed first, then the controller, then the preferences it points to.
        AppController offline(&prefs, {});
        SetupModel model(&offline);
        QSignalSpy spy(&model, &SetupModel::changed);
        model.refresh();
        model.test(QStringLiteral("claude"));
        // Neither call may signal or set a busy flag, as no answer would ever come to clear it.
        QCOMPARE(spy.count(), 0);
        QVERIFY(!model.loading());
        QVERIFY(!model.testing(QStringLiteral("claude")));
        QVERIFY(!model.tools() && !model.error());
        QVERIFY(harness::requestsSettled(offline));
        // Asks the backend as well, since a request sent by mistake might not show in the model.
        QCOMPARE(requestsTo(m_backend, QStringLiteral("/api/setup/status")), 0);
    }

    void loadsTheListInOrder()
    {
        SetupModel model(&app());
        QSignalSpy spy(&model, &SetupModel::changed);
        model.refresh();
        // Loading is set within the call, before any event is processed, so a view can show it at
        // once.
        QVERIFY(model.loading());
        QCOMPARE(spy.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!model.loading(), waitMs);
        // One signal for the start and one for the end, so the list and the cleared busy flag are
        // announced together.
        QCOMPARE(spy.count(), 2);
        QVERIFY(model.tools());
        QStringList ids;
        for (const SetupTool &t : *model.tools())
            ids.append(t.id);
        QCOMPARE(ids, (QStringList{"claude", "codex", "gemini", "qwen", "node", "git"}));
        QCOMPARE(model.tool(QStringLiteral("claude"))->account.value_or(QString()), QStringLiteral("ada@example.com"));
        // An unknown id gives null, so callers have to check before they read a field.
        QVERIFY(!model.tool(QStringLiteral("nope")));
    }

    void refreshWhileLoadingIsIgnored()
    {
        BackendFault slow;
        slow.path = QStringLiteral("/api/setup/status");
        // The delay keeps the first load running while the later calls come in, and the fault is
        // used up after one request.
        slow.delayMs = 600;
        slow.times = 1;
        QVERIFY(m_backend.setFault(slow));
        SetupModel model(&app());
        QVERIFY(setTools(m_backend, QJsonArray{toolEntry(QStringLiteral("late"))}));
        model.refresh();
        // Attached after the first `refresh`, so the signal for the start of the load is not
        // counted.
        QSignalSpy spy(&model, &SetupModel::changed);
        model.refresh();
        model.refresh();
        QTRY_VERIFY_WITH_TIMEOUT(!model.loading(), waitMs);
        // Refreshes during a load are dropped, not queued: three calls make a single request.
        QCOMPARE(requestsTo(m_backend, QStringLiteral("/api/setup/status")), 1);
        QCOMPARE(spy.count(), 1);   // only the end of the one load
        QCOMPARE(model.tools()->size(), 1);
    }

    void failedLoadKeepsTheGoodList()
    {
        SetupModel model(&app());
        model.refresh();
        QTRY_VERIFY_WITH_TIMEOUT(model.tools() && !model.loading(), waitMs);
        // A copy of the list, so that it can be compared after the model has gone through the
        // failures.
        const auto good = model.tools();
        BackendFault down;
        down.path = QStringLiteral("/api/setup/status");
        down.status = 500;
        down.body = R"({"ok":false,"error":"status probe crashed"})";
        down.times = 1;
        QVERIFY(m_backend.setFault(down));
        model.refresh();
        QTRY_VERIFY_WITH_TIMEOUT(!model.loading(), waitMs);
        // The text comes from the "error" key of the failed answer and is passed on unchanged.
        QCOMPARE(model.error().value_or(QString()), QStringLiteral("status probe crashed"));
        QCOMPARE(model.tools(), good);
        // A malformed answer is a failure too and keeps the list.
        QVERIFY(setStatusAnswer(m_backend, obj(R"({"tools":[{"id":"x"}]})")));
        model.refresh();
        QTRY_VERIFY_WITH_TIMEOUT(!model.loading(), waitMs);
        QVERIFY(model.error());
        QCOMPARE(model.tools(), good);
        // Null takes the malformed answer away again. The good load that follows must also clear
        // the error, not just replace the list.
        QVERIFY(setStatusAnswer(m_backend, QJsonValue::Null));
        model.refresh();
        QTRY_VERIFY_WITH_TIMEOUT(!model.loading(), waitMs);
        QVERIFY(!model.error());
    }

    void testResults_data()
    {
        QTest::addColumn<QJsonValue>("answer");   // undefined: the request fails
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("reply");
        // The rows show that a failure has no channel of its own: whatever goes wrong becomes a
        // result with `ok` false and the message in `reply`.
        QTest::newRow("integer seconds kept as a decimal") << QJsonValue(obj(R"({"ok":true,"seconds":2,"reply":"OK"})"))
                                                           << true << 2.0 << "OK";
        QTest::newRow("missing seconds read 0") << QJsonValue(obj(R"({"ok":true,"reply":"OK"})")) << true << 0.0 << "OK";
        // The text "true" does not count as passed. The seconds are still kept at 1.5, and the
        // missing reply reads as empty.
        QTest::newRow("ok must be exactly true") << QJsonValue(obj(R"({"ok":"true","seconds":1.5})")) << false << 1.5
                                                 << "";
        QTest::newRow("not an object is a failed test")
            << QJsonValue(QStringLiteral("OK")) << false << 0.0 << "The test answer is not an object";
        QTest::newRow("a failed request is a failed test") << QJsonValue(QJsonValue::Undefined) << false << 0.0 << "model quota exhausted";
    }
    void testResults()
    {
        QFETCH(QJsonValue, answer);
        // Undefined cannot be sent as an answer, so it selects the failing request. The 502
        // carries a message, which must arrive as the reply.
        if (answer.isUndefined()) {
            BackendFault f;
            f.path = QStringLiteral("/api/setup/test");
            f.status = 502;
            f.body = R"({"ok":false,"error":"model quota exhausted"})";
            f.times = 1;
            QVERIFY(m_backend.setFault(f));
        } else {
            QVERIFY(setTestAnswer(m_backend, QStringLiteral("codex"), answer));
        }
        SetupModel model(&app());
        model.test(QStringLiteral("codex"));
        // The flag is set within the call and kept per tool, so the wait below cannot pass before
        // the test has begun.
        QVERIFY(model.testing(QStringLiteral("codex")));
        QTRY_VERIFY_WITH_TIMEOUT(!model.testing(QStringLiteral("codex")), waitMs);
        const auto result = model.testOf(QStringLiteral("codex"));
        QVERIFY(result);
        QTEST(result->ok, "ok");
        QTEST(result->seconds, "seconds");
        QTEST(result->reply, "reply");
        const QJsonArray sent = m_backend.requestLog(QStringLiteral("/api/setup/test"));
        QCOMPARE(sent.size(), 1);
        const QJsonObject body = sent.at(0).toObject().value(QStringLiteral("body")).toObject();
        QCOMPARE(body.value(QStringLiteral("id")).toString(), QStringLiteral("codex"));
        // The id is the one thing sent, so a further key in the body fails here.
        QCOMPARE(body.size(), 1);
    }

    // Starting a test clears the last result; a second test of the same tool waits; and a
    // status load ending meanwhile neither clears "testing" nor touches the results.
    void busyFlagsBelongToTheirRequest()
    {
        SetupModel model(&app());
        // The first test supplies a result, so that there is something to clear when the second
        // one starts.
        model.test(QStringLiteral("claude"));
        QTRY_VERIFY_WITH_TIMEOUT(model.testOf(QStringLiteral("claude")), waitMs);
        BackendFault slow;
        slow.path = QStringLiteral("/api/setup/test");
        // Keeps the second test running for 900 ms, so that the status load started after it ends
        // first.
        slow.delayMs = 900;
        slow.times = 1;
        QVERIFY(m_backend.setFault(slow));
        QVERIFY(setTestAnswer(m_backend, QStringLiteral("claude"), obj(R"({"ok":false,"seconds":4,"reply":"401"})")));
        model.test(QStringLiteral("claude"));
        // The old result goes at the start of the new test, so a view does not show it beside the
        // busy sign.
        QVERIFY(!model.testOf(QStringLiteral("claude")));
        model.test(QStringLiteral("claude"));   // ignored: one test per tool
        model.refresh();
        // The load has ended and cleared its own flag; the two checks that follow show that the
        // test's state was not touched.
        QTRY_VERIFY_WITH_TIMEOUT(model.tools() && !model.loading(), waitMs);
        QVERIFY(model.testing(QStringLiteral("claude")));
        QVERIFY(!model.testOf(QStringLiteral("claude")));
        QTRY_VERIFY_WITH_TIMEOUT(!model.testing(QStringLiteral("claude")), waitMs);
        QCOMPARE(model.testOf(QStringLiteral("claude"))->reply, QStringLiteral("401"));
        // Two requests for three calls: the first test and the slow one. The call made in between
        // sent nothing.
        QCOMPARE(requestsTo(m_backend, QStringLiteral("/api/setup/test")), 2);
        // A later reload keeps the result.
        model.refresh();
        QTRY_VERIFY_WITH_TIMEOUT(!model.loading(), waitMs);
        QVERIFY(model.testOf(QStringLiteral("claude")));
    }

    // A model that goes away with its view while a request runs is left alone by the answer.
    void lateAnswerAfterDisposal()
    {
        BackendFault slow;
        slow.path = QStringLiteral("/api/setup/status");
        slow.delayMs = 400;
        slow.times = 1;
        QVERIFY(m_backend.setFault(slow));
        // Made on the heap so that it can be deleted in the middle of its request.
        auto *model = new SetupModel(&app());
        int notified = 0;
        // The counter is a local outside the model, so it can still be read after the model is
        // gone.
        QObject::connect(model, &SetupModel::changed, [&notified] { ++notified; });
        model->refresh();
        QCOMPARE(notified, 1);
        delete model;
        // Waits for the delayed answer to come in. The model was deleted by then, so a callback
        // that still used it would show up here, as a crash or a further count.
        QVERIFY(harness::requestsSettled(app()));
        QCOMPARE(notified, 1);
    }

    // ---- texts and links ------------------------------------------------------------------

    void linuxWording()
    {
        // Forces the wording for one platform whatever machine the test runs on. The setting is
        // shared by the whole process.
        SetupTexts::setMacForTests(false);
        for (const QString &t : {SetupTexts::terminalHint(), SetupTexts::pasteCommandTitle(), SetupTexts::togetherBody()}) {
            QVERIFY2(!t.contains(QStringLiteral("⌘")), qPrintable(t));
            QVERIFY2(!t.contains(QStringLiteral("Return")), qPrintable(t));
            QVERIFY2(!t.contains(QStringLiteral("into Terminal")), qPrintable(t));
        }
        QVERIFY(SetupTexts::terminalHint().contains(QStringLiteral("Ctrl+Alt+T")));
        // The same texts for the other platform, compared in full because the key names are part
        // of them.
        SetupTexts::setMacForTests(true);
        QCOMPARE(SetupTexts::terminalHint(), QStringLiteral("Open Terminal: press ⌘ Space, type “Terminal”, press Return."));
        QCOMPARE(SetupTexts::pasteCommandTitle(), QStringLiteral("Paste this command and press Return"));
        // An empty value returns to the real platform, so that later tests see its own wording.
        SetupTexts::setMacForTests(std::nullopt);
#ifndef Q_OS_MACOS
        QVERIFY(!SetupTexts::onMac());
#endif
    }

    void docsLinks_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://docs.example.com/cli#install" << true;
        // Spaces around the address are removed before it is judged, and plain http is accepted as
        // well as https.
        QTest::newRow("http, trimmed") << "  http://example.com/guide " << true;
        // The scheme is compared without regard to case.
        QTest::newRow("upper-case scheme") << "HTTPS://example.com" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        // The right scheme is not enough: an address without a host is refused too.
        QTest::newRow("no host") << "https://" << false;
        QTest::newRow("plain words") << "see the website" << false;
        QTest::newRow("other scheme") << "ftp://example.com/x" << false;
        QTest::newRow("empty") << "" << false;
    }
    void docsLinks()
    {
        QFETCH(QString, address);
        QFETCH(bool, opens);
        QList<QUrl> opened;
        // Takes the place of the real opener, so no browser starts and each opened address is
        // recorded.
        SetupLinks::setDocsOpener([&opened](const QUrl &u) { opened.append(u); });
        QCOMPARE(SetupLinks::openDocs(address), opens);
        // The return value and the actual opening must agree: a refused address never reaches the
        // opener.
        QCOMPARE(opened.size(), opens ? 1 : 0);
        // The opener holds a reference to the local list, so it has to be removed before the
        // function returns.
        SetupLinks::setDocsOpener({});
    }
};

QTEST_MAIN(TestSetupStatus)
#include "tst_setup_status.moc"
