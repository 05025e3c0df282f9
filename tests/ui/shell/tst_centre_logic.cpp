/*
 * Checks the rules of the session centre as plain functions: which tab is shown and what its pill
 * says, the status word and tone, the bar controls, the release counts, the banners and the
 * stripping of tags. Rows that need a model hold small JSON texts, which stateOf() and sessionOf()
 * turn into model objects; the functions under test then return values that are compared directly,
 * so no widget is built. The application language is shared by all tests. Most expected texts are
 * English, so init() sets that language again before every test function and data row, even after
 * a test has switched it.
 */
#include "core/model/dashboard_state.h"
#include "core/text/i18n.h"
#include "tests/support/bare_names.h"
#include "ui/shell/centre_logic.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace centre;

namespace {

// Malformed text, or JSON that is not an object, gives an empty object here, because fromJson()
// then returns a null document or object() finds no object. A typo in a row therefore acts like
// "{}" and shows up only if the expected values differ from those of an empty state.
DashboardState stateOf(const char *json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(json));
    return DashboardState(doc.object());
}

// Treats malformed text the same way as stateOf(): it becomes an empty session, the same as "{}".
Session sessionOf(const char *json)
{
    return Session(QJsonDocument::fromJson(QByteArray(json)).object());
}

} // namespace

// Qt Test runs the private slots in the order they are declared and pairs each slot with the one
// of the same name plus "_data", which fills its table. The columns are fetched by name and exact
// type, so a renamed column or a changed type has to be edited in both slots.
class TestCentreLogic : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each data row as well as before each plain test, so a language set
    // by one test can't leak into the next, even when that test stops early on a failure.
    void init() { setAppLang(QStringLiteral("en")); }

    void tabsInOrder()
    {
        // The order matters as well as the content: tabIndex() is expected to give positions in
        // this list, such as 3 for "terminal" and 9 for "stats".
        QCOMPARE(tabIds(), (QStringList{QStringLiteral("chat"), QStringLiteral("activity"), QStringLiteral("changes"),
                                        QStringLiteral("terminal"), QStringLiteral("agents"), QStringLiteral("plan"),
                                        QStringLiteral("reviews"), QStringLiteral("knowledge"), QStringLiteral("files"),
                                        QStringLiteral("stats")}));
        // The label can differ from the id: "files" reads "Locks" and "stats" reads "Usage". An id
        // that is not in the list gives an empty label.
        QCOMPARE(tabSourceLabel(QStringLiteral("files")), QStringLiteral("Locks"));
        QCOMPARE(tabSourceLabel(QStringLiteral("stats")), QStringLiteral("Usage"));
        QCOMPARE(tabSourceLabel(QStringLiteral("knowledge")), QStringLiteral("Knowledge"));
        QCOMPARE(tabSourceLabel(QStringLiteral("nope")), QString());
    }

    void tabClamping_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("index");
        QTest::newRow("chat") << "chat" << "chat" << 0;
        QTest::newRow("stats is last") << "stats" << "stats" << 9;
        QTest::newRow("files") << "files" << "files" << 8;
        // "Locks" is the label of the "files" tab, not an id, so passing "locks" is as unknown as
        // any other word and leads to chat at index 0.
        QTest::newRow("unknown falls back to chat") << "locks" << "chat" << 0;
        QTest::newRow("empty falls back to chat") << "" << "chat" << 0;
        QTest::newRow("letter case matters") << "Chat" << "chat" << 0;
        QTest::newRow("terminal") << "terminal" << "terminal" << 3;
    }
    // The id and the index are checked for the same input because they must fall back together: an
    // unknown id gives "chat" and 0, not "chat" with an index of -1.
    void tabClamping()
    {
        QFETCH(QString, tab);
        QFETCH(QString, shown);
        QFETCH(int, index);
        QCOMPARE(shownTab(tab), shown);
        QCOMPARE(tabIndex(tab), index);
    }

    // Each row gives the state as JSON, the two counts that are passed separately from it, the tab
    // to ask about, the expected pill text and whether that text is an alert.
    void tabBadges_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("changes");
        QTest::addColumn<int>("terminals");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<bool>("alert");

        const QByteArray empty = "{}";
        // Zero counts: four tabs always show their pill, five show none, the plan shows "-".
        QTest::newRow("chat 0") << empty << 0 << 0 << "chat" << "0" << false;
        QTest::newRow("agents 0") << empty << 0 << 0 << "agents" << "0" << false;
        QTest::newRow("knowledge 0") << empty << 0 << 0 << "knowledge" << "0" << false;
        QTest::newRow("locks 0") << empty << 0 << 0 << "files" << "0" << false;
        QTest::newRow("activity none") << empty << 0 << 0 << "activity" << "" << false;
        QTest::newRow("changes none") << empty << 0 << 0 << "changes" << "" << false;
        QTest::newRow("terminal none") << empty << 0 << 0 << "terminal" << "" << false;
        QTest::newRow("reviews none") << empty << 0 << 0 << "reviews" << "" << false;
        QTest::newRow("usage none") << empty << 0 << 0 << "stats" << "" << false;
        QTest::newRow("plan missing") << empty << 0 << 0 << "plan" << "-" << false;
        // Both outside counts are 3 here, so the empty result shows that they do not spill over to
        // a tab with an unknown id.
        QTest::newRow("unknown tab") << empty << 3 << 3 << "weird" << "" << false;

        // Nine messages go in and six types are skipped: system, control, team_change,
        // role_assignment, rename and release. The chat, the question and the message without any
        // msg_type remain, which gives 3.
        QTest::newRow("chat skips system types")
            << QByteArray(R"({"messages":[{"msg_type":"chat"},{"msg_type":"system"},{"msg_type":"control"},
                 {"msg_type":"team_change"},{"msg_type":"role_assignment"},{"msg_type":"rename"},
                 {"msg_type":"release"},{},{"msg_type":"question"}]})")
            << 0 << 0 << "chat" << "3" << false;
        // The "!" after the number marks an alert. Two approvals give "2!", while an empty list
        // gives an empty pill, as in the row "activity none".
        QTest::newRow("activity approvals")
            << QByteArray(R"({"approvals":[{"id":1},{"id":2}]})") << 0 << 0 << "activity" << "2!" << true;
        // This count comes from BadgeInputs, not from the state, which is why the JSON can stay
        // empty. The same holds for the terminal count in the next row.
        QTest::newRow("changes count") << empty << 7 << 0 << "changes" << "7" << false;
        QTest::newRow("terminal count") << empty << 0 << 2 << "terminal" << "2" << false;
        // Slots 1 and 3 are counted. Slot 4 has no status and is treated as not connected, so the
        // result is 2 out of four.
        QTest::newRow("agents connected only")
            << QByteArray(R"({"slots":[{"id":1,"status":"connected"},{"id":2,"status":"disconnected"},
                 {"id":3,"status":"connected"},{"id":4}]})")
            << 0 << 0 << "agents" << "2" << false;
        // A completion value alone is not enough: without the nested "plan" object the pill stays
        // at "-", as if there were no plan.
        QTest::newRow("plan without inner plan") << QByteArray(R"({"plan":{"completion":40}})") << 0 << 0 << "plan"
                                                 << "-" << false;
        QTest::newRow("plan with inner plan")
            << QByteArray(R"({"plan":{"completion":40,"plan":{"title":"x"}}})") << 0 << 0 << "plan" << "40%" << false;
        // An empty nested object already counts as a plan, and a missing completion reads as 0,
        // hence "0%" and not "-".
        QTest::newRow("plan 0 percent")
            << QByteArray(R"({"plan":{"plan":{}}})") << 0 << 0 << "plan" << "0%" << false;
        // As soon as one review is disputed, the pill counts the disputed ones and not the total:
        // two of five give "2!", not "5".
        QTest::newRow("two disputed of five")
            << QByteArray(R"({"reviews":[{"status":"disputed"},{"status":"pending"},{"status":"disputed"},
                 {"status":"approved"},{}]})")
            << 0 << 0 << "reviews" << "2!" << true;
        // With no dispute the pill shows the total, and entries without a status are part of it:
        // four of these five have none.
        QTest::newRow("five reviews none disputed")
            << QByteArray(R"({"reviews":[{},{},{"status":"approved"},{},{}]})") << 0 << 0 << "reviews" << "5" << false;
        QTest::newRow("knowledge entries")
            << QByteArray(R"({"knowledge":[{"key":"a"},{"key":"b"}]})") << 0 << 0 << "knowledge" << "2" << false;
        // Two lists are added up: one locked file and two ownership patterns give 3.
        QTest::newRow("locks plus zones")
            << QByteArray(R"({"fileLocks":[{"path":"a"}],"fileOwnership":[{"pattern":"x"},{"pattern":"y"}]})")
            << 0 << 0 << "files" << "3" << false;
        // Only the exact words "warning" and "triggered" count. The near match "warn", the "ok"
        // entry and the entry without usage are left out, so five guardrails give "2!".
        QTest::newRow("guardrails warning and triggered")
            << QByteArray(R"({"guardrails":[{"usage":{"status":"warning"}},{"usage":{"status":"ok"}},
                 {"usage":{"status":"triggered"}},{"usage":{"status":"warn"}},{}]})")
            << 0 << 0 << "stats" << "2!" << true;
        QTest::newRow("guardrails all fine")
            << QByteArray(R"({"guardrails":[{"usage":{"status":"ok"}}]})") << 0 << 0 << "stats" << "" << false;
        // Knowledge entries that are not objects are dropped, so [1,2] counts as 0. The malformed
        // messages and slots are in the same state to show that they do not disturb the result;
        // their own pills are not checked here.
        QTest::newRow("lists of the wrong type")
            << QByteArray(R"({"messages":"x","slots":{"a":1},"knowledge":[1,2]})") << 0 << 0 << "knowledge" << "0"
            << false;
    }
    void tabBadges()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, changes);
        QFETCH(int, terminals);
        QFETCH(QString, tab);
        QFETCH(QString, badge);
        QFETCH(bool, alert);
        const DashboardState state = stateOf(json.constData());
        // BadgeInputs is filled by position, changes first and terminals second. Both are ints, so
        // a swap would still compile; the rows "changes count" and "terminal count" would catch
        // it, as each sets just one of the two.
        const QString got = tabBadge(tab, state, BadgeInputs{changes, terminals});
        QCOMPARE(got, badge);
        // The alert is read from the finished text alone, so a change to the "!" form in
        // tabBadge() has to be matched in badgeAlerts().
        QCOMPARE(badgeAlerts(got), alert);
    }

    // The rows fix an order of precedence: archived, then waiting for the human, then paused, then
    // completed, and active when nothing else applies.
    void statusWord_data()
    {
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<QByteArray>("session");
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("tone");

        // This is a fragment without its outer braces; the rows add "{" and "}" around it. Both
        // "approved" and "released" are present because either one counts as finished for a
        // disconnected slot.
        const QByteArray allDone = R"("slots":[{"id":1,"status":"disconnected","task_state":"approved"},
                                    {"id":2,"status":"disconnected","task_state":"released"}])";
        QTest::newRow("absent status is active") << QByteArray("{}") << QByteArray("{}") << "active"
                                                 << int(Tone::Green);
        // A status that is not a string is treated like a missing one, so the number 3 ends up as
        // active.
        QTest::newRow("non-text status is active") << QByteArray("{}") << QByteArray(R"({"status":3})") << "active"
                                                   << int(Tone::Green);
        QTest::newRow("archived beats awaiting")
            << QByteArray(R"({"awaitingHuman":true})") << QByteArray(R"({"status":"archived"})") << "archived"
            << int(Tone::Grey);
        QTest::newRow("awaiting beats paused")
            << QByteArray(R"({"awaitingHuman":true})") << QByteArray(R"({"status":"paused"})") << "waiting for you"
            << int(Tone::Purple);
        QTest::newRow("paused") << QByteArray("{}") << QByteArray(R"({"status":"paused"})") << "paused"
                                << int(Tone::Amber);
        QTest::newRow("paused beats completed") << QByteArray("{" + allDone + "}")
                                                << QByteArray(R"({"status":"paused"})") << "paused" << int(Tone::Amber);
        // The session itself still says "active"; "completed" is derived from the slots and wins
        // over that word.
        QTest::newRow("all disconnected and approved is completed")
            << QByteArray("{" + allDone + "}") << QByteArray(R"({"status":"active"})") << "completed"
            << int(Tone::Green);
        // Slot 2 has approved work but is still connected, and that alone keeps the session from
        // being completed.
        QTest::newRow("one still connected is active")
            << QByteArray(R"({"slots":[{"id":1,"status":"disconnected","task_state":"approved"},
                 {"id":2,"status":"connected","task_state":"approved"}]})")
            << QByteArray("{}") << "active" << int(Tone::Green);
        // A plain "every slot is done" test is true for an empty list, so having no slots needs
        // its own rule; otherwise a new session would start as completed.
        QTest::newRow("no slots is not completed") << QByteArray(R"({"slots":[]})") << QByteArray("{}") << "active"
                                                   << int(Tone::Green);
        QTest::newRow("other status word") << QByteArray("{}") << QByteArray(R"({"status":"frozen"})") << "active"
                                           << int(Tone::Green);
        // The flag may also arrive as a number: 1 counts as true.
        QTest::newRow("awaiting as 1") << QByteArray(R"({"awaitingHuman":1})") << QByteArray("{}")
                                       << "waiting for you" << int(Tone::Purple);
    }
    void statusWord()
    {
        QFETCH(QByteArray, state);
        QFETCH(QByteArray, session);
        QFETCH(QString, word);
        QFETCH(int, tone);
        const QString got = sessionBadge(stateOf(state.constData()), sessionOf(session.constData()));
        QCOMPARE(got, word);
        // The tone is looked up from the word that sessionBadge() returned, so the two functions
        // are tested as a chain. Tone is compared as an int because the table column is an int.
        QCOMPARE(int(statusTone(got)), tone);
    }

    // The limit is exclusive: 1049 is compact and 1050 is not.
    void compact_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("compact");
        QTest::newRow("0") << 0 << true;
        QTest::newRow("1049") << 1049 << true;
        QTest::newRow("1050") << 1050 << false;
        QTest::newRow("1051") << 1051 << false;
        QTest::newRow("wide") << 2400 << false;
    }
    void compact()
    {
        QFETCH(int, width);
        QFETCH(bool, compact);
        QCOMPARE(compactBar(width), compact);
    }

    // Pause and resume are never both on in these rows, and an archived session has neither.
    void barControls_data()
    {
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<QByteArray>("session");
        QTest::addColumn<bool>("pause");
        QTest::addColumn<bool>("resume");
        QTest::addColumn<bool>("addAgent");
        QTest::addColumn<bool>("qa");
        QTest::newRow("active") << QByteArray("{}") << QByteArray("{}") << true << false << true << false;
        QTest::newRow("paused") << QByteArray("{}") << QByteArray(R"({"status":"paused"})") << false << true << true
                                << false;
        // Archived wins over awaitingHuman here too: pause, resume and adding an agent are all
        // off.
        QTest::newRow("archived and awaiting")
            << QByteArray(R"({"awaitingHuman":true})") << QByteArray(R"({"status":"archived"})") << false << false
            << false << false;
        // Q&A mode is reported on its own and leaves the other controls as they are for an active
        // session.
        QTest::newRow("q&a on") << QByteArray(R"({"qaMode":true})") << QByteArray("{}") << true << false << true
                                << true;
    }
    void barControls()
    {
        QFETCH(QByteArray, state);
        QFETCH(QByteArray, session);
        QFETCH(bool, pause);
        QFETCH(bool, resume);
        QFETCH(bool, addAgent);
        QFETCH(bool, qa);
        // The namespace has to be written out: inside the class the plain name barControls finds
        // this test slot first, which takes no arguments, and the call would not compile.
        const BarControls c = centre::barControls(stateOf(state.constData()), sessionOf(session.constData()));
        QCOMPARE(c.pause, pause);
        QCOMPARE(c.resume, resume);
        QCOMPARE(c.addAgent, addAgent);
        QCOMPARE(c.qaMode, qa);
    }

    void release_data()
    {
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<int>("approved");
        QTest::addColumn<int>("busy");
        QTest::addColumn<QString>("approvedText");
        QTest::addColumn<QString>("allText");
        QTest::newRow("no slots") << QByteArray("{}") << 0 << 0 << "Release all approved  (0)" << "Release all  (0)";
        // Idle and released slots count for neither button, so both stay at 0.
        QTest::newRow("idle and released only")
            << QByteArray(R"({"slots":[{"id":1,"task_state":"idle"},{"id":2,"task_state":"released"}]})") << 0 << 0
            << "Release all approved  (0)" << "Release all  (0)";
        // Slots 1 and 4 are approved, which gives 2. Busy includes those two as well as the
        // working slot 2, which gives 3, so the two counts overlap and must not be added together.
        QTest::newRow("mixed")
            << QByteArray(R"({"slots":[{"id":1,"task_state":"approved"},{"id":2,"task_state":"working"},
                 {"id":3,"task_state":"idle"},{"id":4,"task_state":"approved"},{"id":5,"task_state":"released"}]})")
            << 2 << 3 << "Release all approved  (2)" << "Release all  (3)";
    }
    void release()
    {
        QFETCH(QByteArray, state);
        QFETCH(int, approved);
        QFETCH(int, busy);
        QFETCH(QString, approvedText);
        QFETCH(QString, allText);
        const ReleaseCounts c = releaseCounts(stateOf(state.constData()));
        QCOMPARE(c.approved, approved);
        QCOMPARE(c.busy, busy);
        // The texts are built from the counts just checked, so a wrong count is reported first as
        // a number. The two spaces before the bracket are part of the expected text.
        QCOMPARE(releaseApprovedText(c.approved), approvedText);
        QCOMPARE(releaseAllText(c.busy), allText);
    }

    // The kinds are kept as ints, so a whole list can be one column and be compared in one step,
    // including its order and length.
    void bannerTable_data()
    {
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QList<int>>("kinds");

        QTest::newRow("none") << QByteArray("{}") << "chat" << QList<int>{};
        QTest::newRow("awaiting") << QByteArray(R"({"awaitingHuman":true})") << "chat"
                                  << QList<int>{int(BannerKind::AwaitingHuman)};
        QTest::newRow("q&a") << QByteArray(R"({"qaMode":true})") << "chat" << QList<int>{int(BannerKind::QaMode)};
        QTest::newRow("broker missing") << QByteArray(R"({"brokerMissing":["qa"]})") << "chat"
                                        << QList<int>{int(BannerKind::BrokerOutdated)};
        // The key being present is not enough: an empty list raises no banner.
        QTest::newRow("empty broker missing") << QByteArray(R"({"brokerMissing":[]})") << "chat" << QList<int>{};
        QTest::newRow("approvals off activity") << QByteArray(R"({"approvals":[{"id":1}]})") << "agents"
                                                << QList<int>{int(BannerKind::Approvals)};
        // The approvals banner is left out on the activity tab; the row before has the same state
        // on another tab and does get it.
        QTest::newRow("approvals on activity") << QByteArray(R"({"approvals":[{"id":1}]})") << "activity"
                                               << QList<int>{};
        // The keys are written in the reverse of the expected order, which shows that the banner
        // order is fixed and does not follow the JSON.
        QTest::newRow("all four in order")
            << QByteArray(R"({"approvals":[{"id":1}],"brokerMissing":["x"],"qaMode":true,"awaitingHuman":true})")
            << "chat"
            << QList<int>{int(BannerKind::AwaitingHuman), int(BannerKind::QaMode), int(BannerKind::BrokerOutdated),
                          int(BannerKind::Approvals)};
    }
    void bannerTable()
    {
        QFETCH(QByteArray, state);
        QFETCH(QString, tab);
        QFETCH(QList<int>, kinds);
        QList<int> got;
        for (const Banner &b : banners(stateOf(state.constData()), tab))
            got.append(int(b.kind));
        QCOMPARE(got, kinds);
    }

    // Looks at the texts, tones and actions that bannerTable() leaves out, with all four banners
    // raised at once.
    void bannerContents()
    {
        const QList<Banner> all = banners(
            stateOf(R"({"approvals":[{"id":1}],"brokerMissing":["qa_reply_tool"],"qaMode":true,"awaitingHuman":true})"),
            QStringLiteral("chat"));
        // A failed QCOMPARE returns from the function, so this check also protects the fixed
        // indexes below from reading past the end of the list.
        QCOMPARE(all.size(), 4);
        QCOMPARE(all[0].title, QStringLiteral("⚠ Waiting for your approval"));
        QCOMPARE(int(all[0].tone), int(Tone::Purple));
        QCOMPARE(all[0].actions, (QList<BannerAction>{BannerAction::SendBack, BannerAction::ApproveRelease}));
        // Of the two actions on the first banner, only the approving one is drawn filled.
        QVERIFY(!bannerActionFilled(BannerAction::SendBack));
        QVERIFY(bannerActionFilled(BannerAction::ApproveRelease));
        QCOMPARE(all[1].title, QStringLiteral("✋ Q&A mode — work is on hold"));
        QCOMPARE(int(all[1].tone), int(Tone::Blue));
        QCOMPARE(all[1].actions, QList<BannerAction>{BannerAction::EndQa});
        QCOMPARE(all[2].title, QStringLiteral("⚠ The broker runs older code"));
        // The missing broker features themselves are not listed.
        QVERIFY(!all[2].text.contains(QLatin1String("qa_reply_tool")));
        QVERIFY(all[2].text.startsWith(QLatin1String("It was started before an update")));
        QCOMPARE(int(all[2].tone), int(Tone::Amber));
        QCOMPARE(all[3].actions, QList<BannerAction>{BannerAction::Review});
        // Tapping the approvals banner leads to the activity tab, which is the tab where this
        // banner is not shown.
        QVERIFY(all[3].tapOpensActivity);
        QVERIFY(!all[0].tapOpensActivity);
        QCOMPARE(bannerActionLabel(BannerAction::Review), QStringLiteral("Review"));
        QCOMPARE(bannerActionLabel(BannerAction::EndQa), QStringLiteral("End Q&A, resume work"));
    }

    void approvalsBanner_data()
    {
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        // A fragment again: rows put "{" before it and a raw string starting with a comma after
        // it. The name slots is also a Qt keyword macro, so it works as a variable only in a build
        // with QT_NO_KEYWORDS.
        const QByteArray slots = R"("slots":[{"id":1,"display_name":"Ada"},{"id":2,"display_name":"Linus"}])";
        QTest::newRow("one step") << QByteArray("{" + slots + R"(,"approvals":[{"id":1,"slot_id":1,"title":"Run tests"}]})")
                                  << "✋ 1 step waiting for your approval" << "Ada: Run tests";
        // The title gives the full count of 4, but the text lists only the first three steps.
        // Names come from matching slot_id to the slot's id: 1 is Ada and 2 is Linus.
        QTest::newRow("four steps list three")
            << QByteArray("{" + slots + R"(,"approvals":[{"slot_id":1,"title":"a"},{"slot_id":2,"title":"b"},
                 {"slot_id":1,"title":"c"},{"slot_id":2,"title":"d"}]})")
            << "✋ 4 steps waiting for your approval" << "Ada: a · Linus: b · Ada: c";
        // Slot 9 does not exist and the second approval has no slot_id, so both names become "?".
        // The two spaces after the first "?:" are right: one ends the prefix before the empty
        // title and one begins the separator.
        QTest::newRow("unknown slot and no title")
            << QByteArray("{" + slots + R"(,"approvals":[{"slot_id":9},{"title":"x"}]})")
            << "✋ 2 steps waiting for your approval" << "?:  · ?: x";
    }
    void approvalsBanner()
    {
        QFETCH(QByteArray, state);
        QFETCH(QString, title);
        QFETCH(QString, text);
        // Any tab other than "activity" will do here, as the approvals banner is dropped on that
        // one.
        const QList<Banner> list = banners(stateOf(state.constData()), QStringLiteral("plan"));
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0].title, title);
        // The text goes through bare() before the comparison while the title is compared as it is,
        // so the expected texts hold what bare() leaves over.
        QCOMPARE(bare(list[0].text), text);
    }

    // Checks only what must hold whatever the translated wording is: the leading mark stays, the
    // English phrase is gone and the number is still in the title. A reworded translation
    // therefore does not break this test.
    void chineseBanner()
    {
        setAppLang(QStringLiteral("zh"));
        I18n::load();
        const QList<Banner> list = banners(stateOf(R"({"approvals":[{"id":1}]})"), QStringLiteral("chat"));
        QCOMPARE(list.size(), 1);
        QVERIFY(list[0].title.startsWith(QStringLiteral("✋ ")));
        QVERIFY(!list[0].title.contains(QLatin1String("waiting for your approval")));
        QVERIFY(list[0].title.contains(QLatin1String("1")));
    }

    void tags_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("bold") << "pick it under <b>To</b>; fine" << "pick it under To; fine";
        QTest::newRow("span") << "a <span class=\"mono\">x.txt</span> b" << "a x.txt b";
        // A lone "<" does not open a tag and has to survive, or ordinary text with a comparison in
        // it would lose its end.
        QTest::newRow("plain") << "1 < 2" << "1 < 2";
        QTest::newRow("empty") << "" << "";
    }
    void tags()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(withoutTags(in), out);
    }
};

// The guiless main creates only a QCoreApplication, so these tests need no display; a test that
// builds widgets can't be added here. The moc include that follows is needed because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestCentreLogic)
#include "tst_centre_logic.moc"
