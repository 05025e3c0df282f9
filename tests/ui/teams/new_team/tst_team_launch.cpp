// What "Start Team" sends and refuses, as tables: plan lines assigned to agents, agent
// entries, the order of the checks and the body of team/create.
#include "tests/support/bare_names.h"
#include "core/text/i18n.h"
#include "ui/teams/new_team/team_launch.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

// Test columns store their values by meta type, and the checks table has a column of
// QList<TeamAgent>, so the element type must be declared.
Q_DECLARE_METATYPE(TeamAgent)

namespace {
// Gives the agents nothing but a name, which is what a plan line is matched by.
QJsonArray agentsNamed(const QStringList &names)
{
    QJsonArray out;
    for (const QString &n : names)
        out.append(QJsonObject{{QStringLiteral("name"), n}});
    return out;
}

// The command is the id with "-cli" added. The install key is left out when none is given, so that
// the fallback to the command can be tested. The upper-case name shows whether a message uses the
// name or the id.
CliProfile cli(const QString &id, bool installed, const QString &install = {})
{
    QJsonObject o{{QStringLiteral("id"), id}, {QStringLiteral("name"), id.toUpper()},
                  {QStringLiteral("command"), QString(id + QStringLiteral("-cli"))}};
    if (installed)
        o.insert(QStringLiteral("installed"), true);
    if (!install.isEmpty())
        o.insert(QStringLiteral("install"), install);
    return CliProfile(o);
}

// The role has a default so that a row about another refusal does not fail on a missing role
// first.
TeamAgent agent(const QString &type, const QString &name, const QString &role = QStringLiteral("Engineer"))
{
    return TeamAgent::of(type, name, role);
}

// Keys come out in alphabetical order, so the expected texts in the tables below must list theirs
// in that order too.
QString json(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}
} // namespace

// Follows a launch from the form to the answer: plan text and agents become JSON entries,
// checkTeamLaunch gives the first reason to refuse or none, teamCreateBody builds the request, and
// two small readers take the session id and the test text from an answer. These are plain
// functions of their arguments, so the tests need no backend.
class TestTeamLaunch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        I18n::load();
        // Refusals are compared as English sentences.
        setAppLang(QStringLiteral("en"));
    }

    // A line is split at its first colon, of normal or full width. It is assigned if the trimmed
    // part before it, at most 60 characters long, is an agent's name in any case and something
    // follows. Otherwise the whole line is the label and no agent_name is set.
    void planLines_data()
    {
        QTest::addColumn<QStringList>("agents");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("agentName");
        const QStringList preset{QStringLiteral("Antigravity Worker"), QStringLiteral("Claude Reviewer")};
        QTest::newRow("assigned") << preset << "Claude Reviewer: Review the API" << "Review the API" << "Claude Reviewer";
        // The match ignores case, but the entry carries the name as the agent has it, so both
        // sides of the request agree.
        QTest::newRow("prefix in other case keeps the field's name")
            << preset << "claude reviewer: Review the API" << "Review the API" << "Claude Reviewer";
        QTest::newRow("unknown agent keeps the whole line")
            << preset << "Nobody: Review the API" << "Nobody: Review the API" << "";
        QTest::newRow("template line") << QStringList{QStringLiteral("主笔")} << "主笔: 方法" << "方法" << "主笔";
        QTest::newRow("full-width colon") << QStringList{QStringLiteral("主笔")} << "主笔：方法" << "方法" << "主笔";
        // An empty label would be left after the split, so the line stays whole though Reviewer
        // exists.
        QTest::newRow("ends in its only colon") << QStringList{QStringLiteral("Reviewer")} << "Reviewer:" << "Reviewer:" << "";
        // 61 characters stand before the colon, one too many, so the line is not split even though
        // an agent has exactly this name.
        const QString longName(61, u'a');
        QTest::newRow("colon after 60 characters")
            << QStringList{longName} << longName + QStringLiteral(": x") << longName + QStringLiteral(": x") << "";
        // The other side of the limit: with 60 characters before the colon the line is split.
        const QString sixty(60, u'b');
        QTest::newRow("exactly 60 characters") << QStringList{sixty} << sixty + QStringLiteral(": x") << "x" << sixty;
        // A later colon belongs to the label: "A: step: two" leaves "step: two".
        QTest::newRow("first colon decides")
            << QStringList{QStringLiteral("A")} << "A: step: two" << "step: two" << "A";
        // Names that differ just in case cannot be told apart by a prefix, so the order of the
        // agents decides, even when neither is spelled like the line.
        QTest::newRow("same name in two cases goes to the first")
            << QStringList{QStringLiteral("Ana"), QStringLiteral("ANA")} << "ana: x" << "x" << "Ana";
        QTest::newRow("blanks around the name") << QStringList{QStringLiteral("QA")} << "QA :   test it" << "test it" << "QA";
        // U+3000 is the wide space of Chinese input methods; it must be trimmed like an ordinary
        // blank.
        QTest::newRow("full-width space after the colon")
            << QStringList{QStringLiteral("主笔")} << QStringLiteral("主笔：\u3000方法") << "方法" << "主笔";
        // The no-break space before the colon would otherwise become part of the name, and "QA"
        // would not be found.
        QTest::newRow("no-break spaces around the colon")
            << QStringList{QStringLiteral("QA")} << QStringLiteral("QA\u00a0:\u00a0\u2003test it") << "test it" << "QA";
    }
    void planLines()
    {
        QFETCH(QStringList, agents);
        QFETCH(QString, line);
        QFETCH(QString, label);
        QFETCH(QString, agentName);
        const QJsonObject e = planEntryOf(line, agentsNamed(agents));
        QCOMPARE(e.value(QLatin1String("label")).toString(), label);
        // A missing key also reads as an empty string, so its absence is checked apart from its
        // value.
        QCOMPARE(e.contains(QLatin1String("agent_name")), !agentName.isEmpty());
        QCOMPARE(e.value(QLatin1String("agent_name")).toString(), agentName);
    }

    void planTextSkipsEmptyLines()
    {
        // Five pieces between the line ends, of which two hold text. The "\r" of a Windows line
        // end goes with the trimming and does not get into the label.
        const QJsonArray plan = planEntriesOf(QStringLiteral("  A: one \n\n   \nfree task\r\n"), agentsNamed({QStringLiteral("A")}));
        QCOMPARE(plan.size(), 2);
        QCOMPARE(plan.at(0).toObject(), (QJsonObject{{QStringLiteral("label"), QStringLiteral("one")},
                                                    {QStringLiteral("agent_name"), QStringLiteral("A")}}));
        QCOMPARE(plan.at(1).toObject(), (QJsonObject{{QStringLiteral("label"), QStringLiteral("free task")}}));
        // No text gives an empty array, not one entry with an empty label.
        QCOMPARE(planEntriesOf(QString(), {}), QJsonArray());
    }

    // Keys that are sent only in some cases are model, isolated, provider and cli; the expected
    // text is the whole entry, so one key too many fails as well. Of the types here, codex keeps a
    // stored "ask", while gemini and custom are sent as bypass.
    void agentEntries_data()
    {
        QTest::addColumn<QString>("draft");
        QTest::addColumn<bool>("isolated");
        QTest::addColumn<QString>("entry");
        QTest::newRow("gemini with a stored ask runs bypass")
            << R"({"agent_type":"gemini","name":" G ","role":"QA","approval_mode":"ask"})" << false
            << R"({"agent_type":"gemini","approval_mode":"bypass","initial_task":"","name":"G","role":"QA"})";
        // Isolated comes from the table because a draft does not carry it. The key appears here
        // and is left out of the other entries, where the flag is false.
        QTest::newRow("codex keeps its mode, model trimmed, own workspace")
            << R"({"agent_type":"codex","name":"C","role":"R","approval_mode":"ask","model":" gpt ","initial_task":" t "})"
            << true
            << R"({"agent_type":"codex","approval_mode":"ask","initial_task":"t","isolated":true,"model":"gpt","name":"C","role":"R"})";
        // For claude an empty provider means its own login, so the key is dropped. For api, below,
        // the key is sent even when empty.
        QTest::newRow("claude on its login sends no provider")
            << R"({"agent_type":"claude","name":"A","role":"R","provider":""})" << false
            << R"({"agent_type":"claude","approval_mode":"bypass","initial_task":"","name":"A","role":"R"})";
        QTest::newRow("claude on a provider")
            << R"({"agent_type":"claude","name":"A","role":"R","provider":"ds"})" << false
            << R"({"agent_type":"claude","approval_mode":"bypass","initial_task":"","name":"A","provider":"ds","role":"R"})";
        QTest::newRow("api always sends its provider")
            << R"({"agent_type":"api","name":"A","role":"R"})" << false
            << R"({"agent_type":"api","approval_mode":"bypass","initial_task":"","name":"A","provider":"","role":"R"})";
        // The empty cli is still sent. Such an agent is refused by checkTeamLaunch; building an
        // entry does not check it.
        QTest::newRow("custom always sends its cli and runs bypass")
            << R"({"agent_type":"custom","name":"A","role":"R","approval_mode":"accept_edits"})" << false
            << R"({"agent_type":"custom","approval_mode":"bypass","cli":"","initial_task":"","name":"A","role":"R"})";
    }
    void agentEntries()
    {
        QFETCH(QString, draft);
        QFETCH(bool, isolated);
        QFETCH(QString, entry);
        TeamAgent a = TeamAgent::fromDraft(QJsonDocument::fromJson(draft.toUtf8()).object());
        a.isolated = isolated;
        QCOMPARE(json(teamAgentEntry(a)), entry);
    }

    // Rows with more than one thing wrong fix which refusal comes first; the others have a single
    // problem. An empty expected text stands for no refusal.
    void checks_data()
    {
        QTest::addColumn<QList<TeamAgent>>("agents");
        QTest::addColumn<QString>("dir");
        QTest::addColumn<QString>("expected");
        // The blanks round the name must be gone in the message, which begins with "Kimi:".
        TeamAgent noCli = agent(QStringLiteral("custom"), QStringLiteral(" Kimi "));
        // An id the registry does not know asks for a choice of CLI, while qwen below is known but
        // not installed and gets an install hint.
        noCli.cli = QStringLiteral("gone");
        TeamAgent notInstalled = agent(QStringLiteral("custom"), QStringLiteral("Q"));
        notInstalled.cli = QStringLiteral("qwen");
        TeamAgent commandOnly = agent(QStringLiteral("custom"), QStringLiteral("I"));
        commandOnly.cli = QStringLiteral("iflow");
        TeamAgent okCli = agent(QStringLiteral("custom"), QStringLiteral("K"));
        okCli.cli = QStringLiteral("kimi");
        const TeamAgent apiNoProvider = agent(QStringLiteral("api"), QStringLiteral("P"));
        const TeamAgent unnamed = agent(QStringLiteral("claude"), QStringLiteral("  "));
        const TeamAgent noRole = agent(QStringLiteral("claude"), QStringLiteral("A"), QStringLiteral(" "));
        const TeamAgent codex = agent(QStringLiteral("codex"), QStringLiteral("Cody"));
        const TeamAgent gemini = agent(QStringLiteral("gemini"), QStringLiteral("Gem"));
        const TeamAgent fine = agent(QStringLiteral("claude"), QStringLiteral("A"));

        // The unnamed agent stands first in the list and the folder is empty, yet the CLI of the
        // second agent is reported: its check runs over the agents before names and folder are
        // looked at.
        QTest::newRow("custom without a CLI comes before an unnamed agent and no folder")
            << QList<TeamAgent>{unnamed, noCli} << "" << "Kimi: pick which CLI to run (Manage CLIs…)";
        QTest::newRow("custom CLI not installed names its install command")
            << QList<TeamAgent>{notInstalled} << "/p" << "Q: QWEN is not installed. Install: pip install qwen";
        QTest::newRow("no install command falls back to the command")
            << QList<TeamAgent>{commandOnly} << "/p" << "I: IFLOW is not installed. Install: iflow-cli";
        // Here too the later agent's problem wins over the missing name of the first.
        QTest::newRow("api without provider beats a missing name")
            << QList<TeamAgent>{unnamed, apiNoProvider} << "/p" << "Add an API provider first (Manage providers…)";
        QTest::newRow("no agents") << QList<TeamAgent>{} << "/p" << "Add at least one agent";
        QTest::newRow("blank name") << QList<TeamAgent>{fine, unnamed} << "/p" << "Every agent needs a name and a role";
        QTest::newRow("blank role") << QList<TeamAgent>{noRole} << "/p" << "Every agent needs a name and a role";
        // The machine check collects the missing agents into one message instead of stopping at
        // the first. The type custom has no availability entry and passes; its CLI, kimi, is
        // checked through the registry.
        QTest::newRow("uninstalled types listed in order, missing type passes")
            << QList<TeamAgent>{codex, okCli, gemini, fine} << "/p" << "Not installed on this machine: Cody (codex), Gem (gemini)";
        // The form's name is set to "S" for each row, so the blank folder alone causes this
        // refusal.
        QTest::newRow("folder and name required") << QList<TeamAgent>{fine} << "  " << "Working directory and session name are required";
        QTest::newRow("all fine") << QList<TeamAgent>{fine, okCli} << "/p" << "";
    }
    void checks()
    {
        QFETCH(QList<TeamAgent>, agents);
        QFETCH(QString, dir);
        QFETCH(QString, expected);
        TeamRegistry reg;
        // One profile for each case: not installed with an install command, not installed without
        // one, and installed.
        reg.clis = {cli(QStringLiteral("qwen"), false, QStringLiteral("pip install qwen")), cli(QStringLiteral("iflow"), false),
                    cli(QStringLiteral("kimi"), true)};
        // Custom and api are left out on purpose: a type without an answer is not reported as
        // missing.
        const QMap<QString, bool> availability{{QStringLiteral("claude"), true}, {QStringLiteral("codex"), false},
                                               {QStringLiteral("gemini"), false}};
        TeamLaunchForm form;
        form.agents = agents;
        form.dir = dir;
        form.name = QStringLiteral("S");
        const auto refusal = checkTeamLaunch(form, reg, availability);
        QCOMPARE(refusal ? bare(refusal->translated()) : QString(), expected);
    }

    // One form is built up in steps, and the body is made anew after each change. It starts with a
    // host and a skill chosen but nothing on offer, so neither may be sent.
    void body()
    {
        TeamLaunchForm form;
        form.dir = QStringLiteral(" /p ");
        form.name = QStringLiteral(" Team ");
        form.goal = QStringLiteral(" goal ");
        form.agents = {agent(QStringLiteral("claude"), QStringLiteral("Claude Reviewer"))};
        // The first line names the agent in lower case, the second has no agent; the body must
        // carry the agent's own spelling.
        form.plan = QStringLiteral("claude reviewer: Review the API\nfree");
        form.humanRelease = false;
        // Nothing offered, nothing chosen from the list: no skills, no remote.
        form.selectedSkills = {QStringLiteral("old-skill")};
        form.remoteHost = QStringLiteral("gpu-box");
        QJsonObject b = teamCreateBody(form);
        // Compares the complete, sorted list of keys, so a stray "skills" or "remote" would fail
        // here.
        QCOMPARE(b.keys(), (QStringList{QStringLiteral("agents"), QStringLiteral("goal"), QStringLiteral("plan"),
                                        QStringLiteral("project_dir"), QStringLiteral("session_name"),
                                        QStringLiteral("workflow")}));
        QCOMPARE(b.value(QLatin1String("project_dir")).toString(), QStringLiteral("/p"));
        QCOMPARE(b.value(QLatin1String("session_name")).toString(), QStringLiteral("Team"));
        QCOMPARE(b.value(QLatin1String("goal")).toString(), QStringLiteral("goal"));
        // The four rules are sent with their values, also those that are true by default; just
        // human_release was changed above.
        QCOMPARE(json(b.value(QLatin1String("workflow")).toObject()),
                 QStringLiteral(R"({"confine":true,"human_release":false,"require_actionable_feedback":true,"require_reviewer_approval":true})"));
        QCOMPARE(b.value(QLatin1String("plan")).toArray().at(0).toObject().value(QLatin1String("agent_name")).toString(),
                 QStringLiteral("Claude Reviewer"));

        // Offered skills and hosts are sent; a chosen skill the backend no longer offers is not.
        form.offeredSkillNames = {QStringLiteral("medical-paper")};
        form.selectedSkills = {QStringLiteral("old-skill"), QStringLiteral("medical-paper")};
        form.remoteHosts = {QStringLiteral("gpu-box")};
        b = teamCreateBody(form);
        // Chosen and offered must both hold: old-skill is chosen but not offered, so medical-paper
        // is left alone.
        QCOMPARE(b.value(QLatin1String("skills")).toArray(), QJsonArray{QStringLiteral("medical-paper")});
        QCOMPARE(b.value(QLatin1String("remote")).toObject(), (QJsonObject{{QStringLiteral("host"), QStringLiteral("gpu-box")}}));
        // A host that is not one of the backend's own is never sent.
        form.remoteHost = QStringLiteral("evil -oProxyCommand=x");
        // The host must equal an entry of remoteHosts as a whole; without a match the key is left
        // out and the rest of the body is still built.
        QVERIFY(!teamCreateBody(form).contains(QLatin1String("remote")));
        form.plan.clear();
        // An empty plan is sent as an empty array. A missing key would read as undefined and not
        // compare equal.
        QCOMPARE(teamCreateBody(form).value(QLatin1String("plan")), QJsonValue(QJsonArray()));
    }

    // Both readers get the same answer, so each row says what either makes of it, also where the
    // answer was meant for the other.
    void answers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("sessionId");
        QTest::addColumn<QString>("testText");
        // The details go on a line of their own below the mark and the message.
        QTest::newRow("ok with details") << R"({"ok":true,"message":"Connected","details":"64 cores","data":{"session_id":"s-1"}})"
                                         << "s-1" << "✓ Connected\n64 cores";
        QTest::newRow("not ok, no details") << R"({"ok":false,"message":"Timed out"})" << "" << "✗ Timed out";
        // Only a JSON true counts as ok. An id of blanks counts as none, and without a message the
        // mark stands alone, with no blank after it.
        QTest::newRow("ok as 1 is not ok") << R"({"ok":1,"data":{"session_id":"  "}})" << "" << "✗";
        // A number is accepted as id and turned into text. The missing "ok" reads as a failed
        // test.
        QTest::newRow("numeric id") << R"({"data":{"session_id":42}})" << "42" << "✗";
    }
    void answers()
    {
        QFETCH(QString, answer);
        QFETCH(QString, sessionId);
        QFETCH(QString, testText);
        const QJsonValue v = QJsonDocument::fromJson(answer.toUtf8()).object();
        // No id and the table's empty text are made to meet here through value_or.
        QCOMPARE(startedSessionId(v).value_or(QString()), sessionId);
        QCOMPARE(remoteTestText(v), testText);
    }

    void tagsRemoved()
    {
        // The tags go, also one with an attribute, and the text between them stays with its
        // spacing and punctuation.
        QCOMPARE(withoutTags(QStringLiteral("Like <span class=\"mono\">x</span>: <b>New Team</b>.")),
                 QStringLiteral("Like x: New Team."));
    }
};

QTEST_GUILESS_MAIN(TestTeamLaunch)
#include "tst_team_launch.moc"
