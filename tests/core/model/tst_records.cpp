/*
 * Builds record objects from small JSON texts and checks what their getters return: defaults for
 * absent fields, numbers and texts converted into each other, and values of the wrong shape
 * dropped or read as absent. A case is raw JSON that obj() parses and a record type wraps; the
 * getters then do the conversion under test. Where many inputs share one check, a _data method
 * fills a table and the method of the same base name runs once per row, fetching its columns by
 * name. The tests build their own records and need no order among themselves. The last one also
 * replaces the clock, because a message without a time takes the current one.
 */
#include "core/model/json_key_order.h"
#include "core/model/records.h"
#include "core/text/clock.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

// Stops the whole run on text that does not parse or whose top level is not an object. Without
// this a typo in a case would yield an empty object, and the tests that expect defaults would pass
// for the wrong reason.
QJsonObject obj(const QByteArray &text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        qFatal("bad test object %s", text.constData());
    return doc.object();
}

// Turns an object into one line of text, so that a mismatch prints readable JSON. QJsonObject
// holds its keys sorted, so expected texts must list keys in sorted order, without blanks.
QString compact(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

} // namespace

// Qt Test finds the private slots by name: a slot ending in _data fills the table for the slot
// without that ending, so the two must be renamed together. A new test needs its declaration here
// as well as its body below, since moc sees only this part.
class TestRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void approval();
    void reviewDefaults();
    void reviewAuthor_data();
    void reviewAuthor();
    void reviewReplyAndDecision_data();
    void reviewReplyAndDecision();
    void reviewFull();
    void plan_data();
    void plan();
    void guardrail_data();
    void guardrail();
    void fileLockAndFsEntry();
    void liveActivity_data();
    void liveActivity();
    void activityEntry_data();
    void activityEntry();
    void activityEntryFields();
    void planWindow_data();
    void planWindow();
    void planUsage();
    void cliProfileName_data();
    void cliProfileName();
    void cliProfileFields();
    // This slot has the same name as the free function it tests, so the call in its body needs a
    // leading :: to reach that function.
    void fieldKeyOrders_data();
    void fieldKeyOrders();
    void apiProvider();
    void systemMessageTypes_data();
    void systemMessageTypes();
    void messageTimeInMs();
};

// moc reads the declarations only: it cannot tokenize the JSON cases below.
#ifndef Q_MOC_RUN

void TestRecords::approval()
{
    const Approval a(obj(R"({"id": "3", "slot_id": 2, "created_at": 1.9e3, "tool": "Bash",
                             "input": "{\u0022command\u0022: \u0022ls\u0022}", "title": "t"})"));
    QCOMPARE(a.id(), 3);
    QCOMPARE(a.slotId(), 2);
    // Written as 1.9e3, a number with an exponent, and still read as the whole number 1900.
    QCOMPARE(a.createdAt(), 1900);
    QCOMPARE(a.tool(), QStringLiteral("Bash"));
    // The text was decoded into an object; the blank after the colon is gone because compact()
    // writes the object anew.
    QCOMPARE(compact(a.input()), QStringLiteral("{\"command\":\"ls\"}"));
    const Approval bare(QJsonObject{});
    QCOMPARE(bare.id(), 0);
    // A null and an empty QString compare equal, so this shows only that no text came back, not
    // which of the two it is.
    QCOMPARE(bare.tool(), QString());
    QVERIFY(bare.input().isEmpty());
}

void TestRecords::reviewDefaults()
{
    const Review r(QJsonObject{});
    // An absent round counts as the first one, not as 0, unlike the ids and times, which fall back
    // to 0 or an empty text.
    QCOMPARE(r.round(), 1);
    QCOMPARE(r.status(), QStringLiteral("pending"));
    QCOMPARE(r.kind(), QStringLiteral("other"));
    QCOMPARE(r.id(), QString());
    QCOMPARE(r.author().type(), QString());
    QCOMPARE(r.author().name(), QString());
    QVERIFY(r.waitingFor().isEmpty());
    QVERIFY(r.verdicts().isEmpty());
    // These four are optionals: absent must stay distinguishable from present but empty.
    QVERIFY(!r.notes());
    QVERIFY(!r.dispute());
    QVERIFY(!r.reply());
    QVERIFY(!r.decision());
    QCOMPARE(r.updatedAt(), 0);
}

void TestRecords::reviewAuthor_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("name");
    QTest::newRow("object") << QByteArray(R"({"requested_by": {"type": "slot", "name": "Ada"}})") << "Ada";
    // The author may arrive as JSON text inside a text field and gives the same result as the
    // plain object above.
    QTest::newRow("json text") << QByteArray(R"({"requested_by": "{\u0022type\u0022: \u0022slot\u0022, \u0022name\u0022: \u0022Ada\u0022}"})") << "Ada";
    // A text that is not JSON is not taken as the name itself; the author stays blank.
    QTest::newRow("bad text") << QByteArray(R"({"requested_by": "Ada"})") << "";
    QTest::newRow("number") << QByteArray(R"({"requested_by": 4})") << "";
}

void TestRecords::reviewAuthor()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, name);
    QCOMPARE(Review(obj(json)).author().name(), name);
}

void TestRecords::reviewReplyAndDecision_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("present");
    QTest::newRow("objects") << QByteArray(R"({"reply": {"a": 1}, "decision": {"b": 2}})") << true;
    // Unlike requested_by, these two fields accept only real objects. Even "{}", which would
    // decode to an object, counts as absent.
    QTest::newRow("json texts are not decoded") << QByteArray(R"({"reply": "{\u0022a\u0022: 1}", "decision": "{}"})") << false;
    QTest::newRow("lists") << QByteArray(R"({"reply": [], "decision": []})") << false;
    QTest::newRow("null") << QByteArray(R"({"reply": null, "decision": null})") << false;
}

void TestRecords::reviewReplyAndDecision()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, present);
    const Review r(obj(json));
    QCOMPARE(r.reply().has_value(), present);
    QCOMPARE(r.decision().has_value(), present);
}

void TestRecords::reviewFull()
{
    // Every field is present here, with a stray element in each list and the round as text, to
    // check the getters side by side.
    const Review r(obj(R"({"id": "r1", "title": "Draft", "kind": "code", "round": "2", "artifact": "a.md",
        "notes": "n", "dispute": "d", "status": "approved", "updated_at": 77,
        "waiting_for": [{"type": "human", "name": "me"}, 3, {"type": "slot", "name": "QA"}],
        "verdicts": [{"type": "slot", "name": "QA", "verdict": "approve", "points": "ok"}, "x"]})"));
    QCOMPARE(r.id(), QStringLiteral("r1"));
    QCOMPARE(r.title(), QStringLiteral("Draft"));
    QCOMPARE(r.kind(), QStringLiteral("code"));
    QCOMPARE(r.round(), 2);
    QCOMPARE(r.artifact(), QStringLiteral("a.md"));
    QCOMPARE(r.notes(), std::optional<QString>(QStringLiteral("n")));
    QCOMPARE(r.dispute(), std::optional<QString>(QStringLiteral("d")));
    QCOMPARE(r.status(), QStringLiteral("approved"));
    QCOMPARE(r.updatedAt(), 77);
    // Three elements went in; the number 3 between the two objects is skipped, so QA moves from
    // index 2 to index 1. Callers cannot use an index here to find the element in the raw list.
    QCOMPARE(r.waitingFor().size(), 2);
    QCOMPARE(r.waitingFor().at(1).name(), QStringLiteral("QA"));
    // The trailing "x" is not an object and is dropped in the same way.
    QCOMPARE(r.verdicts().size(), 1);
    QCOMPARE(r.verdicts().at(0).type(), QStringLiteral("slot"));
    QCOMPARE(r.verdicts().at(0).verdict(), QStringLiteral("approve"));
    QCOMPARE(r.verdicts().at(0).points(), QStringLiteral("ok"));
}

void TestRecords::plan_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("title");
    QTest::addColumn<qint64>("completion");
    QTest::addColumn<int>("items");
    QTest::addColumn<bool>("hasNested");
    // The title comes from the nested plan, completion and items from the outer object. Of the
    // three items the number 2 is dropped, which leaves 2.
    QTest::newRow("full") << QByteArray(R"({"plan": {"title": "Ship"}, "completion": 55, "items": [{}, 2, {}]})")
                          << "Ship" << qint64(55) << 2 << true;
    QTest::newRow("no nested plan, completion as text") << QByteArray(R"({"completion": "40"})") << "" << qint64(40)
                                                       << 0 << false;
    // The nested plan is not decoded from text, so both the title and the plan itself are missing.
    QTest::newRow("nested plan is a text") << QByteArray(R"({"plan": "{\u0022title\u0022: \u0022x\u0022}"})") << "" << qint64(0) << 0
                                           << false;
    // An empty nested plan still counts as present, though its title is blank. Items given as an
    // object yield an empty list, not its values.
    QTest::newRow("items not a list") << QByteArray(R"({"plan": {}, "items": {"a": {}}})") << "" << qint64(0) << 0
                                      << true;
}

void TestRecords::plan()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, title);
    QFETCH(qint64, completion);
    QFETCH(int, items);
    QFETCH(bool, hasNested);
    const Plan p(obj(json));
    QCOMPARE(p.title(), title);
    QCOMPARE(p.completion(), completion);
    QCOMPARE(p.items().size(), items);
    QCOMPARE(p.plan().has_value(), hasNested);
}

void TestRecords::guardrail_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("usageStatus");
    QTest::addColumn<bool>("adjustable");
    QTest::addColumn<QString>("action");
    QTest::newRow("empty") << QByteArray("{}") << "ok" << false << "monitor";
    // The number 1 counts as true, while the last row shows that the text "true" does not.
    QTest::newRow("adjustable 1") << QByteArray(R"({"adjustable": 1, "action": "block"})") << "ok" << true << "block";
    QTest::newRow("usage object") << QByteArray(R"({"usage": {"status": "warn", "current": 1}})") << "warn" << false
                                  << "monitor";
    // Usage may be an object or JSON text that holds one; the status is found in both.
    QTest::newRow("usage as json text") << QByteArray(R"({"usage": "{\u0022status\u0022: \u0022hit\u0022}"})") << "hit" << false
                                        << "monitor";
    QTest::newRow("adjustable text") << QByteArray(R"({"adjustable": "true"})") << "ok" << false << "monitor";
}

void TestRecords::guardrail()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, usageStatus);
    QFETCH(bool, adjustable);
    QFETCH(QString, action);
    const Guardrail g(obj(json));
    QCOMPARE(g.usageStatus(), usageStatus);
    QCOMPARE(g.adjustable(), adjustable);
    QCOMPARE(g.action(), action);
}

void TestRecords::fileLockAndFsEntry()
{
    QCOMPARE(FileLock(obj(R"({"held_by_slot": "3"})")).heldBySlot(), 3);
    // A lock without a holder reads as slot 0, so 0 has to be understood as no slot.
    QCOMPARE(FileLock(QJsonObject{}).heldBySlot(), 0);
    QCOMPARE(FsEntry(obj(R"({"name": "a.txt", "type": "file"})")).name(), QStringLiteral("a.txt"));
    QCOMPARE(FsEntry(QJsonObject{}).name(), QString());
    // Records without getters still keep their object for views to read.
    QCOMPARE(Knowledge(obj(R"({"key": "k"})")).json().value(QLatin1String("key")).toString(), QStringLiteral("k"));
}

void TestRecords::liveActivity_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QString>("phase");
    QTest::addColumn<bool>("hasSince");
    QTest::addColumn<qint64>("since");
    // Where hasSince is false the last column is only a filler and is not compared.
    QTest::newRow("empty: since is none, not 0") << QByteArray("{}") << false << "idle" << false << qint64(0);
    QTest::newRow("since zero is kept") << QByteArray(R"({"since": 0})") << false << "idle" << true << qint64(0);
    QTest::newRow("busy") << QByteArray(R"({"busy": true, "phase": "tool", "since": "1700"})") << true << "tool" << true
                          << qint64(1700);
    // A text that is no number gives none rather than 0, because 0 is a time that can really be
    // given, as the row with since zero shows.
    QTest::newRow("since unparsable") << QByteArray(R"({"since": "soon"})") << false << "idle" << false << qint64(0);
}

void TestRecords::liveActivity()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, busy);
    QFETCH(QString, phase);
    QFETCH(bool, hasSince);
    QFETCH(qint64, since);
    const LiveActivity a(obj(json));
    QCOMPARE(a.busy(), busy);
    QCOMPARE(a.phase(), phase);
    QCOMPARE(a.since().has_value(), hasSince);
    // Reading an empty optional is undefined, so the value is compared only in rows that expect
    // one.
    if (hasSince)
        QCOMPARE(*a.since(), since);
    // No row sets text or tool, so these two hold for the whole table. The phase "tool" in the
    // busy row is a separate field and must not show up as a tool.
    QCOMPARE(a.text(), QString());
    QVERIFY(!a.tool());
}

void TestRecords::activityEntry_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("data");
    QTest::newRow("object") << QByteArray(R"({"data": {"tool_use_id": "t1"}})") << R"({"tool_use_id":"t1"})";
    QTest::newRow("text of an empty object") << QByteArray(R"({"data": "{}"})") << "{}";
    QTest::newRow("text of an object") << QByteArray(R"({"data": "{\u0022a\u0022: [1]}"})") << R"({"a":[1]})";
    // Text that fails to parse gives an empty object, the same result as an absent field, so a
    // caller cannot tell the two apart from data() alone.
    QTest::newRow("invalid json text") << QByteArray(R"({"data": "{nope"})") << "{}";
    QTest::newRow("absent") << QByteArray("{}") << "{}";
}

void TestRecords::activityEntry()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, data);
    QCOMPARE(compact(ActivityEntry(obj(json)).data()), data);
}

void TestRecords::activityEntryFields()
{
    // The three numbers come in three forms, a plain integer, a text and a double with a zero
    // fraction, and all are read as whole numbers.
    const ActivityEntry e(obj(R"({"id": 5, "ts": "1000", "slot_id": 2.0, "title": "Edit", "detail": "a.cpp"})"));
    QCOMPARE(e.id(), 5);
    QCOMPARE(e.ts(), 1000);
    QCOMPARE(e.slotId(), 2);
    QCOMPARE(e.title(), QStringLiteral("Edit"));
    QCOMPARE(e.detail(), std::optional<QString>(QStringLiteral("a.cpp")));
    QVERIFY(!ActivityEntry(QJsonObject{}).detail());
}

void TestRecords::planWindow_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("present");
    QTest::addColumn<double>("used");
    QTest::newRow("integer") << QByteArray(R"({"usedPercent": 87})") << true << 87.0;
    QTest::newRow("double") << QByteArray(R"({"usedPercent": 12.5})") << true << 12.5;
    // Stricter than the whole-number getters: a plan's completion of "40" is read as 40, but a
    // percentage given as text is treated as absent.
    QTest::newRow("text gives none") << QByteArray(R"({"usedPercent": "87"})") << false << 0.0;
    QTest::newRow("absent") << QByteArray("{}") << false << 0.0;
}

void TestRecords::planWindow()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, present);
    QFETCH(double, used);
    const std::optional<double> got = PlanWindow(obj(json)).usedPercent();
    QCOMPARE(got.has_value(), present);
    if (present)
        QCOMPARE(*got, used);
}

void TestRecords::planUsage()
{
    // The 1 for ok counts as true, and the "x" between the two windows is skipped, so "week" ends
    // up at index 1.
    const PlanUsage u(obj(R"({"provider": "claude", "ok": 1, "windows": [{"label": "5h"}, "x", {"label": "week"}]})"));
    QCOMPARE(u.provider(), QStringLiteral("claude"));
    QVERIFY(u.ok());
    QCOMPARE(u.windows().size(), 2);
    QCOMPARE(u.windows().at(1).label(), QStringLiteral("week"));
    const PlanUsage bare(QJsonObject{});
    QVERIFY(!bare.ok());
    QVERIFY(bare.windows().isEmpty());
    QCOMPARE(bare.provider(), QString());
}

void TestRecords::cliProfileName_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("name");
    QTest::newRow("name") << QByteArray(R"({"name": "Codex CLI", "id": "codex"})") << "Codex CLI";
    QTest::newRow("only id") << QByteArray(R"({"id": "codex"})") << "codex";
    QTest::newRow("neither") << QByteArray("{}") << "";
    // The id stands in only when the name is missing. A name that is present but empty is kept, so
    // the test is for presence and not for blankness.
    QTest::newRow("empty name kept") << QByteArray(R"({"name": "", "id": "codex"})") << "";
}

void TestRecords::cliProfileName()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, name);
    QCOMPARE(CliProfile(obj(json)).name(), name);
    // Both record types follow the same naming rule, so one table serves them both.
    QCOMPARE(ApiProvider(obj(json)).name(), name);
}

void TestRecords::cliProfileFields()
{
    // Without an mcp object the kind is the word "none", not an empty text, and the output kind
    // falls back to "text".
    const CliProfile bare{QJsonObject{}};
    QCOMPARE(bare.mcpKind(), QStringLiteral("none"));
    QCOMPARE(bare.mcpPath(), QString());
    QCOMPARE(bare.output(), QStringLiteral("text"));
    QCOMPARE(bare.command(), QString());
    QCOMPARE(bare.install(), QString());
    QVERIFY(bare.env().isEmpty());
    QVERIFY(bare.args().isEmpty());

    // Mixes value types on purpose: a number among the args, and a number, a text and a boolean in
    // the environment.
    const CliProfile p(obj(R"({"command": "aider", "install": "pip install aider", "args": ["--yes", 2],
        "model_args": ["--model", "{model}"], "models": ["a"], "state_dirs": ["~/.aider"],
        "env": {"N": 1, "S": "s", "B": true}, "output": "json", "mcp": {"kind": "json", "path": "~/.mcp.json"}})"));
    QCOMPARE(p.command(), QStringLiteral("aider"));
    QCOMPARE(p.install(), QStringLiteral("pip install aider"));
    // Elements that are not texts are converted, not dropped: 2 becomes "2". This differs from the
    // lists of objects above, where an element of the wrong type disappears.
    QCOMPARE(p.args(), (QStringList{QStringLiteral("--yes"), QStringLiteral("2")}));
    QCOMPARE(p.modelArgs(), (QStringList{QStringLiteral("--model"), QStringLiteral("{model}")}));
    QCOMPARE(p.models(), QStringList{QStringLiteral("a")});
    QCOMPARE(p.stateDirs(), QStringList{QStringLiteral("~/.aider")});
    // Without a known order the environment comes by name; with one, in that order, and keys
    // the order does not name (or names twice, or names wrongly) come after, by name.
    using Env = QList<QPair<QString, QString>>;
    QCOMPARE(p.env(), (Env{{QStringLiteral("B"), QStringLiteral("true")},
                           {QStringLiteral("N"), QStringLiteral("1")},
                           {QStringLiteral("S"), QStringLiteral("s")}}));
    // p is const, so the order is set on a copy.
    CliProfile ordered = p;
    // Traced: S and N are taken in turn, the second S is skipped as already taken, "gone" has no
    // value in the environment, and B, which the order leaves out, comes last.
    ordered.setEnvOrder({QStringLiteral("S"), QStringLiteral("N"), QStringLiteral("S"), QStringLiteral("gone")});
    QCOMPARE(ordered.env(), (Env{{QStringLiteral("S"), QStringLiteral("s")},
                                 {QStringLiteral("N"), QStringLiteral("1")},
                                 {QStringLiteral("B"), QStringLiteral("true")}}));
    QCOMPARE(p.output(), QStringLiteral("json"));
    QCOMPARE(p.mcpKind(), QStringLiteral("json"));
    QCOMPARE(p.mcpPath(), QStringLiteral("~/.mcp.json"));
    // A text where the mcp object belongs is not taken as the kind, even though "json" is a valid
    // one.
    QCOMPARE(CliProfile(obj(R"({"mcp": "json"})")).mcpKind(), QStringLiteral("none"));
}

// A parsed QJsonObject sorts its keys and loses the order they were written in, so that order has
// to be taken from the raw answer. The expected value holds one list of keys per element of the
// answer's list.
void TestRecords::fieldKeyOrders_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QList<QStringList>>("orders");
    // ZED stays ahead of ALPHA, as written. The second element has no env and still gets an empty
    // list, so that list i belongs to element i.
    QTest::newRow("result list, written order")
        << QByteArray(R"({"ok":true,"result":[{"id":"a","env":{"ZED":"1","ALPHA":"2","MID":3}},{"id":"b"}]})")
        << QList<QStringList>{{"ZED", "ALPHA", "MID"}, {}};
    // Keys come back with their escapes resolved. The repeated key is listed once, at the place
    // where it first appears, so two keys remain out of three.
    QTest::newRow("result after other keys, escaped key, repeated key")
        << QByteArray(R"({"result":[{"env":{"A\u00e9":"x","B\"q":"y","A\u00e9":"z"},"id":"c"}],"ok":true})")
        << QList<QStringList>{{QStringLiteral("Aé"), QStringLiteral("B\"q")}};
    // The list may also stand at the top level without a result around it. Four elements give four
    // empty lists, even for the 7, which keeps the positions aligned.
    QTest::newRow("a bare list, env not an object, not an element object")
        << QByteArray(R"([{"env":["X=1"]},{"env":null},7,{"env":{}}])") << QList<QStringList>{{}, {}, {}, {}};
    // A result that is an object has no elements to line up with, so the outcome is no lists at
    // all, which is different from a list of empty ones.
    QTest::newRow("no list") << QByteArray(R"({"ok":true,"result":{"env":{"A":1}}})") << QList<QStringList>{};
    // The text breaks off after A was read. The partial finding is discarded, so a caller never
    // gets an order from a cut-off answer.
    QTest::newRow("broken text") << QByteArray(R"({"result":[{"env":{"A":1,)") << QList<QStringList>{};
    QTest::newRow("empty") << QByteArray() << QList<QStringList>{};
}

void TestRecords::fieldKeyOrders()
{
    QFETCH(QByteArray, answer);
    QFETCH(QList<QStringList>, orders);
    QCOMPARE(::fieldKeyOrders(answer, QLatin1String("env")), orders);
}

void TestRecords::apiProvider()
{
    const ApiProvider p(obj(R"({"id": "ds", "models": ["chat", 3], "base_url": "http://127.0.0.1:1"})"));
    QCOMPARE(p.id(), QStringLiteral("ds"));
    // With no name given, the id is used, as in the naming table above.
    QCOMPARE(p.name(), QStringLiteral("ds"));
    QCOMPARE(p.models(), (QStringList{QStringLiteral("chat"), QStringLiteral("3")}));
    QVERIFY(ApiProvider(QJsonObject{}).models().isEmpty());
}

void TestRecords::systemMessageTypes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("system");
    for (const char *t : {"system", "control", "team_change", "role_assignment", "rename", "release"})
        QTest::newRow(t) << QString::fromLatin1(t) << true;
    // Same lengths as system types, near misses and the ordinary kinds.
    for (const char *t : {"chat", "", "System", "systen", "renamed", "releasE", "team-change", "role_assignmenT",
                          "broadcast", "feedback", "approval", "task_complete", "review_request"})
        QTest::newRow(t[0] ? t : "empty") << QString::fromLatin1(t) << false;
}

void TestRecords::systemMessageTypes()
{
    QFETCH(QString, type);
    QFETCH(bool, system);
    // The match is exact in case and length: "System", "renamed" and "team-change" each differ
    // only slightly from a system type and must be refused.
    QCOMPARE(isSystemMessageType(type), system);
}

void TestRecords::messageTimeInMs()
{
    // The instant in ms is the date-time's, for the fast form, another form and none at all.
    const Message fast(obj(R"({"id": 1, "sent_at": "2024-03-05T12:00:00.250Z"})"));
    // Compares the two getters with each other, and the next line compares with an independently
    // built time, since both getters could agree on a wrong value.
    QCOMPARE(fast.sentAtMs(), fast.sentAt().toMSecsSinceEpoch());
    QCOMPARE(fast.sentAtMs(), QDateTime(QDate(2024, 3, 5), QTime(12, 0, 0, 250), QTimeZone::utc()).toMSecsSinceEpoch());
    // 14:00 at two hours ahead of UTC is 12:00 UTC. A reader that ignored the offset would be two
    // hours off.
    const Message offset(obj(R"({"id": 2, "sent_at": "2024-03-05T14:00:00+02:00"})"));
    QCOMPARE(offset.sentAtMs(), QDateTime(QDate(2024, 3, 5), QTime(12, 0), QTimeZone::utc()).toMSecsSinceEpoch());
    // Without a time: the moment it was first read, the same when read again later.
    ClockOverride clock(1700000000003);
    const Message none(obj(R"({"id": 3, "text": "no time, read in ms"})"));
    // This first read is what fixes the time, so the clock must already be overridden when it
    // happens.
    QCOMPARE(none.sentAtMs(), qint64(1700000000003));
    clock.advance(60000);
    // The clock now stands at 1700000060003; a getter that asked it again would return that value
    // and the message would appear to move.
    QCOMPARE(none.sentAtMs(), qint64(1700000000003));
    // sentAt() is called here for the first time on this message, after the clock moved, and must
    // still give the instant that sentAtMs() fixed.
    QCOMPARE(none.sentAtMs(), none.sentAt().toMSecsSinceEpoch());
}

#endif


// Runs the tests with a core application only, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
