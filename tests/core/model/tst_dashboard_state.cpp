/*
 * Checks how a dashboard push, a JSON object, is decoded into a state with its sessions, slots,
 * messages, limits and flags. The first helpers parse literal JSON and stop the run on a malformed
 * case; most tests then read a single part of the result, many of them from tables of odd input:
 * missing keys, wrong types, and JSON wrapped in texts. The time tests depend on the time zone
 * that initTestCase pins before any of them runs, and one of them also on an overridden clock. The
 * last test decodes a complete push from a fixture file.
 */
#include "core/text/clock.h"
#include "core/model/dashboard_state.h"

#include <QFile>
#include <QJsonDocument>
#include <QtTest>

namespace {

QJsonObject obj(const QByteArray &text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    // A broken literal would otherwise decode to an empty object, and a test that expects defaults
    // would pass for the wrong reason.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        qFatal("bad test object %s", text.constData());
    return doc.object();
}

DashboardState state(const QByteArray &text)
{
    return DashboardState(obj(text));
}

// Reduces slots to their ids, keeping order and duplicates, so that a whole list can be checked in
// one comparison.
QList<qint64> slotIds(const QList<Slot> &slots)
{
    QList<qint64> ids;
    for (const Slot &s : slots)
        ids.append(s.id());
    return ids;
}

} // namespace

// Qt Test finds the tests through this declaration: a new test has to be listed here as well as
// defined below, and a function ending in _data supplies the rows for the test of the same name.
class TestDashboardState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once, before the first test function.
    void initTestCase();
    void emptyStateGivesDefaults();
    void everyListBuiltInOrder();
    void slotsList_data();
    void slotsList();
    void limits_data();
    void limits();
    void managedSlots_data();
    void managedSlots();
    void flags_data();
    void flags();
    void sessionComplete_data();
    void sessionComplete();
    void liveSlotsAndLookup();
    void slotSummary_data();
    void slotSummary();
    void slotNames_data();
    void slotNames();
    void reviewerRole_data();
    void reviewerRole();
    void slotCounters();
    void slotSettings_data();
    void slotSettings();
    void slotSettingsCopiesEveryField();
    void sessions_data();
    void sessions();
    void messageFields();
    void chatMessageCount_data();
    void chatMessageCount();
    void messageSentAt_data();
    void messageSentAt();
    void messageWithoutTimeIsStableAcrossRebuilds_data();
    void messageWithoutTimeIsStableAcrossRebuilds();
    void fromJsonBytes_data();
    void fromJsonBytes();
    void generatedFixtureDecodes();
};

// moc reads the declarations only: it cannot tokenize the JSON cases below.
#ifndef Q_MOC_RUN

void TestDashboardState::initTestCase()
{
    // A zone without daylight saving keeps local-time expectations exact.
    qputenv("TZ", "CST-8");
    // Makes the C library read TZ again. POSIX writes the offset with the opposite sign, so CST-8
    // is eight hours ahead of UTC, which is the 8 * 3600 expected by the time tests.
    tzset();
}

// An empty object is a valid push: lists come out empty, optional parts are absent, and the
// getters still give usable defaults.
void TestDashboardState::emptyStateGivesDefaults()
{
    const DashboardState s = state("{}");
    QVERIFY(!s.session());
    QVERIFY(s.sessions().isEmpty());
    QVERIFY(s.slots().isEmpty());
    QVERIFY(s.peers().isEmpty());
    QVERIFY(s.messages().isEmpty());
    QVERIFY(s.guardrails().isEmpty());
    QVERIFY(s.fileLocks().isEmpty());
    QVERIFY(s.fileOwnership().isEmpty());
    QVERIFY(!s.plan());
    QVERIFY(s.knowledge().isEmpty());
    QVERIFY(s.reviews().isEmpty());
    QVERIFY(s.approvals().isEmpty());
    QVERIFY(s.limits().isEmpty());
    QVERIFY(s.managedSlots().isEmpty());
    QVERIFY(!s.sessionId());
    // Unlike the other flags checked here, confine is on when the push says nothing about it.
    QVERIFY(s.confine());
    QVERIFY(!s.awaitingHuman());
    QVERIFY(!s.brokerAlive());
    QVERIFY(!s.qaMode());
    QVERIFY(!s.managed());
    QVERIFY(!s.humanGate());
    QVERIFY(s.brokerMissing().isEmpty());
    QVERIFY(s.liveSlots().isEmpty());
    // A session without slots is not complete, even though no slot in it is unfinished.
    QVERIFY(!s.sessionComplete());
}

// Fills the lists in one push, so that a getter reading the wrong key shows up wherever the sizes
// or ids differ.
void TestDashboardState::everyListBuiltInOrder()
{
    const DashboardState s = state(R"({
        "sessionId": "s1", "session": {"id": "s1"}, "sessions": [{"id": "a"}, {"id": "b"}],
        "slots": [{"id": 1}], "peers": [{"id": "p"}], "messages": [{"id": 9}, {"id": 8}],
        "guardrails": [{}], "fileLocks": [{}, {}], "fileOwnership": [{}], "plan": {"items": [{}]},
        "knowledge": [{}, {}, {}], "reviews": [{}], "approvals": [{}, {}],
        "brokerMissing": ["bun", 5], "live": {"1": {"busy": true}}})");
    QCOMPARE(s.sessionId(), std::optional<QString>(QStringLiteral("s1")));
    QCOMPARE(s.session()->id(), QStringLiteral("s1"));
    QCOMPARE(s.sessions().size(), 2);
    QCOMPARE(s.sessions().at(1).id(), QStringLiteral("b"));
    QCOMPARE(s.slots().size(), 1);
    QCOMPARE(s.peers().size(), 1);
    QCOMPARE(s.messages().size(), 2);
    // Messages stay in the order of the push: 9 comes before 8 and is not sorted behind it.
    QCOMPARE(s.messages().at(0).id(), 9);
    QCOMPARE(s.guardrails().size(), 1);
    QCOMPARE(s.fileLocks().size(), 2);
    QCOMPARE(s.fileOwnership().size(), 1);
    QCOMPARE(s.plan()->items().size(), 1);
    QCOMPARE(s.knowledge().size(), 3);
    QCOMPARE(s.reviews().size(), 1);
    QCOMPARE(s.approvals().size(), 2);
    // Elements that are not texts are kept as texts, so the number 5 becomes "5".
    QCOMPARE(s.brokerMissing(), (QStringList{QStringLiteral("bun"), QStringLiteral("5")}));
}

void TestDashboardState::slotsList_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QList<qint64>>("ids");
    QTest::newRow("object instead of list") << QByteArray(R"({"slots": {"id": 1}})") << QList<qint64>{};
    // The text holds a well-formed list, but slots are not unpacked from a text. The limits object
    // below is.
    QTest::newRow("text instead of list") << QByteArray(R"({"slots": "[{\u0022id\u0022:1}]"})") << QList<qint64>{};
    QTest::newRow("non-objects skipped") << QByteArray(R"({"slots": [1, {"id": 2}, "x"]})") << QList<qint64>{2};
    // A session given as a bare id instead of an object is treated as no session.
    QTest::newRow("session not an object") << QByteArray(R"({"session": "s1", "slots": []})") << QList<qint64>{};
}

void TestDashboardState::slotsList()
{
    QFETCH(QByteArray, json);
    QFETCH(QList<qint64>, ids);
    const DashboardState s = state(json);
    QCOMPARE(slotIds(s.slots()), ids);
    // Holds for each row: three have no session key, and the last has one that is not an object.
    QVERIFY(!s.session());
}

// Limits are a map from key to number; entries whose value is not a number disappear instead of
// turning into zero.
void TestDashboardState::limits_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("numbers kept, others dropped")
        << QByteArray(R"({"limits": {"agent_tokens": 1000, "session_cost_usd": 2.5, "note": "x", "n": null}})")
        << QStringList{"agent_tokens", "session_cost_usd"};
    QTest::newRow("json text of an object decoded")
        << QByteArray(R"({"limits": "{\u0022agent_tokens\u0022: 1000, \u0022note\u0022: \u0022x\u0022}"})") << QStringList{"agent_tokens"};
    QTest::newRow("invalid text") << QByteArray(R"({"limits": "{oops"})") << QStringList{};
    QTest::newRow("list") << QByteArray(R"({"limits": [1, 2]})") << QStringList{};
}

void TestDashboardState::limits()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, keys);
    const DashboardState s = state(json);
    QCOMPARE(s.limits().keys(), keys);
    // Rows for broken input expect no keys, so each value is checked just where its key is
    // expected.
    if (keys.contains(QStringLiteral("agent_tokens")))
        QCOMPARE(s.limits().value(QStringLiteral("agent_tokens")), 1000.0);
    if (keys.contains(QStringLiteral("session_cost_usd")))
        QCOMPARE(s.limits().value(QStringLiteral("session_cost_usd")), 2.5);
}

void TestDashboardState::managedSlots_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QList<qint64>>("expected");
    // Elements go through the integer rules: "2" becomes 2, 3.7 is cut to 3, and "x" and null are
    // left out instead of adding a 0.
    QTest::newRow("mixed") << QByteArray(R"({"managedSlots": [1, "2", 3.7, "x", null]})") << QList<qint64>{1, 2, 3};
    QTest::newRow("decimal text with zero") << QByteArray(R"({"managedSlots": ["010"]})") << QList<qint64>{10};
    QTest::newRow("not a list") << QByteArray(R"({"managedSlots": {"a": 1}})") << QList<qint64>{};
    QTest::newRow("absent") << QByteArray("{}") << QList<qint64>{};
}

void TestDashboardState::managedSlots()
{
    QFETCH(QByteArray, json);
    QFETCH(QList<qint64>, expected);
    const DashboardState s = state(json);
    // The result is a set, so the order and repetition of ids in the push do not matter.
    QCOMPARE(s.managedSlots(), QSet<qint64>(expected.begin(), expected.end()));
}

// The two flags lean in opposite directions: awaitingHuman needs a clear yes (1 or true), while
// confine stays on unless there is a clear no.
void TestDashboardState::flags_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("awaiting");
    QTest::addColumn<bool>("confine");
    QTest::newRow("awaiting 1") << QByteArray(R"({"awaitingHuman": 1})") << true << true;
    QTest::newRow("awaiting true") << QByteArray(R"({"awaitingHuman": true})") << true << true;
    QTest::newRow("awaiting text true") << QByteArray(R"({"awaitingHuman": "true"})") << false << true;
    QTest::newRow("confine absent") << QByteArray("{}") << false << true;
    QTest::newRow("confine 0") << QByteArray(R"({"confine": 0})") << false << true;
    QTest::newRow("confine text false") << QByteArray(R"({"confine": "false"})") << false << true;
    QTest::newRow("confine null") << QByteArray(R"({"confine": null})") << false << true;
    // Just a real JSON false switches confine off; 0, "false" and null in the rows above leave it
    // on.
    QTest::newRow("confine false") << QByteArray(R"({"confine": false})") << false << false;
}

void TestDashboardState::flags()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, awaiting);
    QFETCH(bool, confine);
    const DashboardState s = state(json);
    QCOMPARE(s.awaitingHuman(), awaiting);
    QCOMPARE(s.confine(), confine);
}

// A session is complete when it has slots and each of them is both disconnected and in a finished
// task state.
void TestDashboardState::sessionComplete_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("complete");
    QTest::newRow("no slots") << QByteArray(R"({"slots": []})") << false;
    // Approved, released and done_pending_review all count as finished, so work still waiting for
    // its review does not hold the session open.
    QTest::newRow("all done and gone")
        << QByteArray(R"({"slots": [{"status": "disconnected", "task_state": "approved"},
                                     {"status": "disconnected", "task_state": "released"},
                                     {"status": "disconnected", "task_state": "done_pending_review"}]})")
        << true;
    // The work of both slots is approved, but a single connected slot is enough to keep the
    // session open.
    QTest::newRow("one still connected")
        << QByteArray(R"({"slots": [{"status": "connected", "task_state": "approved"},
                                     {"status": "disconnected", "task_state": "approved"}]})")
        << false;
    QTest::newRow("status missing counts as disconnected")
        << QByteArray(R"({"slots": [{"task_state": "approved"}]})") << true;
    QTest::newRow("one still working")
        << QByteArray(R"({"slots": [{"status": "disconnected", "task_state": "working"}]})") << false;
    // Being disconnected is not enough: a missing task state reads as idle, and idle is not
    // finished.
    QTest::newRow("task state missing is idle") << QByteArray(R"({"slots": [{"status": "disconnected"}]})") << false;
}

void TestDashboardState::sessionComplete()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, complete);
    QCOMPARE(state(json).sessionComplete(), complete);
}

// Two slots share the id 2 on purpose, to show what lists and lookups do with duplicates.
void TestDashboardState::liveSlotsAndLookup()
{
    const DashboardState s = state(R"({"slots": [{"id": 1, "task_state": "released"}, {"id": 2},
                                                  {"id": 3, "task_state": "working"}, {"id": 2, "display_name": "dup"}]})");
    // The released slot 1 is left out; both slots with id 2 stay, in the order of the push.
    QCOMPARE(slotIds(s.liveSlots()), (QList<qint64>{2, 3, 2}));
    // An absent id can be passed straight in and finds nothing, just like the unknown id 9.
    QVERIFY(!s.slotById(std::nullopt));
    QVERIFY(!s.slotById(9));
    // The first match wins: the earlier slot has no display name and gives "Slot 2", while the
    // later one would give "dup".
    QCOMPARE(s.slotById(2)->name(), QStringLiteral("Slot 2"));
    QCOMPARE(s.slotById(1)->released(), true);
}

// A slot's summary comes from a peer with the same id if that peer has one, then from the slot's
// own context snapshot, and is absent when neither has any.
void TestDashboardState::slotSummary_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("present");
    // A bare key and value without outer braces, to be spliced into the slot object of several
    // rows.
    const QByteArray snapshot = R"("context_snapshot": {"last_summary": "from snapshot"})";
    QTest::newRow("matching peer summary preferred")
        << QByteArray(R"({"peers": [{"id": "p1", "summary": "from peer"}], "slots": [{"peer_id": "p1", )" + snapshot
                      + "}]}")
        << "from peer" << true;
    // An empty peer summary counts as none, so it does not hide the one in the snapshot.
    QTest::newRow("empty peer summary falls back")
        << QByteArray(R"({"peers": [{"id": "p1", "summary": ""}], "slots": [{"peer_id": "p1", )" + snapshot + "}]}")
        << "from snapshot" << true;
    // The search goes on past a matching peer that has no summary, instead of stopping at the
    // first matching id.
    QTest::newRow("second matching peer with a summary")
        << QByteArray(R"({"peers": [{"id": "p1"}, {"id": "p1", "summary": "later"}], "slots": [{"peer_id": "p1"}]})")
        << "later" << true;
    QTest::newRow("other peer ignored")
        << QByteArray(R"({"peers": [{"id": "p2", "summary": "other"}], "slots": [{"peer_id": "p1", )" + snapshot
                      + "}]}")
        << "from snapshot" << true;
    // The ids are matched as texts: the number 1 is not turned into "1", so this peer does not
    // belong to the slot.
    QTest::newRow("peer id not a text")
        << QByteArray(R"({"peers": [{"id": "1", "summary": "x"}], "slots": [{"peer_id": 1, )" + snapshot + "}]}")
        << "from snapshot" << true;
    QTest::newRow("nothing known") << QByteArray(R"({"slots": [{}]})") << QString() << false;
}

void TestDashboardState::slotSummary()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);
    QFETCH(bool, present);
    const DashboardState s = state(json);
    const std::optional<QString> got = s.slotSummary(s.slots().at(0));
    QCOMPARE(got.has_value(), present);
    // In the row without a summary, expected is a filler and there is no value to read.
    if (present)
        QCOMPARE(*got, expected);
}

// The second column is the name shown; the third tells whether it came from the push or was built
// from the id.
void TestDashboardState::slotNames_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("hasDisplayName");
    QTest::newRow("no display name") << QByteArray(R"({"id": 7})") << "Slot 7" << false;
    // An empty display name is respected and gives an empty name; the "Slot 7" fallback is for a
    // name that is missing or not a text.
    QTest::newRow("empty display name stays") << QByteArray(R"({"id": 7, "display_name": ""})") << "" << true;
    QTest::newRow("display name") << QByteArray(R"({"id": 7, "display_name": "Ada"})") << "Ada" << true;
    QTest::newRow("number as display name") << QByteArray(R"({"id": 7, "display_name": 5})") << "Slot 7" << false;
    QTest::newRow("id as text") << QByteArray(R"({"id": "12"})") << "Slot 12" << false;
    // A missing id reads as 0, which then shows up in the built name.
    QTest::newRow("no id") << QByteArray("{}") << "Slot 0" << false;
}

void TestDashboardState::slotNames()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, name);
    QFETCH(bool, hasDisplayName);
    const Slot slot(obj(json));
    QCOMPARE(slot.name(), name);
    QCOMPARE(slot.displayName().has_value(), hasDisplayName);
}

// The role is free text, so a reviewer is recognised by letters found inside it, regardless of
// case.
void TestDashboardState::reviewerRole_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("reviewer");
    QTest::newRow("QA Engineer") << "QA Engineer" << true;
    QTest::newRow("Tech Lead") << "Tech Lead" << true;
    // The match is on letters, not whole words: "Attestation" contains "test" and therefore counts
    // as a reviewer.
    QTest::newRow("Attestation (its letters test)") << "Attestation" << true;
    QTest::newRow("Code Reviewer") << "Code Reviewer" << true;
    QTest::newRow("upper case") << "CHIEF EDITOR (REVIEWER)" << true;
    QTest::newRow("Software Engineer") << "Software Engineer" << false;
    QTest::newRow("empty") << "" << false;
}

void TestDashboardState::reviewerRole()
{
    QFETCH(QString, role);
    QFETCH(bool, reviewer);
    QCOMPARE(Slot(QJsonObject{{QStringLiteral("role"), role}}).isReviewer(), reviewer);
    // A slot without any role behaves like one with an empty role.
    QVERIFY(!Slot(QJsonObject{}).isReviewer());
}

// Counters may arrive as numbers or as texts; the slot here mixes both.
void TestDashboardState::slotCounters()
{
    const Slot slot(obj(R"({"status": "connected", "input_tokens": 1200, "output_tokens": "300",
                            "cache_read_tokens": 99999, "cost_usd": "1.25", "role_description": "writes"})"));
    QVERIFY(slot.online());
    QCOMPARE(slot.taskState(), QStringLiteral("idle"));
    QCOMPARE(slot.inputTokens(), 1200);
    QCOMPARE(slot.outputTokens(), 300);
    QCOMPARE(slot.cacheReadTokens(), 99999);
    // 1200 input plus 300 output gives 1500; the 99999 tokens read from the cache are not added.
    QCOMPARE(slot.usedTokens(), 1500);
    QCOMPARE(slot.costUsd(), 1.25);
    QCOMPARE(slot.roleDescription(), std::optional<QString>(QStringLiteral("writes")));
    const Slot bare(QJsonObject{});
    // The missing status reads as disconnected, so a bare slot is never taken for an online one.
    QVERIFY(!bare.online());
    QCOMPARE(bare.status(), QStringLiteral("disconnected"));
    QCOMPARE(bare.costUsd(), 0.0);
    QVERIFY(!bare.roleDescription());
}

// Slot settings come from context_snapshot, which may be an object or a JSON text. Unusable values
// fall back one by one: the model to an empty text, the approval mode to bypass, the token limit
// to 0.
void TestDashboardState::slotSettings_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("approvalMode");
    QTest::addColumn<qint64>("tokenLimit");
    QTest::addColumn<bool>("hasWorkspace");
    // The limit is rounded, 1500.5 to 1501, whereas the integer rules used for ids would cut it to
    // 1500.
    QTest::newRow("json text snapshot")
        << QByteArray(R"({"context_snapshot": "{\u0022model\u0022: \u0022opus\u0022, \u0022token_limit\u0022: 1500.5}"})") << "opus" << "bypass"
        << qint64(1501) << false;
    // A snapshot that does not parse gives the same settings as an empty one.
    QTest::newRow("invalid json text") << QByteArray(R"({"context_snapshot": "{model"})") << "" << "bypass" << qint64(0)
                                       << false;
    // An empty mode is treated as missing, so callers get bypass and not an empty text.
    QTest::newRow("empty approval mode")
        << QByteArray(R"({"context_snapshot": {"approval_mode": ""}})") << "" << "bypass" << qint64(0) << false;
    QTest::newRow("approval mode kept")
        << QByteArray(R"({"context_snapshot": {"approval_mode": "ask"}})") << "" << "ask" << qint64(0) << false;
    // A negative limit becomes 0, the same value as no limit given.
    QTest::newRow("negative limit")
        << QByteArray(R"({"context_snapshot": {"token_limit": -5}})") << "" << "bypass" << qint64(0) << false;
    QTest::newRow("limit as word")
        << QByteArray(R"({"context_snapshot": {"token_limit": "abc"}})") << "" << "bypass" << qint64(0) << false;
    QTest::newRow("limit as text")
        << QByteArray(R"({"context_snapshot": {"token_limit": "2000"}})") << "" << "bypass" << qint64(2000) << false;
    // Rounding half to even would give 2 here; the expected result is 3.
    QTest::newRow("half rounds away from zero")
        << QByteArray(R"({"context_snapshot": {"token_limit": 2.5}})") << "" << "bypass" << qint64(3) << false;
    QTest::newRow("workspace object")
        << QByteArray(R"({"context_snapshot": {"workspace": {"path": "/w", "branch": "b"}}})") << "" << "bypass"
        << qint64(0) << true;
    QTest::newRow("workspace not an object")
        << QByteArray(R"({"context_snapshot": {"workspace": "/w"}})") << "" << "bypass" << qint64(0) << false;
    QTest::newRow("model not a text") << QByteArray(R"({"context_snapshot": {"model": 4}})") << "" << "bypass"
                                      << qint64(0) << false;
}

void TestDashboardState::slotSettings()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, model);
    QFETCH(QString, approvalMode);
    QFETCH(qint64, tokenLimit);
    QFETCH(bool, hasWorkspace);
    const Slot slot(obj(json));
    QCOMPARE(slot.settings().model, model);
    QCOMPARE(slot.settings().approvalMode, approvalMode);
    QCOMPARE(slot.settings().tokenLimit, tokenLimit);
    QCOMPARE(slot.workspace().has_value(), hasWorkspace);
    // workspace() is empty in the other rows, so its fields can be read just here.
    if (hasWorkspace) {
        QCOMPARE(slot.workspace()->path(), QStringLiteral("/w"));
        QCOMPARE(slot.workspace()->branch(), QStringLiteral("b"));
    }
}

// Builds the settings directly from a snapshot object, without a slot around it.
void TestDashboardState::slotSettingsCopiesEveryField()
{
    // The values differ from field to field, if only by case as in p and P, so two swapped fields
    // cannot go unnoticed.
    const SlotSettings s(obj(R"({"model": "m", "effort": "high", "limit_hit": "tokens", "provider_id": "p",
                                 "provider_name": "P", "cli_id": "c", "last_summary": "sum"})"));
    QCOMPARE(s.effort, QStringLiteral("high"));
    QCOMPARE(s.limitHit, QStringLiteral("tokens"));
    QCOMPARE(s.providerId, QStringLiteral("p"));
    QCOMPARE(s.providerName, QStringLiteral("P"));
    QCOMPARE(s.cliId, QStringLiteral("c"));
    QCOMPARE(s.lastSummary, std::optional<QString>(QStringLiteral("sum")));
    // A summary that is not a text is absent, not the text "3".
    QVERIFY(!SlotSettings(obj(R"({"last_summary": 3})")).lastSummary);
}

void TestDashboardState::sessions_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("createdAt");
    QTest::addColumn<qint64>("lastActiveAt");
    // Without a last activity time the creation time stands in, so both read 5.
    QTest::newRow("created only") << QByteArray(R"({"id": "s", "created_at": 5})") << "s" << qint64(5) << qint64(5);
    QTest::newRow("neither time") << QByteArray(R"({"id": "s"})") << "s" << qint64(0) << qint64(0);
    QTest::newRow("both times") << QByteArray(R"({"id": "s", "name": "N", "created_at": 5, "last_active_at": "9"})")
                                << "N" << qint64(5) << qint64(9);
    // Sessions replace an empty name with the id, whereas a slot keeps an empty display name.
    QTest::newRow("empty name falls back to id") << QByteArray(R"({"id": "s", "name": ""})") << "s" << qint64(0)
                                                 << qint64(0);
    QTest::newRow("no id, no name") << QByteArray("{}") << "" << qint64(0) << qint64(0);
}

void TestDashboardState::sessions()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, name);
    QFETCH(qint64, createdAt);
    QFETCH(qint64, lastActiveAt);
    const Session session(obj(json));
    QCOMPARE(session.name(), name);
    QCOMPARE(session.createdAt(), createdAt);
    QCOMPARE(session.lastActiveAt(), lastActiveAt);
}

// Covers the defaults of a message: the type is chat when none is given, and ids may arrive as
// texts.
void TestDashboardState::messageFields()
{
    const Message m(obj(R"({"id": "4", "to_slot_id": 2})"));
    QCOMPARE(m.id(), 4);
    QCOMPARE(m.type(), QStringLiteral("chat"));
    QCOMPARE(m.toSlotId(), std::optional<qint64>(2));
    // A message without a recipient has no slot id at all, not slot 0.
    QVERIFY(!Message(QJsonObject{}).toSlotId());
    QCOMPARE(Message(obj(R"({"msg_type": "team_change"})")).type(), QStringLiteral("team_change"));
}

// Counts the messages that are not system messages; whatever is not exactly a known system type
// counts as chat.
void TestDashboardState::chatMessageCount_data()
{
    QTest::addColumn<QByteArray>("messages");
    QTest::addColumn<int>("expected");
    QTest::newRow("no list") << QByteArray("null") << 0;
    QTest::newRow("empty") << QByteArray("[]") << 0;
    QTest::newRow("no type is chat") << QByteArray(R"([{"id": 1}, {"id": 2}])") << 2;
    // Six system types and one chat message, so the count is 1.
    QTest::newRow("every system type left out")
        << QByteArray(R"([{"msg_type": "system"}, {"msg_type": "control"}, {"msg_type": "team_change"},
                         {"msg_type": "role_assignment"}, {"msg_type": "rename"}, {"msg_type": "release"},
                         {"msg_type": "chat"}])")
        << 1;
    // Types are compared with their case, so "System" with a capital is not a system type and is
    // counted.
    QTest::newRow("other texts count") << QByteArray(R"([{"msg_type": "question"}, {"msg_type": "System"}])") << 2;
    QTest::newRow("non-text type is chat") << QByteArray(R"([{"msg_type": 3}, {"msg_type": null}])") << 2;
    QTest::newRow("non-objects skipped") << QByteArray(R"([1, "system", {"msg_type": "chat"}, null])") << 1;
}

void TestDashboardState::chatMessageCount()
{
    QFETCH(QByteArray, messages);
    QFETCH(int, expected);
    // The row supplies just the list, so null or odd elements can be put in the place of messages.
    const DashboardState s = state(R"({"messages": )" + messages + "}");
    QCOMPARE(s.chatMessageCount(), qsizetype(expected));
    // Counts again by walking the decoded messages, so that the state's own count cannot drift
    // away from isSystemMessageType().
    qsizetype walked = 0;
    for (const Message &m : s.messages())
        walked += isSystemMessageType(m.type()) ? 0 : 1;
    QCOMPARE(s.chatMessageCount(), walked);
}

void TestDashboardState::messageSentAt_data()
{
    QTest::addColumn<QString>("sentAt");
    QTest::addColumn<QDateTime>("expected");
    // Most rows write this same instant in different ways; the others are a stated distance from
    // it.
    const QDateTime utcNoon(QDate(2024, 3, 5), QTime(12, 0), Qt::UTC);
    QTest::newRow("utc with Z") << "2024-03-05T12:00:00Z" << utcNoon;
    QTest::newRow("fraction") << "2024-03-05T12:00:00.250Z" << utcNoon.addMSecs(250);
    // Times are kept in milliseconds, so the digits beyond .123 are dropped.
    QTest::newRow("microseconds") << "2024-03-05T12:00:00.123456Z" << utcNoon.addMSecs(123);
    // 14:00 at two hours ahead of UTC is 12:00 UTC.
    QTest::newRow("offset") << "2024-03-05T14:00:00+02:00" << utcNoon;
    QTest::newRow("offset without colon") << "2024-03-05T14:00:00+0200" << utcNoon;
    QTest::newRow("blank separator") << "2024-03-05 12:00:00Z" << utcNoon;
    // Without a zone the text is local time: 20:00 in the pinned zone is 12:00 UTC.
    QTest::newRow("no zone is local") << "2024-03-05T20:00:00" << utcNoon;
    QTest::newRow("lower-case separators") << "2024-03-05t12:00:00z" << utcNoon;
    // 24:00 on 4 March is the midnight that begins 5 March, twelve hours before noon.
    QTest::newRow("end of day as 24:00") << "2024-03-04T24:00:00Z" << utcNoon.addSecs(-12 * 3600);
    // From 5 March back five days is 29 February, because 2024 is a leap year.
    QTest::newRow("leap day") << "2024-02-29T12:00:00.000Z" << utcNoon.addDays(-5);
}

void TestDashboardState::messageSentAt()
{
    QFETCH(QString, sentAt);
    QFETCH(QDateTime, expected);
    const QDateTime got = Message(QJsonObject{{QStringLiteral("sent_at"), sentAt}}).sentAt();
    // Compares the instant first; the checks below then look at the zone in which it is expressed.
    QCOMPARE(got.toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
    // Local wall-clock time: the pinned zone is eight hours ahead of UTC.
    QCOMPARE(got.offsetFromUtc(), 8 * 3600);
    // 12:00 UTC has to read 20:00 here, and the 24:00 row, midnight in UTC, has to read 08:00.
    QCOMPARE(got.time(), expected.toUTC().time().addSecs(8 * 3600));
}

// Each row has no usable sent_at, for a different reason.
void TestDashboardState::messageWithoutTimeIsStableAcrossRebuilds_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("absent") << QByteArray(R"({"id": 101, "text": "hi"})");
    QTest::newRow("unparsable") << QByteArray(R"({"id": 102, "text": "hi", "sent_at": "yesterday"})");
    QTest::newRow("not a text") << QByteArray(R"({"id": 103, "text": "hi", "sent_at": 12})");
    // 2023 is not a leap year, so this date does not exist, although its form is correct.
    QTest::newRow("impossible date") << QByteArray(R"({"id": 104, "text": "hi", "sent_at": "2023-02-29T12:00:00Z"})");
    QTest::newRow("impossible hour") << QByteArray(R"({"id": 105, "text": "hi", "sent_at": "2024-03-05T25:00:00Z"})");
    // Without an id there is less to recognise the message by, yet its time has to stay the same
    // on the next push as well.
    QTest::newRow("no id") << QByteArray(R"({"text": "only text", "from_id": "human"})");
}

// A message without a usable time gets the moment it was first seen. A push is decoded from
// scratch each time, so that moment has to be remembered outside the state object, or the message
// would appear to move forward with each push.
void TestDashboardState::messageWithoutTimeIsStableAcrossRebuilds()
{
    QFETCH(QByteArray, message);
    // Fixes the current time, so that the moment of first sight is a known number.
    ClockOverride clock(1700000000000);
    const QByteArray push = "{\"messages\": [" + message + "]}";
    const QDateTime first = state(push).messages().at(0).sentAt();
    QCOMPARE(first.toMSecsSinceEpoch(), 1700000000000);
    QCOMPARE(first.offsetFromUtc(), 8 * 3600);
    // Ninety seconds pass, so a time taken afresh on the second decode would differ and fail the
    // comparison.
    clock.advance(90000);
    // A later push of the same message, decoded anew.
    QCOMPARE(state(push).messages().at(0).sentAt(), first);
    // Another timeless message first seen now gets now.
    const QByteArray other = "{\"messages\": [{\"id\": 999, \"text\": \"" + QByteArray(QTest::currentDataTag())
        + "\"}]}";
    // 1700000000000 plus the 90000 that passed: the remembered time belongs to the first message
    // and is not handed to others.
    QCOMPARE(state(other).messages().at(0).sentAt().toMSecsSinceEpoch(), 1700000090000);
}

void TestDashboardState::fromJsonBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    QTest::newRow("object") << QByteArray(R"({"sessionId": "x"})") << true;
    // Valid JSON is not enough: the top level has to be an object.
    QTest::newRow("list") << QByteArray("[1]") << false;
    QTest::newRow("truncated") << QByteArray(R"({"sessionId": )") << false;
    QTest::newRow("empty") << QByteArray() << false;
    // The length is given because the data contains a zero byte, at which a plain C string would
    // end.
    QTest::newRow("garbage") << QByteArray("\xff\xfe\x00", 3) << false;
}

void TestDashboardState::fromJsonBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    // Bad input gives an empty optional, so a caller can tell a broken push from an empty but
    // valid one.
    QCOMPARE(DashboardState::fromJson(bytes).has_value(), ok);
}


void TestDashboardState::generatedFixtureDecodes()
{
    // The fuzz seeds come from the benchmark's state generator: a real-looking push.
    QFile file(QFINDTESTDATA("../../fuzz/corpus/state_small.json"));
    // Fails the test early when the fixture cannot be found or read.
    QVERIFY(file.open(QIODevice::ReadOnly));
    const std::optional<DashboardState> s = DashboardState::fromJson(file.readAll());
    QVERIFY(s.has_value());
    // These counts and titles describe the fixture file; if it is generated again with other
    // contents, they have to change with it.
    QCOMPARE(s->messages().size(), 12);
    QCOMPARE(s->sessionId(), std::optional<QString>(QStringLiteral("session-0")));
    QVERIFY(s->session().has_value());
    QVERIFY(!s->slots().isEmpty());
    QVERIFY(s->plan().has_value());
    QCOMPARE(s->plan()->title(), QStringLiteral("Release plan"));
    QCOMPARE(s->limits().keys(), (QStringList{QStringLiteral("agent_tokens"), QStringLiteral("session_cost_usd")}));
    // Checks the raw text too, because a message without sent_at would still get a valid time from
    // the first-seen rule.
    for (const Message &m : s->messages())
        QVERIFY(!m.json().value(QLatin1String("sent_at")).toString().isEmpty() && m.sentAt().isValid());
    // Snapshots arrive both as objects and as JSON texts; both give real settings.
    for (const Slot &slot : s->slots())
        QVERIFY(!slot.settings().model.isEmpty());
}

#endif

// Runs the tests under a QCoreApplication, so no display is needed. The moc output is included
// after the class because the class is declared in a source file, not in a header.
QTEST_GUILESS_MAIN(TestDashboardState)
#include "tst_dashboard_state.moc"
