// The team views' decisions as tables: the card buttons by task state, status and session, the
// roster menu by state, the roster's order, the subtitles, the usage line (limits of 0, none,
// NaN and infinity), the board's columns, the agent-type label, who a release reaches and the
// confirmations' texts.
#include "core/model/dashboard_state.h"
#include "core/text/i18n.h"
#include "tests/support/bare_names.h"
#include "ui/kit/dropdown.h"
#include "ui/kit/icons.h"
#include "ui/kit/widgets.h"
#include "ui/work/team/agent_actions.h"
#include "ui/work/team/agent_badges.h"
#include "ui/work/team/release_gate.h"
#include "ui/work/team/team_rules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <limits>

using namespace team;

namespace {

// Parses one JSON object into a Slot. A text that does not parse gives an empty object, so a typo
// in a row shows up as a slot without fields and not as a parse error.
Slot slotOf(const QByteArray &json)
{
    return Slot(QJsonDocument::fromJson(json).object());
}

// Reduces the buttons to their keys in the order given, so one QCOMPARE checks both which buttons
// there are and where they stand.
QStringList keysOf(const QList<CardButton> &buttons)
{
    QStringList out;
    for (const CardButton &b : buttons)
        out << b.key;
    return out;
}

// Does the same for slots, by their shown name; the order is kept, which rosterOrder() below
// depends on.
QStringList names(const QList<Slot> &slots)
{
    QStringList out;
    for (const Slot &s : slots)
        out << s.name();
    return out;
}

// A piece of JSON to be glued onto an open slot object: it starts with the comma and closes its
// own two braces, so a row that appends it must still add the slot's closing "}".
const QByteArray kWorkspace = R"(,"context_snapshot":{"workspace":{"path":"/p/w","branch":"agent/x"}})";

} // namespace

// Each slot ending in _data fills a table, and Qt Test runs the slot of the same name once per
// row, with QFETCH reading the columns by name. The slots without a table run once. Everything
// here is called directly on slots parsed from JSON, so no controller or backend is needed.
class TestTeamRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests. The language is fixed to English because the expected labels and
    // sentences below are compared letter by letter.
    void initTestCase()
    {
        I18n::load();
        setAppLang(QStringLiteral("en"));
    }

    // The rows vary one condition at a time. A disconnected agent swaps take-offline for
    // bring-online, a paused one swaps pause for resume, and sendback comes with
    // done_pending_review or approved. A workspace adds changes, terminal and merge before remove,
    // and remove-workspace joins them only when the agent is disconnected or released and the
    // session is not archived.
    void cardButtons_data()
    {
        QTest::addColumn<QByteArray>("slot");
        QTest::addColumn<bool>("archived");
        QTest::addColumn<QStringList>("keys");
        // Used by two rows: the plain working agent and the last one, which has no task_state at
        // all and still gets the same buttons.
        const QStringList working{"take-offline", "message", "pause", "settings", "activity", "role", "rename", "release", "remove"};
        QTest::newRow("connected working") << QByteArray(R"({"id":1,"status":"connected","task_state":"working"})")
                                           << false << working;
        // Here paused is the number 1 and counts as paused, so resume is expected; the rows at the
        // end try true and a text.
        QTest::newRow("offline paused in review")
            << QByteArray(R"({"id":1,"status":"disconnected","task_state":"done_pending_review","paused":1})") << false
            << QStringList{"bring-online", "message", "resume", "settings", "activity", "role", "rename", "sendback",
                           "release", "remove"};
        QTest::newRow("approved with workspace, connected")
            << QByteArray(R"({"id":1,"status":"connected","task_state":"approved")" + kWorkspace + "}") << false
            << QStringList{"take-offline", "message", "pause", "settings", "activity", "role", "rename", "sendback",
                           "release", "changes", "terminal", "merge", "remove"};
        QTest::newRow("offline with workspace offers deleting it")
            << QByteArray(R"({"id":1,"status":"disconnected","task_state":"working")" + kWorkspace + "}") << false
            << QStringList{"bring-online", "message", "pause", "settings", "activity", "role", "rename", "release",
                           "changes", "terminal", "merge", "remove-workspace", "remove"};
        QTest::newRow("released without workspace") << QByteArray(R"({"id":1,"task_state":"released"})") << false
                                                    << QStringList{"remove"};
        // Released outweighs connected: the controls for a running agent are gone although the
        // status says connected, and the workspace may be deleted. A connected agent that is only
        // approved, as above, is not offered that.
        QTest::newRow("released with workspace")
            << QByteArray(R"({"id":1,"status":"connected","task_state":"released")" + kWorkspace + "}") << false
            << QStringList{"changes", "terminal", "merge", "remove-workspace", "remove"};
        // An archived session drops whatever would act on the agent, but its workspace can still
        // be looked at and merged. Remove-workspace stays out.
        QTest::newRow("archived session")
            << QByteArray(R"({"id":1,"status":"connected","task_state":"working")" + kWorkspace + "}") << true
            << QStringList{"changes", "terminal", "merge", "remove"};
        QTest::newRow("paused as true") << QByteArray(R"({"id":1,"status":"connected","paused":true})") << false
                                        << QStringList{"take-offline", "message", "resume", "settings", "activity",
                                                       "role", "rename", "release", "remove"};
        // Only a boolean or a number can pause an agent in these rows; the text "yes" does not, so
        // the button is pause and not resume.
        QTest::newRow("paused as text is not paused") << QByteArray(R"({"id":1,"status":"connected","paused":"yes"})")
                                                      << false << working;
    }
    void cardButtons()
    {
        QFETCH(QByteArray, slot);
        QFETCH(bool, archived);
        QFETCH(QStringList, keys);
        // The team:: prefix is needed: inside this class the bare name finds the test slot itself,
        // which takes no arguments. The same goes for the other tests named after the function
        // they check.
        QCOMPARE(keysOf(team::cardButtons(slotOf(slot), archived)), keys);
    }

    // Checks what the key lists above leave out: label, tint, filled and enabled. It reads the
    // remove button through last(), which relies on remove closing the list in every row of the
    // table.
    void cardButtonLooks()
    {
        const auto released = team::cardButtons(slotOf(R"({"id":1,"task_state":"released"})"), false);
        QCOMPARE(released.last().label, QStringLiteral("Delete"));
        QVERIFY(released.last().enabled);
        // In an archived session the button keeps its place and its red tint but is disabled, and
        // it says "Remove" because this agent is not released.
        const auto archived = team::cardButtons(slotOf(R"({"id":1,"task_state":"working"})"), true);
        QCOMPARE(archived.last().label, QStringLiteral("Remove"));
        QVERIFY(!archived.last().enabled);
        QCOMPARE(archived.last().tint, Tint::Red);
        const auto approved = team::cardButtons(slotOf(R"({"id":1,"task_state":"approved"})"), false);
        // The loop looks only at the keys it meets; that an approved agent has release, message
        // and sendback at all is checked by the table in cardButtons_data().
        for (const CardButton &b : approved) {
            if (b.key == QLatin1String("release"))
                QCOMPARE(b.tint, Tint::Green);
            if (b.key == QLatin1String("message"))
                QVERIFY(b.filled);
            if (b.key == QLatin1String("sendback"))
                QCOMPARE(b.tint, Tint::Amber);
        }
        // The counterpart of the green tint above: release is green for approved work only and has
        // no tint while the agent is still working.
        const auto working = team::cardButtons(slotOf(R"({"id":1,"task_state":"working"})"), false);
        for (const CardButton &b : working)
            if (b.key == QLatin1String("release"))
                QCOMPARE(b.tint, Tint::None);
    }

    // Unlike the card, the menu keeps ten entries in fixed places whatever the state. The state
    // changes an entry's value (pause or resume, take-offline or bring-online) or disables it, so
    // "values" lists all ten and "enabled" only those that can be chosen.
    void menuItems_data()
    {
        QTest::addColumn<QByteArray>("slot");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("enabled");
        const QStringList all{"message", "pause", "settings", "activity", "role", "rename", "take-offline", "sendback",
                              "release", "remove"};
        QTest::newRow("connected") << QByteArray(R"({"id":1,"status":"connected","task_state":"working"})") << all
                                   << all;
        // Indexes 1 and 6 are the places of pause and take-offline in the list above; a new entry
        // put before them would shift both numbers, here and for the released row.
        QStringList resumed = all;
        resumed[1] = QStringLiteral("resume");
        resumed[6] = QStringLiteral("bring-online");
        QTest::newRow("paused offline") << QByteArray(R"({"id":1,"status":"disconnected","paused":true})") << resumed
                                        << resumed;
        // A released agent still shows all ten entries, and only activity and remove can be
        // chosen. It is not paused, so index 1 stays pause.
        QStringList offline = all;
        offline[6] = QStringLiteral("bring-online");
        QTest::newRow("released") << QByteArray(R"({"id":1,"status":"disconnected","task_state":"released"})")
                                  << offline << QStringList{"activity", "remove"};
    }
    void menuItems()
    {
        QFETCH(QByteArray, slot);
        QFETCH(QStringList, values);
        QFETCH(QStringList, enabled);
        const QList<GlassDropdownItem> items = agentMenuItems(slotOf(slot));
        // QCOMPARE leaves the function when it fails, so a shorter list never reaches the fixed
        // index items[2] at the end.
        QCOMPARE(items.size(), 10);
        QStringList got, on;
        for (const GlassDropdownItem &i : items) {
            got << i.value.toString();
            if (i.enabled)
                on << i.value.toString();
            QVERIFY2(!i.icon.isEmpty(), qPrintable(i.label));
        }
        QCOMPARE(got, values);
        QCOMPARE(on, enabled);
        // Only "Release" has the divider, only "Remove" a colour.
        for (int i = 0; i < items.size(); ++i) {
            // Index 8 is release and index 9 is remove in every row of the table, which is why the
            // positions can be compared without looking at the values.
            QCOMPARE(items[i].divider, i == 8);
            QCOMPARE(items[i].color.has_value(), i == 9);
        }
        QCOMPARE(items[2].label, QStringLiteral("Settings (model, approvals, limit)"));
    }

    // menuItems() only asks that an icon name is not empty; this asks the icon set whether it
    // knows the name. The two slots differ in pause, so the icons of both pause and resume are
    // looked up.
    void menuIconsExist()
    {
        for (const GlassDropdownItem &i : agentMenuItems(slotOf(R"({"id":1,"status":"connected"})")) +
                                              agentMenuItems(slotOf(R"({"id":1,"paused":true})")))
            QVERIFY2(Icons::exists(i.icon), qPrintable(i.icon));
    }

    // Agent b is connected and has a lower id than c and d, yet it comes last because released
    // outweighs the status. The disconnected a follows the two connected ones although its id is
    // the lowest.
    void rosterOrder()
    {
        const QList<Slot> slots{slotOf(R"({"id":3,"display_name":"c","status":"connected"})"),
                                slotOf(R"({"id":1,"display_name":"a","status":"disconnected"})"),
                                slotOf(R"({"id":2,"display_name":"b","status":"connected","task_state":"released"})"),
                                slotOf(R"({"id":4,"display_name":"d","status":"connected"})")};
        // The parentheses around the list are needed: the preprocessor does not respect braces and
        // would split the macro's arguments at the commas.
        QCOMPARE(names(team::rosterOrder(slots)), (QStringList{"c", "d", "a", "b"}));
    }

    // The subtitle starts with the task state, "idle" when there is none, followed by "paused" or
    // the summary after a middle dot. An empty summary column stands for no summary.
    void rosterSubtitle_data()
    {
        QTest::addColumn<QByteArray>("slot");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("expected");
        // Exactly the longest summary shown whole. With one more character the first 80 are kept
        // and "…" replaces the rest, so the cut summary is 81 characters long.
        const QString s80(80, u'x');
        QTest::newRow("no state") << QByteArray(R"({"id":1})") << QString() << "idle";
        QTest::newRow("paused") << QByteArray(R"({"id":1,"task_state":"working","paused":true})") << QString()
                                << "working · paused";
        QTest::newRow("80 characters whole") << QByteArray(R"({"id":1})") << s80 << QStringLiteral("idle · ") + s80;
        QTest::newRow("81 cut") << QByteArray(R"({"id":1})") << s80 + u'y' << QStringLiteral("idle · ") + s80 + u'…';
    }
    void rosterSubtitle()
    {
        QFETCH(QByteArray, slot);
        QFETCH(QString, summary);
        QFETCH(QString, expected);
        QCOMPARE(team::rosterSubtitle(slotOf(slot), summary.isEmpty() ? std::nullopt : std::optional<QString>(summary)),
                 expected);
    }

    // The agent's own token_limit is used when it is above 0, otherwise the session's, and a limit
    // that is 0, negative or infinite counts as none. The percentage is input plus output tokens
    // over that limit.
    void usage_data()
    {
        QTest::addColumn<QByteArray>("slot");
        QTest::addColumn<double>("sessionLimit"); // NaN stands for none
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("percent");      // -1 for no bar
        const double none = std::numeric_limits<double>::quiet_NaN();
        // An own limit of 0 does not mean "nothing allowed" but falls back to the session: 60 + 40
        // = 100 tokens of 400 are 25 percent.
        QTest::newRow("own limit 0, session 400")
            << QByteArray(R"({"id":1,"input_tokens":60,"output_tokens":40,"context_snapshot":{"token_limit":0}})")
            << 400.0 << true << "60 in / 40 out · limit 400" << 25.0;
        // The same 100 tokens against the agent's own 200 are 50 percent; the session's 400 is
        // ignored.
        QTest::newRow("own limit wins") << QByteArray(R"({"id":1,"input_tokens":60,"output_tokens":40,"context_snapshot":{"token_limit":200}})")
                                        << 400.0 << true << "60 in / 40 out · limit 200" << 50.0;
        QTest::newRow("no limit at all") << QByteArray(R"({"id":1,"input_tokens":60,"output_tokens":40})") << none
                                         << true << "60 in / 40 out" << -1.0;
        // A limit by itself is not worth a line: without tokens and cost nothing is shown and the
        // text is empty.
        QTest::newRow("no tokens, no cost, a limit") << QByteArray(R"({"id":1})") << 400.0 << false << "" << -1.0;
        QTest::newRow("cost only") << QByteArray(R"({"id":1,"cost_usd":0.5})") << none << true
                                   << "0 in / 0 out · $0.500" << -1.0;
        // A session limit of 0 must be dropped before the division, since 100 / 0 would give an
        // infinite percentage. The line is still shown, without the limit and without a bar.
        QTest::newRow("session limit 0 shows no bar")
            << QByteArray(R"({"id":1,"input_tokens":60,"output_tokens":40})") << 0.0 << true << "60 in / 40 out" << -1.0;
        QTest::newRow("session limit 0, cost only, no bar") << QByteArray(R"({"id":1,"cost_usd":0.5})") << 0.0 << true
                                                            << "0 in / 0 out · $0.500" << -1.0;
        QTest::newRow("infinite session limit") << QByteArray(R"({"id":1,"input_tokens":60})")
                                                << std::numeric_limits<double>::infinity() << true << "60 in / 0 out"
                                                << -1.0;
        QTest::newRow("negative session limit") << QByteArray(R"({"id":1,"input_tokens":60})") << -5.0 << true
                                                << "60 in / 0 out" << -1.0;
        // The percentage is not capped: 900 of 300 tokens are 300 percent.
        QTest::newRow("over the limit") << QByteArray(R"({"id":1,"input_tokens":900,"context_snapshot":{"token_limit":300}})")
                                        << none << true << "900 in / 0 out · limit 300" << 300.0;
    }
    void usage()
    {
        QFETCH(QByteArray, slot);
        QFETCH(double, sessionLimit);
        QFETCH(bool, shown);
        QFETCH(QString, text);
        QFETCH(double, percent);
        // NaN is unequal to everything, itself included, so "none" has to be recognised with
        // std::isnan and not with a comparison.
        const UsageLine line =
            team::usageLine(slotOf(slot), std::isnan(sessionLimit) ? std::nullopt : std::optional<double>(sessionLimit));
        QCOMPARE(line.shown, shown);
        QCOMPARE(line.text, text);
        // The table's -1 means that percent must be empty; any value from 0 up means that it must
        // be there.
        QCOMPARE(line.percent.has_value(), percent >= 0);
        if (line.percent) {
            QVERIFY(std::isfinite(*line.percent));
            QCOMPARE(*line.percent, percent);
        }
    }

    // The rows fit a column for each full 380 pixels, kept between 1 and 4: 1519 / 380 is 3.99 and
    // gives 3, 1520 gives 4, 2000 would give 5 but stays at 4, and widths below 380 still get one
    // column.
    void columns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("379") << 379 << 1;
        QTest::newRow("380") << 380 << 1;
        QTest::newRow("1519") << 1519 << 3;
        QTest::newRow("1520") << 1520 << 4;
        QTest::newRow("2000") << 2000 << 4;
        QTest::newRow("0") << 0 << 1;
    }
    void columns()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QCOMPARE(team::boardColumns(width), columns);
        // Matters for the row of width 0, where taking margins off the width could make a card's
        // width negative.
        QVERIFY(team::boardCardWidth(width, columns) >= 0);
    }

    // For the type "api" the provider_name stored in the slot wins over the provider handed in
    // ("DeepSeek", not "Other"), then comes the one handed in, then plain "API". Other types are
    // shown as they are, and a missing one reads "claude".
    void agentType_data()
    {
        QTest::addColumn<QByteArray>("slot");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing") << QByteArray(R"({"id":1})") << QString() << "claude";
        QTest::newRow("unknown kept") << QByteArray(R"({"id":1,"agent_type":"hal"})") << QString() << "hal";
        QTest::newRow("api with name") << QByteArray(R"({"id":1,"agent_type":"api","context_snapshot":{"provider_name":"DeepSeek"}})")
                                       << "Other" << "DeepSeek";
        QTest::newRow("api by provider id") << QByteArray(R"({"id":1,"agent_type":"api","context_snapshot":{"provider_id":"x"}})")
                                            << "Kimi" << "Kimi";
        QTest::newRow("api unknown provider") << QByteArray(R"({"id":1,"agent_type":"api","context_snapshot":{"provider_id":"x"}})")
                                              << QString() << "API";
    }
    void agentType()
    {
        QFETCH(QByteArray, slot);
        QFETCH(QString, provider);
        QFETCH(QString, expected);
        QCOMPARE(team::agentTypeLabelFor(slotOf(slot), provider.isEmpty() ? std::nullopt : std::optional<QString>(provider)),
                 expected);
        // With nullptr as the first argument no provider is found for the id, so the row expecting
        // "Kimi" falls back to "API". The other rows take their label from the slot alone and stay
        // the same.
        QCOMPARE(agentTypeLabel(nullptr, slotOf(slot)),
                 expected == QLatin1String("Kimi") ? QStringLiteral("API") : expected);
    }

    void settingsBadgesInOrder()
    {
        // The badges come as plain pointers that nothing else here takes over, so each is deleted
        // once its text is read.
        auto texts = [](const Slot &s) {
            QStringList out;
            for (PillBadge *b : settingsBadges(s)) {
                out << b->text();
                delete b;
            }
            return out;
        };
        QCOMPARE(texts(slotOf(R"({"id":1})")), QStringList{});
        // The order is model, approval mode, limit. The mode "ask" is turned into a sentence,
        // while the unknown mode "weird" below is shown as it stands and not dropped.
        QCOMPARE(texts(slotOf(R"({"id":1,"context_snapshot":{"model":"opus","approval_mode":"ask","limit_hit":"tokens"}})")),
                 (QStringList{"opus", "Ask me every step", "limit reached"}));
        QCOMPARE(texts(slotOf(R"({"id":1,"context_snapshot":{"approval_mode":"weird"}})")), QStringList{"weird"});
    }

    void releaseLists_data()
    {
        QTest::addColumn<bool>("approvedOnly");
        QTest::addColumn<QStringList>("who");
        QTest::addColumn<bool>("warns");
        QTest::newRow("all") << false << QStringList{"w1", "w2", "ok"} << true;
        QTest::newRow("approved only") << true << QStringList{"ok"} << false;
    }
    void releaseLists()
    {
        QFETCH(bool, approvedOnly);
        QFETCH(QStringList, who);
        QFETCH(bool, warns);
        // Of the five, the one without a task state and the released one are never candidates.
        // That leaves w1, w2 and ok, in the order given.
        const QList<Slot> slots{slotOf(R"({"id":1,"display_name":"w1","task_state":"working"})"),
                                slotOf(R"({"id":2,"display_name":"idle"})"),
                                slotOf(R"({"id":3,"display_name":"w2","task_state":"addressing_feedback"})"),
                                slotOf(R"({"id":4,"display_name":"gone","task_state":"released"})"),
                                slotOf(R"({"id":5,"display_name":"ok","task_state":"approved"})")};
        const QList<Slot> c = team::releaseCandidates(slots, approvedOnly);
        QCOMPARE(names(c), who);
        const QString body = team::releaseGateBody(c);
        for (const QString &n : who)
            QVERIFY(bare(body).contains(QStringLiteral("• ") + n + QStringLiteral(" — ")));
        QVERIFY(!body.contains(QStringLiteral("gone")));
        // The count covers the candidates that are not approved: w1 and w2 make 2. With
        // approvedOnly the list holds only ok, so the warning must be missing.
        QCOMPARE(body.contains(QStringLiteral("⚠ 2 of them are not approved.")), warns);
    }

    // Compares who was asked for with who the server says it released. The result is empty when
    // both agree, otherwise it holds the names of those really released.
    void releasedDifference()
    {
        const QList<Slot> asked{slotOf(R"({"id":1,"display_name":"A"})"), slotOf(R"({"id":2,"display_name":"B"})")};
        auto answer = [](const char *json) { return QJsonDocument::fromJson(json).object(); };
        // Only membership counts, so [2,1] equals the asked 1 and 2. An answer without a
        // "released" list, as on the next line, is taken as no difference too.
        QVERIFY(!team::releasedDifference(asked, answer(R"({"released":[2,1]})")));
        QVERIFY(!team::releasedDifference(asked, answer(R"({"message":"ok"})")));
        QCOMPARE(*team::releasedDifference(asked, answer(R"({"released":[1]})")), QStringList{"A"});
        // Slot 7 was not asked for, so there is no name for it in the list and it is called by its
        // number.
        QCOMPARE(*team::releasedDifference(asked, answer(R"({"released":[1,2,7]})")), (QStringList{"A", "B", "Slot 7"}));
    }

    void confirmations()
    {
        const Slot approved = slotOf(R"({"id":1,"display_name":"Ada","task_state":"approved"})");
        const Slot working = slotOf(R"({"id":1,"display_name":"Ada","task_state":"working"})");
        const Slot released = slotOf(R"({"id":1,"display_name":"Ada","task_state":"released"})");
        // Releasing approved work is the ordinary case: no danger look and no warning. The same
        // question for a working agent, below, sets danger and ends with the warning.
        const ConfirmTexts a = team::releaseConfirm(approved);
        QVERIFY(!a.danger);
        QVERIFY(!a.body.contains(u'⚠'));
        const ConfirmTexts w = team::releaseConfirm(working);
        QVERIFY(w.danger);
        QVERIFY(bare(w.body).endsWith(QStringLiteral("\n\n⚠ Ada is working, not approved.")));
        // Removing an agent that is already released deletes it for good, so title and labels
        // speak of deleting. For the working agent below the same function asks "Remove Ada?" and
        // explains how that differs from a release.
        const ConfirmTexts r = team::removeConfirm(released);
        QCOMPARE(bare(r.title), QStringLiteral("Delete \"Ada\" permanently?"));
        QCOMPARE(r.confirmLabel, QStringLiteral("Delete forever"));
        QCOMPARE(r.runLabel, QStringLiteral("Delete"));
        const ConfirmTexts rw = team::removeConfirm(working);
        QCOMPARE(bare(rw.title), QStringLiteral("Remove Ada?"));
        QVERIFY(rw.danger);
        QVERIFY(!rw.body.contains(QStringLiteral("<b>")));
        QVERIFY(rw.body.contains(QStringLiteral("Unlike Release,")));
    }
};

// Supplies main(). The moc file is included below because the Q_OBJECT class is defined in this
// .cpp, and the generated code needs to see it.
QTEST_MAIN(TestTeamRules)
#include "tst_team_rules.moc"
