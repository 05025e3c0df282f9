// The controller against our own test backend over loopback: connecting, the socket's
// reconnects, state pushes with session changes, malformed frames and the polls.
#include "core/app_controller.h"
#include "core/backend/local_backend.h"
#include "core/model/records.h"
#include "core/terminal/term_session.h"

#include "engine/plugins/settings_preferences_store.h"
#include "tests/support/controller_harness.h"
#include "tests/support/test_backend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The waits poll and return as soon as their condition holds, so this generous limit costs time
// only when something fails to happen.
constexpr int waitMs = 20000;

// One controller in remote mode with preferences of its own. The member order matters: members are
// destroyed in reverse, so the controller goes before the store it was given as a raw pointer, and
// the store before the directory that holds its file.
struct Harness {
    QTemporaryDir dir;
    std::unique_ptr<SettingsPreferencesStore> prefs;
    std::unique_ptr<AppController> app;

    // The preferences are written before the controller is created, so it finds them from the
    // start. It does not connect here: each test calls connect() itself and can attach spies or
    // prepare faults first.
    explicit Harness(const QString &serverUrl, const QString &token = QString())
    {
        prefs = std::make_unique<SettingsPreferencesStore>(dir.filePath(QStringLiteral("prefs.json")));
        prefs->setString(QStringLiteral("mode"), QStringLiteral("remote"));
        prefs->setString(QStringLiteral("remoteUrl"), serverUrl);
        prefs->setString(QStringLiteral("token"), token);
        app = std::make_unique<AppController>(prefs.get(), AppController::Services{});
    }
    // shutdown() reports its end through a callback, so the event loop has to run until that has
    // come. The members are still alive during this wait, because they are destroyed only after
    // the destructor body.
    ~Harness()
    {
        bool done = false;
        app->shutdown([&done] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, waitMs);
    }
};
} // namespace

// The tests share one backend and give each controller a fresh preferences file. The QTRY macros
// run the event loop while they wait, and that is when answers and socket frames get handled. A
// plain QVERIFY or QCOMPARE right after a call therefore checks what the call did before it
// returned. A test that has to stop its server starts a backend of its own, so the shared one
// stays up for the others.
class TestControllerConnection : public QObject
{
    Q_OBJECT

    TestBackend m_backend;

private Q_SLOTS:
    // Qt Test runs this once before the first test, and runs none of the tests if it fails. The
    // error string of the backend is printed because the bare condition would not tell why the
    // start failed.
    void initTestCase()
    {
        QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
    }

    // Qt Test calls this before each test function and also before each data row, so faults and
    // loaded models of one row are not carried into the next.
    void init()
    {
        QVERIFY(m_backend.reset());
    }

    void connectsToRunningBackendInRemoteMode()
    {
        Harness h(m_backend.url().toString());
        QSignalSpy spy(h.app.get(), &AppController::changed);
        h.app->connect();
        QTRY_VERIFY_WITH_TIMEOUT(h.app->state(), waitMs);
        QCOMPARE(h.app->sid(), QStringLiteral("demo-web"));
        QTRY_COMPARE_WITH_TIMEOUT(h.app->wsStatus(), WsStatus::Live, waitMs);
        QVERIFY(!h.app->connectFailed());
        // The very first state counts as a change of session, which takes the epoch to 1.
        QCOMPARE(h.app->sessionEpoch(), quint64(1));
        // Only a lower bound is checked, since further states may arrive while the test waits for
        // the socket to be Live.
        QVERIFY(h.app->revisions().state >= 1);
        QVERIFY(h.app->api());
        QCOMPARE(h.app->state()->slots().size(), 4);
    }

    // Harness cannot be used here because it stores the remote mode. Only the port is stored, so
    // the mode stays at the controller's default, and the controller finds the test backend
    // already answering on that port.
    void localModeUsesServerAlreadyAnswering()
    {
        QTemporaryDir dir;
        SettingsPreferencesStore prefs(dir.filePath(QStringLiteral("prefs.json")));
        prefs.setInteger(QStringLiteral("port"), m_backend.port());
        AppController app(&prefs, {});
        app.connect();
        QTRY_VERIFY_WITH_TIMEOUT(app.state(), waitMs);
        QCOMPARE(app.backend()->status(), BackendStatus::External);
        bool done = false;
        // Without Harness nobody else shuts this controller down. It has to be finished before the
        // last check, which shows that the shutdown left the backend answering.
        app.shutdown([&done] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, waitMs);
        // An external server is left running.
        QCOMPARE(m_backend.get(QStringLiteral("/api/broker")).status, 200);
    }

    void reconnectsWhenBackendRestarts()
    {
        // The server is stopped and restarted here, so the test uses its own and not the shared
        // one.
        TestBackend own;
        QVERIFY2(own.start(), qPrintable(own.errorString()));
        Harness h(own.url().toString());
        h.app->connect();
        QTRY_VERIFY_WITH_TIMEOUT(h.app->state(), waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(h.app->wsStatus(), WsStatus::Live, waitMs);
        // Kept to show later that a reconnect of the socket is no change of session, unlike a
        // second call of connect() in firstStateAfterConnectIsASessionChange.
        const quint64 epoch = h.app->sessionEpoch();

        own.stop();
        QTRY_COMPARE_WITH_TIMEOUT(h.app->wsStatus(), WsStatus::Reconnecting, waitMs);
        QVERIFY2(own.restart(), qPrintable(own.errorString()));
        // Read before the wait for Live, so a state that arrives together with the new socket
        // already counts as newer.
        const quint64 stateRev = h.app->revisions().state;
        // Nothing in the test triggers the reconnect. It is left to the controller's own attempts,
        // hence a limit of more than twice waitMs.
        QTRY_COMPARE_WITH_TIMEOUT(h.app->wsStatus(), WsStatus::Live, 45000);
        QTRY_VERIFY_WITH_TIMEOUT(h.app->revisions().state > stateRev, waitMs);
        QCOMPARE(h.app->sid(), QStringLiteral("demo-web"));
        // The same session resumes: nothing of it was thrown away.
        QCOMPARE(h.app->sessionEpoch(), epoch);
        QVERIFY(!h.app->connectFailed());
        // The count of attempts starts again from zero once the socket is back.
        QCOMPARE(h.app->wsAttempts(), 0);
    }

    void fourRefusedUpgradesFailTheConnection()
    {
        // The backend's counter is compared by difference, so refusals from earlier tests do not
        // matter.
        const int refusedBefore = m_backend.sockets().value(QStringLiteral("refused")).toInt();
        QVERIFY(m_backend.refuseUpgrades(4, 403, QStringLiteral("/ws")));
        Harness h(m_backend.url().toString());
        h.app->connect();
        // The failure shows after the fourth refusal: the counter checked below has risen by
        // exactly 4 at this point. The status is still Reconnecting, so a failed connection has
        // not given up.
        QTRY_VERIFY_WITH_TIMEOUT(h.app->connectFailed(), waitMs);
        QVERIFY(!h.app->state());
        QCOMPARE(h.app->wsStatus(), WsStatus::Reconnecting);
        QCOMPARE(m_backend.sockets().value(QStringLiteral("refused")).toInt(), refusedBefore + 4);
        // Reconnecting goes on; the fifth opening succeeds and clears the failure.
        QTRY_VERIFY_WITH_TIMEOUT(h.app->state(), 30000);
        QVERIFY(!h.app->connectFailed());
        QCOMPARE(h.app->wsStatus(), WsStatus::Live);
        // Exactly one reconnect per failure: four refused upgrades and one accepted.
        const QJsonArray upgrades = m_backend.requestLog(QStringLiteral("/ws"));
        QCOMPARE(upgrades.size(), 5);
    }

    // Three refusals are one short of the four that set connectFailed() in the test above. The
    // fourth opening succeeds and brings the state.
    void threeRefusedUpgradesDoNotFail()
    {
        QVERIFY(m_backend.refuseUpgrades(3, 403, QStringLiteral("/ws")));
        Harness h(m_backend.url().toString());
        QSignalSpy spy(h.app.get(), &AppController::changed);
        h.app->connect();
        QTRY_VERIFY_WITH_TIMEOUT(h.app->state(), waitMs);
        QVERIFY(!h.app->connectFailed());
        // Each notification has to name at least one changed section. An empty set would make
        // listeners refresh for nothing.
        for (const auto &args : spy)
            QVERIFY(args.at(0).value<Changes>() != Changes(Change::None));
        // Three refused upgrades and the accepted one make four requests, so no attempt was
        // doubled.
        QCOMPARE(m_backend.requestLog(QStringLiteral("/ws")).size(), 4);
    }

    // Fills the data that belongs to a session, then sends the same session again and after that
    // another one. The first must keep the data and the epoch, the second must clear the data and
    // raise the epoch by one.
    void anotherSessionResetsPerSessionData()
    {
        Harness h(m_backend.url().toString());
        h.app->connect();
        QTRY_VERIFY_WITH_TIMEOUT(h.app->state(), waitMs);
        const quint64 epoch = h.app->sessionEpoch();
        h.app->openTerminal();
        // The terminal is in the list and its tab is showing as soon as openTerminal() returns,
        // without waiting for the backend.
        QCOMPARE(h.app->terminals().size(), 1);
        QCOMPARE(h.app->tab(), QStringLiteral("terminal"));
        h.app->messageSlot(2);
        h.app->showChanges(2);
        h.app->openPreview(QStringLiteral("src/a.ts"), 3);
        // Set after the calls above, since opening things can switch the tab, as openTerminal()
        // did. This is the tab that must still be showing after the session change.
        h.app->setTab(QStringLiteral("activity"));
        QTRY_VERIFY_WITH_TIMEOUT(!h.app->activityLog().entries().isEmpty(), waitMs);

        // The same session again keeps everything.
        const quint64 stateRev = h.app->revisions().state;
        // A push of the unchanged model still raises the state revision, which is how the test
        // knows that it was applied.
        QVERIFY(m_backend.pushState());
        QTRY_VERIFY_WITH_TIMEOUT(h.app->revisions().state > stateRev, waitMs);
        QCOMPARE(h.app->sessionEpoch(), epoch);
        QCOMPARE(h.app->terminals().size(), 1);
        QCOMPARE(h.app->chatTarget(), QStringLiteral("2"));
        QVERIFY(!h.app->activityLog().entries().isEmpty());

        // Another session clears it.
        h.app->selectSession(QStringLiteral("demo-paper"));
        // selectSession() does not change the sid by itself in a way the test relies on; the wait
        // ends when the new session is in place, and the checks below then run without another
        // turn of the event loop.
        QTRY_COMPARE_WITH_TIMEOUT(h.app->sid(), QStringLiteral("demo-paper"), waitMs);
        QCOMPARE(h.app->sessionEpoch(), epoch + 1);
        QVERIFY(h.app->terminals().isEmpty());
        QCOMPARE(h.app->activeTerminal(), 0);
        QCOMPARE(h.app->chatTarget(), QStringLiteral("all"));
        QCOMPARE(h.app->gitSlotId(), std::nullopt);
        QVERIFY(!h.app->previewPath());
        QCOMPARE(h.app->previewLine(), 3);  // kept, as the tab and the filters are
        // The activity tab is showing, and off the chat tab no live poll is sent, so nothing
        // refills the map before this check.
        QVERIFY(h.app->live().isEmpty());
        QCOMPARE(h.app->tab(), QStringLiteral("activity"));
    }

    // A second connect() drops the state at once. The state that follows counts as a new session
    // although its id is the same, so the epoch rises by one and data tied to the old connection
    // cannot linger.
    void firstStateAfterConnectIsASessionChange()
    {
        Harness h(m_backend.url().toString());
        h.app->connect();
        QTRY_VERIFY_WITH_TIMEOUT(h.app->state(), waitMs);
        const quint64 epoch = h.app->sessionEpoch();
        h.app->connect();
        // Checked without waiting: the old state must be gone by the time connect() returns.
        QVERIFY(!h.app->state());
        QTRY_VERIFY_WITH_TIMEOUT(h.app->state(), waitMs);
        QCOMPARE(h.app->sid(), QStringLiteral("demo-web"));
        QCOMPARE(h.app->sessionEpoch(), epoch + 1);
    }

    // Each row is a text frame that must leave the controller as it was. Some are no JSON, some
    // are JSON of another shape, and some have the right type but no object as data.
    void framesThatAreNoStateAreDropped_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::newRow("not json") << "hello";
        QTest::newRow("pong") << "pong";
        QTest::newRow("json list") << "[1,2,3]";
        QTest::newRow("other type") << "{\"type\":\"log\",\"data\":{}}";
        QTest::newRow("state without data") << "{\"type\":\"state\"}";
        QTest::newRow("data is a number") << "{\"type\":\"state\",\"data\":5}";
        // Here data is a string whose content happens to be JSON. It must not be parsed a second
        // time and taken for a state.
        QTest::newRow("data is json text") << "{\"type\":\"state\",\"data\":\"{\\\"sessionId\\\":\\\"x\\\"}\"}";
        // The text ends after a comma, so it does not parse. It names another session, so a
        // partial reading would show up as a changed sid.
        QTest::newRow("truncated state") << "{\"type\":\"state\",\"data\":{\"sessionId\":\"demo-paper\",";
        QTest::newRow("type is not text") << "{\"type\":1,\"data\":{}}";
    }
    // Sends the bad frame followed by a real push over the same socket, and then checks that
    // exactly one state was applied. With a starting revision of 1 the result must be 2; a frame
    // taken for a state would make it 3.
    void framesThatAreNoStateAreDropped()
    {
        QFETCH(QString, frame);
        Harness h(m_backend.url().toString());
        h.app->connect();
        QTRY_VERIFY_WITH_TIMEOUT(h.app->state(), waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(h.app->wsStatus(), WsStatus::Live, waitMs);
        const auto before = h.app->state();
        const Revisions rev = h.app->revisions();
        // Notifications that came with an applied push (an identical push names no section).
        int stateNotifications = 0;
        // Starts at the current revision, so the lambda counts a notification only when the state
        // revision has moved since the last one it saw. Notifications from polls leave it
        // unchanged and are not counted.
        quint64 seenState = rev.state;
        QObject::connect(h.app.get(), &AppController::changed, h.app.get(), [&] {
            if (h.app->revisions().state != seenState) {
                seenState = h.app->revisions().state;
                ++stateNotifications;
            }
        });
        QVERIFY(m_backend.sendWsText(frame));
        // A real state behind it: once it has arrived, the frame before it was handled.
        QVERIFY(m_backend.pushState());
        QTRY_VERIFY_WITH_TIMEOUT(h.app->revisions().state > rev.state, waitMs);
        QCOMPARE(h.app->revisions().state, rev.state + 1);
        QCOMPARE(h.app->sessionEpoch(), 1u);
        QCOMPARE(h.app->sid(), QStringLiteral("demo-web"));
        // The push replaced the state object even though its content is the same, which shows that
        // the comparison above was made after a real update.
        QVERIFY(h.app->state() != before);
        QCOMPARE(stateNotifications, 1);
        QCOMPARE(h.app->wsStatus(), WsStatus::Live);
    }

    // A known tab name is taken as it is. Any other text falls back to chat, and the match is
    // exact: "agents" opens that tab, "Agents" does not.
    void launchEnvironment_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("expected");
        QTest::newRow("agents") << "agents" << "agents";
        QTest::newRow("stats") << "stats" << "stats";
        QTest::newRow("unknown") << "foo" << "chat";
        QTest::newRow("letter case counts") << "Agents" << "chat";
    }
    void launchEnvironment()
    {
        QFETCH(QString, tab);
        QFETCH(QString, expected);
        // Both variables are set before the controller is created, so they are in place whenever
        // it reads them.
        qputenv("VELQUORA_TAB", tab.toUtf8());
        qputenv("VELQUORA_PREVIEW", "src/checkout/cart.ts");
        Harness h(m_backend.url().toString());
        // Without a delay the preview opens as soon as the event loop runs, and the test does not
        // have to sit through the usual pause.
        h.app->setLaunchPreviewDelayMs(0);
        h.app->connect();
        QTRY_VERIFY_WITH_TIMEOUT(h.app->state(), waitMs);
        QCOMPARE(h.app->tab(), expected);
        QTRY_COMPARE_WITH_TIMEOUT(h.app->previewPath(), QStringLiteral("src/checkout/cart.ts"), waitMs);
        // Applied once per run: another connect and another session change leave the tab alone.
        h.app->setTab(QStringLiteral("plan"));
        h.app->connect();
        QTRY_VERIFY_WITH_TIMEOUT(h.app->state(), waitMs);
        QCOMPARE(h.app->tab(), QStringLiteral("plan"));
        // The environment belongs to the whole process, so controllers of later rows and tests
        // would otherwise pick up these values.
        qunsetenv("VELQUORA_TAB");
        qunsetenv("VELQUORA_PREVIEW");
    }

    // Lets the loads made on connecting finish, then watches several turns of the polls and
    // timers. Answers that bring nothing new must neither send a notification nor raise a
    // revision.
    void quietSessionSendsNoNotifications()
    {
        // One session with an idle agent, no locks: nothing the views show changes.
        const QJsonObject slot{{QStringLiteral("id"), 1}, {QStringLiteral("display_name"), QStringLiteral("Ada")}};
        const QJsonObject model{
            {QStringLiteral("selected"), QStringLiteral("quiet")},
            {QStringLiteral("sessions"),
             QJsonArray{QJsonObject{
                 {QStringLiteral("session"), QJsonObject{{QStringLiteral("id"), QStringLiteral("quiet")}}},
                 {QStringLiteral("slots"), QJsonArray{slot}},
                 {QStringLiteral("live"), QJsonObject{{QStringLiteral("1"), QJsonObject{{QStringLiteral("busy"), false}}}}},
             }}},
        };
        QVERIFY(m_backend.loadState(model));
        Harness h(m_backend.url().toString());
        h.app->connect();
        QTRY_VERIFY_WITH_TIMEOUT(h.app->state(), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!h.app->live().isEmpty(), waitMs);
        // Each of these loads may notify when it lands, so all must be over before the spy is
        // attached. The first git load may end in a status or in an error; either will do.
        QTRY_VERIFY_WITH_TIMEOUT(!h.app->planUsageLoading() && !h.app->gitLoading() && (h.app->gitError() || h.app->gitStatus()),
                                 waitMs);
        QVERIFY(!h.app->anyLiveBusy());
        QSignalSpy spy(h.app.get(), &AppController::changed);
        const Revisions before = h.app->revisions();
        // The log is emptied so that the live requests counted below are those sent after the spy
        // was attached.
        QVERIFY(m_backend.clearLog());
        // Two idle live polls answered, and the git timer and the tick have had their turns.
        QTimer *gitTimer = harness::pollTimer(*h.app, 5000);
        QTimer *tickTimer = harness::pollTimer(*h.app, 1000);
        QVERIFY(gitTimer && tickTimer);
        QSignalSpy gitTurns(gitTimer, &QTimer::timeout);
        QSignalSpy ticks(tickTimer, &QTimer::timeout);
        // The spies on the timers prove that the turns really took place. Without them a silent
        // controller could pass merely because nothing had been due yet.
        QTRY_VERIFY_WITH_TIMEOUT(m_backend.requestLog(QStringLiteral("/api/live")).size() >= 2 && gitTurns.count() >= 1
                                     && ticks.count() >= 2,
                                 waitMs);
        // The log counts requests as they reach the backend, so the last answer may still be on
        // its way. It has to be handled before the notifications are counted.
        QVERIFY(harness::requestsSettled(*h.app));
        QCOMPARE(spy.count(), 0);
        QCOMPARE(h.app->revisions().any, before.any);
    }

    // A filled live map shows that polling works on the chat tab. After the switch to another tab
    // the timer keeps firing, but its turns must send no request.
    void livePollFollowsTheChatTab()
    {
        Harness h(m_backend.url().toString());
        h.app->connect();
        QTRY_VERIFY_WITH_TIMEOUT(h.app->state(), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!h.app->live().isEmpty(), waitMs);
        QVERIFY(h.app->revisions().live >= 1);
        QVERIFY(h.app->anyLiveBusy());
        // Off the chat tab no live poll is sent.
        QTimer *liveTimer = harness::pollTimer(*h.app, 800);
        QVERIFY(liveTimer);
        h.app->setTab(QStringLiteral("plan"));
        // A poll sent just before the switch may still be on its way.
        QVERIFY(harness::requestsSettled(*h.app));
        QVERIFY(m_backend.clearLog());
        QSignalSpy turns(liveTimer, &QTimer::timeout);
        // Three turns of the 800 ms timer, about 2.4 seconds, give the poll several chances to be
        // sent. Counting turns is steadier than a fixed sleep on a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(turns.count() >= 3, waitMs);
        QVERIFY(harness::requestsSettled(*h.app));
        QCOMPARE(m_backend.requestLog(QStringLiteral("/api/live")).size(), 0);
    }

    // Of the three entries two are kept: "3" becomes 3, and "x", which is no number, becomes -1.
    // The entry "5" is dropped because its value is not an object.
    void liveKeysThatAreNoNumbers()
    {
        BackendFault fault;
        fault.path = QStringLiteral("/api/live");
        fault.status = 200;
        fault.body = "{\"ok\":true,\"result\":{\"3\":{\"busy\":true,\"text\":\"a\"},\"x\":{\"busy\":false},\"5\":\"not an object\"}}";
        QVERIFY(m_backend.setFault(fault));
        Harness h(m_backend.url().toString());
        h.app->connect();
        QTRY_COMPARE_WITH_TIMEOUT(h.app->live().size(), 2, waitMs);
        QVERIFY(h.app->live().contains(3));
        QVERIFY(h.app->live().contains(-1));
        QVERIFY(!h.app->live().contains(5));
        QVERIFY(m_backend.clearFaults());
    }

    void gitStatusDropsAnswerForAnotherScope()
    {
        BackendFault fault;
        fault.path = QStringLiteral("/api/git/status");
        fault.status = 200;
        // The delay keeps the request for the project folder under way long enough for the scope
        // to move before its answer arrives.
        fault.delayMs = 1500;
        fault.body = "{\"ok\":true,\"result\":{\"repo\":true,\"files\":[{\"path\":\"a.ts\",\"status\":\"modified\"}]}}";
        QVERIFY(m_backend.setFault(fault));
        Harness h(m_backend.url().toString());
        h.app->connect();
        QTRY_VERIFY_WITH_TIMEOUT(h.app->state(), waitMs);
        // The first git load starts at once (the timer's idle pace counts from the far past).
        QTRY_VERIFY_WITH_TIMEOUT(h.app->gitLoading(), waitMs);
        // Moves the git scope to agent 2 while the first load is still running, so the answer that
        // comes next belongs to a scope no longer shown.
        h.app->showChanges(2);
        QTRY_VERIFY_WITH_TIMEOUT(!h.app->gitLoading(), waitMs);
        // The answer for the project folder was dropped: no status of another scope shows.
        QCOMPARE(h.app->gitSlotId(), 2);
        // The load for the new scope arrives and counts one changed file.
        QTRY_COMPARE_WITH_TIMEOUT(h.app->changesCount(), 1, waitMs);
        const QJsonArray log = m_backend.requestLog(QStringLiteral("/api/git/status"));
        QVERIFY(!log.isEmpty());
        // The canned body names no scope, so the count of changed files cannot tell whose answer
        // it was. The query of the last request shows that agent 2 was asked for.
        QVERIFY(log.last().toObject().value(QStringLiteral("rawQuery")).toString().contains(QStringLiteral("slot_id=2")));
        QVERIFY(m_backend.clearFaults());
    }

    void unchangedGitStatusDoesNotNotify()
    {
        BackendFault fault;
        fault.path = QStringLiteral("/api/git/status");
        fault.status = 200;
        fault.body = "{\"ok\":true,\"result\":{\"repo\":true,\"files\":[]}}";
        QVERIFY(m_backend.setFault(fault));
        // The branches the changes tab loads with every status stay the same too.
        BackendFault branches;
        branches.path = QStringLiteral("/api/git/branches");
        branches.status = 200;
        branches.body = "{\"ok\":true,\"result\":{\"current\":\"main\",\"branches\":[]}}";
        QVERIFY(m_backend.setFault(branches));
        Harness h(m_backend.url().toString());
        h.app->connect();
        QTRY_VERIFY_WITH_TIMEOUT(h.app->gitStatus(), waitMs);
        h.app->setTab(QStringLiteral("changes"));
        // The tab also asks for the pull request, which notifies in every case; let it land first.
        QTRY_VERIFY_WITH_TIMEOUT(!h.app->prLoading() && !h.app->gitLoading() && h.app->branches(), waitMs);
        // Read only after the first loads of the tab have landed, so a later rise could only come
        // from a repeated load.
        const quint64 gitRev = h.app->revisions().git;
        QVERIFY(m_backend.clearLog());
        // The changes tab loads every 5 s; wait for one more load that finds the same status.
        QTRY_VERIFY_WITH_TIMEOUT(m_backend.requestLog(QStringLiteral("/api/git/status")).size() >= 2, waitMs);
        // A request in the log has reached the backend, but its answer may not be handled yet. The
        // loading flag tells when it is, and only then does the revision mean something.
        QTRY_VERIFY_WITH_TIMEOUT(!h.app->gitLoading(), waitMs);
        QCOMPARE(h.app->revisions().git, gitRev);
        QVERIFY(m_backend.clearFaults());
    }

    // Asks for the same path three times: in the project folder, in an agent's workspace, and
    // there again. The scope is part of what identifies a cached diff, so the second needs a
    // request and the third does not.
    void diffCachedPerScope()
    {
        BackendFault fault;
        fault.path = QStringLiteral("/api/git/diff");
        fault.status = 200;
        // Keeps the first diff under way while showChanges() moves the scope.
        fault.delayMs = 800;
        fault.body = "{\"ok\":true,\"result\":{\"path\":\"a.ts\",\"diff\":\"@@ -1 +1 @@\"}}";
        QVERIFY(m_backend.setFault(fault));
        Harness h(m_backend.url().toString());
        h.app->connect();
        QTRY_VERIFY_WITH_TIMEOUT(h.app->state(), waitMs);

        std::optional<QJsonObject> first;
        bool firstDone = false;
        h.app->gitDiff(QStringLiteral("a.ts"), [&](const std::optional<QJsonObject> &d, const QString &) {
            first = d;
            firstDone = true;
        });
        // The scope moves to an agent's workspace while that diff is on its way.
        h.app->showChanges(1);
        QTRY_VERIFY_WITH_TIMEOUT(firstDone, waitMs);
        QVERIFY(first);  // the caller still gets its answer

        int requestsBefore = int(m_backend.requestLog(QStringLiteral("/api/git/diff")).size());
        bool secondDone = false;
        h.app->gitDiff(QStringLiteral("a.ts"), [&](const std::optional<QJsonObject> &, const QString &) { secondDone = true; });
        QTRY_VERIFY_WITH_TIMEOUT(secondDone, waitMs);
        // Not served from the other scope's answer: a request of its own went out.
        QCOMPARE(int(m_backend.requestLog(QStringLiteral("/api/git/diff")).size()), requestsBefore + 1);
        // Now cached for this scope.
        bool thirdDone = false;
        h.app->gitDiff(QStringLiteral("a.ts"), [&](const std::optional<QJsonObject> &, const QString &) { thirdDone = true; });
        // No wait here: a cached diff is delivered before gitDiff() returns, so callers must be
        // ready for their callback to run inside the call.
        QVERIFY(thirdDone);
        QCOMPARE(int(m_backend.requestLog(QStringLiteral("/api/git/diff")).size()), requestsBefore + 1);
        QVERIFY(m_backend.clearFaults());
    }

    void planUsageIsReusedForTwoMinutes()
    {
        BackendFault fault;
        fault.path = QStringLiteral("/api/plan-usage");
        fault.status = 200;
        fault.body = "{\"ok\":true,\"result\":[{\"provider\":\"claude\",\"ok\":true,\"windows\":[{\"label\":\"5h\",\"usedPercent\":42}]}, 7]}";
        QVERIFY(m_backend.setFault(fault));
        Harness h(m_backend.url().toString());
        h.app->connect();
        QTRY_VERIFY_WITH_TIMEOUT(h.app->planUsage(), waitMs);
        // The answer has two elements, but the bare 7 is no object and is skipped, which leaves
        // one provider.
        QCOMPARE(h.app->planUsage()->size(), 1);
        QCOMPARE(h.app->planUsage()->first().windows().size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!h.app->planUsageLoading(), waitMs);
        QCOMPARE(m_backend.requestLog(QStringLiteral("/api/plan-usage")).size(), 1);
        // Neither an unforced load nor opening the stats tab sends a request while the list is
        // fresh, so the log stays at one entry.
        h.app->loadPlanUsage();
        h.app->setTab(QStringLiteral("stats"));
        QVERIFY(harness::requestsSettled(*h.app));
        QCOMPARE(m_backend.requestLog(QStringLiteral("/api/plan-usage")).size(), 1);
        // The forced load goes past the reuse and also passes refresh=1 on to the backend.
        h.app->loadPlanUsage(true);
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.requestLog(QStringLiteral("/api/plan-usage")).size(), 2, waitMs);
        const QString query = m_backend.requestLog(QStringLiteral("/api/plan-usage")).last().toObject()
                                  .value(QStringLiteral("rawQuery")).toString();
        QVERIFY(query.contains(QStringLiteral("refresh=1")));
        QVERIFY(m_backend.clearFaults());

        // A failure keeps the list and reports the error.
        fault.body = "{\"ok\":false,\"error\":\"usage service down\"}";
        fault.status = 500;
        fault.delayMs = 0;
        QVERIFY(m_backend.setFault(fault));
        h.app->loadPlanUsage(true);
        // The text comes from the error field of the body, although the answer has status 500. The
        // list loaded before stays in place next to it.
        QTRY_COMPARE_WITH_TIMEOUT(h.app->planUsageError(), QStringLiteral("usage service down"), waitMs);
        QCOMPARE(h.app->planUsage()->size(), 1);
        QVERIFY(m_backend.clearFaults());
    }

    void runReportsThroughToasts_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("answer");  // compact JSON; empty for none
        // A null result still counts as success: the callback gets the value true, and with no
        // message to show the toast is built from the label, "Send: done".
        QTest::newRow("null answer") << QByteArray("{\"ok\":true,\"result\":null}") << 200 << "Send: done" << int(ToastKind::Ok) << "true";
        // The server's message replaces the label text. The warning changes the kind of the toast
        // to Warn, but its own text is not shown there; the caller finds it in the result.
        QTest::newRow("message and warning") << QByteArray("{\"ok\":true,\"result\":{\"message\":\"Queued\",\"warning\":\"slow\"}}") << 200
                                             << "Queued" << int(ToastKind::Warn) << "{\"message\":\"Queued\",\"warning\":\"slow\"}";
        QTest::newRow("null warning is no warning") << QByteArray("{\"ok\":true,\"result\":{\"message\":\"Queued\",\"warning\":null}}") << 200
                                                    << "Queued" << int(ToastKind::Ok) << "{\"message\":\"Queued\",\"warning\":null}";
        // A failure gives the toast "Send failed: " followed by the server's error, and the
        // callback gets no value.
        QTest::newRow("server error") << QByteArray("{\"ok\":false,\"error\":\"no such agent\"}") << 400
                                      << "Send failed: no such agent" << int(ToastKind::Error) << "";
    }
    // Follows one action from postAction() through run() to its two outcomes, a single toast for
    // the person and a result for the caller. By the time the callback has run, the toast must
    // have been requested.
    void runReportsThroughToasts()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, toast);
        QFETCH(int, kind);
        QFETCH(QString, answer);
        BackendFault fault;
        fault.path = QStringLiteral("/api/test/action");
        fault.status = status;
        fault.body = body;
        QVERIFY(m_backend.setFault(fault));
        Harness h(m_backend.url().toString());
        h.app->connect();
        QTRY_VERIFY_WITH_TIMEOUT(h.app->api(), waitMs);
        QList<ToastRequest> toasts;
        QObject::connect(h.app.get(), &AppController::toastRequested, [&](const ToastRequest &t) { toasts.append(t); });
        bool done = false;
        std::optional<QJsonValue> result;
        h.app->run(QStringLiteral("Send"), h.app->postAction(QStringLiteral("test/action"), QJsonObject()),
                   [&](const std::optional<QJsonValue> &r) {
                       result = r;
                       done = true;
                   });
        QTRY_VERIFY_WITH_TIMEOUT(done, waitMs);
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts[0].text, toast);
        QCOMPARE(int(toasts[0].kind), kind);
        if (answer.isEmpty()) {
            QVERIFY(!result);
        } else {
            QVERIFY(result);
            const QJsonValue v = *result;
            // Objects are compared as compact JSON text. QJsonObject keeps its keys sorted, so
            // "message" comes before "warning" whatever order the server used. Anything but an
            // object or true becomes "?", which matches no row.
            const QString text = v.isObject() ? QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact))
                                              : (v.isBool() && v.toBool() ? QStringLiteral("true") : QStringLiteral("?"));
            QCOMPARE(text, answer);
        }
        QVERIFY(m_backend.clearFaults());
    }

    void runWithUnreachableServer()
    {
        // Started and stopped just to get a well-formed address on which nothing listens any more.
        TestBackend gone;
        QVERIFY(gone.start());
        const QString url = gone.url().toString();
        gone.stop();
        Harness h(url);
        h.app->connect();
        // The client exists as soon as a connection is being tried. It does not depend on a state,
        // which never comes here.
        QTRY_VERIFY_WITH_TIMEOUT(h.app->api(), waitMs);
        QList<ToastRequest> toasts;
        QObject::connect(h.app.get(), &AppController::toastRequested, [&](const ToastRequest &t) { toasts.append(t); });
        bool done = false;
        h.app->run(QStringLiteral("Pause"), h.app->postAction(QStringLiteral("agents/pause"), QJsonObject()),
                   [&](const std::optional<QJsonValue> &r) {
                       // A failed QVERIFY leaves only the lambda, before done is set, so an
                       // unexpected value also makes the wait below run out.
                       QVERIFY(!r);
                       done = true;
                   });
        QTRY_VERIFY_WITH_TIMEOUT(done, waitMs);
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts[0].text, QStringLiteral("Pause failed: Dashboard server unreachable"));
        QCOMPARE(toasts[0].kind, ToastKind::Error);
    }

    // Covers the lists of CLIs and providers and the map of available agents, each with its own
    // rule for what is kept when an answer is missing or failed.
    void registries()
    {
        BackendFault clis;
        clis.path = QStringLiteral("/api/clis/list");
        clis.status = 200;
        // (An element that is no object empties the list: see tst_controller_loads.)
        clis.body = "{\"ok\":true,\"result\":[{\"id\":\"a\",\"installed\":false},{\"id\":\"b\",\"installed\":true}]}";
        QVERIFY(m_backend.setFault(clis));
        BackendFault avail;
        avail.path = QStringLiteral("/api/agents/available");
        avail.status = 500;
        avail.body = "{\"ok\":false,\"error\":\"boom\"}";
        // The failure is meant for a single request; the good answer set further down then
        // replaces it.
        avail.times = 1;
        QVERIFY(m_backend.setFault(avail));
        Harness h(m_backend.url().toString());
        h.app->connect();
        QTRY_VERIFY_WITH_TIMEOUT(h.app->api(), waitMs);

        bool loaded = false;
        h.app->loadClis([&](const QList<CliProfile> &list) {
            QCOMPARE(list.size(), 2);
            loaded = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(loaded, waitMs);
        // "a" comes first but is not installed, so the default is "b".
        QCOMPARE(h.app->defaultCli(), QStringLiteral("b"));
        QVERIFY(h.app->cliById(QStringLiteral("a")));
        QVERIFY(!h.app->cliById(QStringLiteral("z")));

        // Providers: the test backend has no such endpoint, so the list is empty.
        bool providersLoaded = false;
        h.app->loadProviders([&](const QList<ApiProvider> &list) {
            QVERIFY(list.isEmpty());
            providersLoaded = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(providersLoaded, waitMs);

        // A failed availability stays cached (empty) until invalidated.
        std::optional<QMap<QString, bool>> got;
        h.app->availability([&](const QMap<QString, bool> &m) { got = m; });
        QTRY_VERIFY_WITH_TIMEOUT(got, waitMs);
        QVERIFY(got->isEmpty());
        BackendFault ok = avail;
        ok.status = 200;
        ok.times = -1;
        ok.body = "{\"ok\":true,\"result\":{\"claude\":true,\"codex\":1,\"gemini\":false}}";
        QVERIFY(m_backend.setFault(ok));
        got.reset();
        // Checked straight after the call: the empty map comes from the cache although the backend
        // would answer properly by now. got is reset first so the earlier value cannot satisfy the
        // check.
        h.app->availability([&](const QMap<QString, bool> &m) { got = m; });
        QVERIFY(got && got->isEmpty());
        // Drops the cached failure, so the next call asks the backend again and its callback comes
        // later.
        h.app->invalidateAvailability();
        got.reset();
        h.app->availability([&](const QMap<QString, bool> &m) { got = m; });
        QTRY_VERIFY_WITH_TIMEOUT(got, waitMs);
        QCOMPARE(got->value(QStringLiteral("claude")), true);
        // Only a JSON true counts as available. The number 1 becomes false, but the key stays, so
        // the map has three entries.
        QCOMPARE(got->value(QStringLiteral("codex")), false);
        QCOMPARE(got->size(), 3);
        QVERIFY(m_backend.clearFaults());
    }

    // Without a session requireSid() gives no value and tells the person why in a toast. Once a
    // state has arrived it returns the sid and adds no second toast.
    void requireSidWarnsWithoutSession()
    {
        Harness h(m_backend.url().toString());
        QList<ToastRequest> toasts;
        QObject::connect(h.app.get(), &AppController::toastRequested, [&](const ToastRequest &t) { toasts.append(t); });
        QVERIFY(!h.app->requireSid());
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts[0].kind, ToastKind::Warn);
        QCOMPARE(toasts[0].text, QStringLiteral("No session selected — pick one on the left or start a New Team"));
        h.app->connect();
        QTRY_VERIFY_WITH_TIMEOUT(h.app->state(), waitMs);
        QCOMPARE(h.app->requireSid(), QStringLiteral("demo-web"));
        QCOMPARE(toasts.size(), 1);
    }

    void terminalsOpenAndClose()
    {
        Harness h(m_backend.url().toString());
        h.app->connect();
        QTRY_VERIFY_WITH_TIMEOUT(h.app->state(), waitMs);
        // Compared by difference, so terminals the backend already knows do not matter. Its count
        // is waited for because terminals reach it after they are listed here.
        const qsizetype termsBefore = m_backend.terminals().size();
        h.app->openTerminal(2);
        h.app->openTerminal();
        h.app->openTerminal(1);
        QCOMPARE(h.app->terminals().size(), 3);
        // A terminal opened for agent 2 takes the agent's name as title; one opened without an
        // agent is named after the project folder.
        QCOMPARE(h.app->terminals()[0]->title(), QStringLiteral("Linus"));
        QCOMPARE(h.app->terminals()[1]->title(), QStringLiteral("Project folder"));
        QCOMPARE(h.app->activeTerminal(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.terminals().size(), termsBefore + 3, waitMs);
        // An index outside the list is ignored. With three terminals the valid ones are 0 to 2.
        h.app->closeTerminal(5);
        QCOMPARE(h.app->terminals().size(), 3);
        h.app->closeTerminal(2);
        // Index 2 was active and is gone, so the active index is pulled back to the last remaining
        // terminal.
        QCOMPARE(h.app->activeTerminal(), 1);
        h.app->setActiveTerminal(0);
        h.app->closeTerminal(0);
        // The active index is not shifted: the next terminal in the list is now shown.
        QCOMPARE(h.app->activeTerminal(), 0);
        QCOMPARE(h.app->terminals().size(), 1);
        h.app->closeTerminal(0);
        QVERIFY(h.app->terminals().isEmpty());
        // The index rests at 0 when the list is empty, not at -1, so a reader has to check the
        // list before using it.
        QCOMPARE(h.app->activeTerminal(), 0);
    }
};

// Runs the tests on a QCoreApplication, which gives the sockets and timers an event loop without
// needing a display. The moc include below is needed because the class with Q_OBJECT is defined in
// a .cpp.
QTEST_GUILESS_MAIN(TestControllerConnection)
#include "tst_controller_connection.moc"
