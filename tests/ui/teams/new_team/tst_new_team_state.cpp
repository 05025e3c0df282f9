// The new-team form's values as plain rules: defaults by availability, the type change of a
// row, presets and templates, the draft written and read back, clearing.
#include "tests/support/bare_names.h"

#include "core/text/i18n.h"
#include "core/text/templates.h"
#include "ui/teams/fields/agent_tables.h"
#include "ui/teams/new_team/new_team_state.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {
using Availability = QMap<QString, bool>;

// Builds a provider from JSON. Whether it can serve claude shows in the presence of
// anthropic_base_url, and a default model is left out when none is given, so provider("ds", true)
// has the name DS, an empty model list and no default_model.
ApiProvider provider(const QString &id, bool anthropic, const QStringList &models = {}, const QString &def = {})
{
    QJsonObject o{{QStringLiteral("id"), id}, {QStringLiteral("name"), id.toUpper()},
                  {QStringLiteral("models"), QJsonArray::fromStringList(models)}};
    if (anthropic)
        o.insert(QStringLiteral("anthropic_base_url"), QStringLiteral("https://x/anthropic"));
    if (!def.isEmpty())
        o.insert(QStringLiteral("default_model"), def);
    return ApiProvider(o);
}

// The one model is the id with "-m" added, so kimi offers kimi-m. A profile that is not installed
// has no "installed" key at all.
CliProfile cli(const QString &id, bool installed)
{
    // The explicit QString makes the joined text a real string, whatever type the + yields, before
    // it goes into the JSON array.
    QJsonObject o{{QStringLiteral("id"), id}, {QStringLiteral("models"), QJsonArray{QString(id + QStringLiteral("-m"))}}};
    if (installed)
        o.insert(QStringLiteral("installed"), true);
    return CliProfile(o);
}

// Keeps the order of the rows, so one comparison checks their number, order and types.
QStringList typesOf(const QList<NewTeamState::Row> &rows)
{
    QStringList out;
    for (const auto &r : rows)
        out.append(r->agentType);
    return out;
}

QStringList namesOf(const QList<NewTeamState::Row> &rows)
{
    QStringList out;
    for (const auto &r : rows)
        out.append(r->name);
    return out;
}

// QJsonObject keeps its keys sorted, so equal objects give equal text, and a failed comparison
// prints readable JSON.
QString text(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Goes through the steps of opening the form in their order: fields from the draft, then the
// skills on offer, then the agents from what restoreFields returned. The default skills of a first
// opening depend on the offered list, which comes in between. A draft of nullopt stands for a
// first opening.
NewTeamState opened(const std::optional<QString> &draft, const QStringList &offered = {})
{
    NewTeamState s;
    const auto d = s.restoreFields(draft);
    QJsonArray skills;
    for (const QString &name : offered)
        skills.append(QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("description"), QStringLiteral("d")}});
    s.setOfferedSkills(skills);
    s.restoreAgents(d);
    return s;
}
} // namespace

// The state is used directly here, without widgets or a backend. Most tests start from opened(),
// change fields through the row pointers or a method, and compare the result; the registry rules
// get a small TeamRegistry built from the helpers above.
class TestNewTeamState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        I18n::load();
        // Hints such as "model (default)" are compared as English text, so the language must be
        // set first.
        setAppLang(QStringLiteral("en"));
    }

    // The map tells a type known to be missing (false) from one without an answer (no key), which
    // counts as installed. The last column is what a wish for gemini ends in: gemini itself if
    // available, else the default type.
    void defaultType_data()
    {
        QTest::addColumn<Availability>("availability");
        QTest::addColumn<QString>("defaultType");
        QTest::addColumn<QString>("pickedGemini");
        QTest::newRow("empty map: all count as installed") << Availability{} << "claude" << "gemini";
        // Codex has no key here and still becomes the default, since no answer counts as
        // installed.
        QTest::newRow("claude missing") << Availability{{"claude", false}} << "codex" << "gemini";
        QTest::newRow("gemini missing") << Availability{{"gemini", false}} << "claude" << "claude";
        // With nothing to choose from, claude is returned rather than an empty type.
        QTest::newRow("none installed") << Availability{{"claude", false}, {"codex", false}, {"gemini", false},
                                                        {"custom", false}, {"api", false}}
                                        << "claude" << "claude";
        // The default moves on past four missing types to api, and a wish for gemini ends there
        // too.
        QTest::newRow("only api") << Availability{{"claude", false}, {"codex", false}, {"gemini", false},
                                                  {"custom", false}, {"api", true}}
                                  << "api" << "api";
    }
    void defaultType()
    {
        // These two checks do not depend on the row: the joined list begins with claude's first
        // alias and ends with gemini's last.
        QCOMPARE(allModelNames().first(), modelAliases(QStringLiteral("claude")).first());
        QCOMPARE(allModelNames().last(), modelAliases(QStringLiteral("gemini")).last());
        QFETCH(Availability, availability);
        QFETCH(QString, defaultType);
        QFETCH(QString, pickedGemini);
        QCOMPARE(defaultAgentType(availability), defaultType);
        QCOMPARE(pickAgentType(availability, QStringLiteral("gemini")), pickedGemini);
    }

    // With a registry, openai comes first and has no anthropic address, ds has one; qwen is known
    // but not installed, kimi is installed. A change of type keeps a provider or CLI that still
    // fits the new type and otherwise replaces or clears it.
    void typeChange_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("cli");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("withRegistry");
        QTest::addColumn<QString>("expectedProvider");
        QTest::addColumn<QString>("expectedCli");
        QTest::newRow("to api fills the first provider") << "claude" << "" << "" << "api" << true << "openai" << "";
        QTest::newRow("to api without providers stays empty") << "claude" << "" << "" << "api" << false << "" << "";
        QTest::newRow("to api keeps a chosen provider") << "codex" << "ds" << "" << "api" << true << "ds" << "";
        QTest::newRow("api to claude keeps an anthropic provider") << "api" << "ds" << "" << "claude" << true << "ds" << "";
        // Claude can run on a provider only through its anthropic address, which openai lacks
        // here.
        QTest::newRow("api to claude clears one without") << "api" << "openai" << "" << "claude" << true << "" << "";
        // From and to are the same type: choosing it again still drops a provider the registry no
        // longer has.
        QTest::newRow("claude with a deleted provider clears it") << "claude" << "gone" << "" << "claude" << true << "" << "";
        // Qwen stands first in the registry but is not installed, so the unknown id is replaced by
        // kimi.
        QTest::newRow("custom with an unknown cli takes the first installed") << "codex" << "" << "gone" << "custom" << true << "" << "kimi";
        // A known CLI stays even if it is not installed; whether it can run is checked at launch,
        // not here.
        QTest::newRow("custom keeps a known cli") << "codex" << "" << "qwen" << "custom" << true << "" << "qwen";
        QTest::newRow("custom without profiles") << "codex" << "" << "gone" << "custom" << false << "" << "";
    }
    void typeChange()
    {
        QFETCH(QString, from);
        QFETCH(QString, provider);
        QFETCH(QString, cli);
        QFETCH(QString, to);
        QFETCH(bool, withRegistry);
        QFETCH(QString, expectedProvider);
        QFETCH(QString, expectedCli);
        TeamRegistry reg;
        if (withRegistry) {
            // The leading :: is needed because the fetched strings provider and cli hide the
            // helper functions of the same names.
            reg.providers = {::provider(QStringLiteral("openai"), false), ::provider(QStringLiteral("ds"), true)};
            reg.clis = {::cli(QStringLiteral("qwen"), false), ::cli(QStringLiteral("kimi"), true)};
        }
        TeamAgent a = TeamAgent::of(from, QStringLiteral("N"), QStringLiteral("R"), QStringLiteral("T"));
        a.provider = provider;
        a.cli = cli;
        // Values unlike those of a fresh row, so that a type change that reset mode, model or
        // workspace would be noticed below.
        a.mode = QStringLiteral("ask");
        a.model = QStringLiteral("m");
        a.isolated = true;
        changeAgentType(a, to, reg);
        QCOMPARE(a.agentType, to);
        QCOMPARE(a.provider, expectedProvider);
        QCOMPARE(a.cli, expectedCli);
        // Nothing else moves.
        QCOMPARE(a.mode, QStringLiteral("ask"));
        QCOMPARE(a.model, QStringLiteral("m"));
        QVERIFY(a.isolated);
        // Joins the three texts so that one comparison covers them: N, R and T.
        QCOMPARE(a.name + a.role + a.task, QStringLiteral("NRT"));
        // A change to no type is ignored and the row keeps the type it just got.
        changeAgentType(a, std::nullopt, reg);
        QCOMPARE(a.agentType, to);
    }

    // The hint tells what an empty model field means: the provider's default model where it has
    // one, "model name" where a provider is used but gives no default, and "model (default)" where
    // no provider is involved.
    void modelSuggestionsAndHint_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("cli");
        QTest::addColumn<QStringList>("suggestions");
        QTest::addColumn<QString>("hint");
        QTest::newRow("claude on its login") << "claude" << "" << "" << modelAliases(QStringLiteral("claude")) << "model (default)";
        QTest::newRow("claude on a provider") << "claude" << "ds" << "" << QStringList{"deepseek-chat"} << "deepseek-chat";
        // A provider id that is not found gives no names at all. The claude aliases belong to its
        // own login, and this row is not on it.
        QTest::newRow("claude on a deleted provider") << "claude" << "gone" << "" << QStringList{} << "model name";
        QTest::newRow("api without default model") << "api" << "openai" << "" << QStringList{"gpt-x"} << "model name";
        QTest::newRow("custom reads its profile") << "custom" << "" << "kimi" << QStringList{"kimi-m"} << "model (default)";
        // An unknown CLI gives an empty list, unlike the unknown type in the next row, which falls
        // back to the full list.
        QTest::newRow("custom without profile") << "custom" << "" << "gone" << QStringList{} << "model (default)";
        QTest::newRow("type without names gets every name") << "other" << "" << "" << QStringList{"opus", "gpt"} << "model (default)";
    }
    void modelSuggestionsAndHint()
    {
        QFETCH(QString, type);
        QFETCH(QString, provider);
        QFETCH(QString, cli);
        QFETCH(QStringList, suggestions);
        QFETCH(QString, hint);
        TeamRegistry reg;
        reg.providers = {::provider(QStringLiteral("openai"), false, {QStringLiteral("gpt-x")}),
                         ::provider(QStringLiteral("ds"), true, {QStringLiteral("deepseek-chat")}, QStringLiteral("deepseek-chat"))};
        reg.clis = {::cli(QStringLiteral("kimi"), true)};
        TeamAgent a = TeamAgent::of(type);
        a.provider = provider;
        a.cli = cli;
        // The third argument is the fallback list. Two made-up entries instead of allModelNames()
        // make it easy to see when it was used.
        QCOMPARE(rowModelSuggestions(a, reg, {QStringLiteral("opus"), QStringLiteral("gpt")}), suggestions);
        QCOMPARE(bare(rowModelHint(a, reg)), hint);
    }

    // The result follows the order of the defaults, not of the offer: medical-paper comes first
    // although it is offered last. A default that is not offered is left out, and "x" is not
    // picked up just because it is offered.
    void firstOpening_data()
    {
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QStringList>("selected");
        QTest::newRow("both offered") << QStringList{"bioinformatics-analysis", "x", "medical-paper"}
                                      << QStringList{"medical-paper", "bioinformatics-analysis"};
        QTest::newRow("one offered") << QStringList{"medical-paper"} << QStringList{"medical-paper"};
        QTest::newRow("skills list failed") << QStringList{} << QStringList{};
    }
    void firstOpening()
    {
        QFETCH(QStringList, offered);
        QFETCH(QStringList, selected);
        const NewTeamState s = opened(std::nullopt, offered);
        QVERIFY(!s.draftRestored);
        // Availability is still empty, so each type counts as installed and the preset's types
        // come through unchanged.
        QCOMPARE(typesOf(s.agents), (QStringList{"codex", "gemini", "claude"}));
        QCOMPARE(namesOf(s.agents), (QStringList{"调研", "分析", "审核"}));
        // In a template choice "p:" is followed by a preset's title and "r:" by an index into
        // teamTemplates().
        QCOMPARE(s.templateChoice, QStringLiteral("p:Research + Analysis + Review"));
        QCOMPARE(s.selectedSkills, selected);
        // The preset rows have names: an untouched form already has content.
        QVERIFY(s.hasContent());
        for (const auto &r : s.agents) {
            QCOMPARE(r->mode, QStringLiteral("bypass"));
            QVERIFY(!r->isolated);
        }
    }

    // Text that is not a JSON object is treated like a first opening, default skills included. An
    // object counts as a restored draft even if it lacks agents or skills, and then the default
    // skills are not added.
    void draftRestore_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("restored");
        QTest::addColumn<QString>("templateChoice");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("skills");
        QTest::newRow("not JSON") << "{oops" << false << "p:Research + Analysis + Review" << QStringList{"调研", "分析", "审核"}
                                  << QStringList{"medical-paper"};
        QTest::newRow("JSON but not an object") << "[1,2]" << false << "p:Research + Analysis + Review"
                                                << QStringList{"调研", "分析", "审核"} << QStringList{"medical-paper"};
        // Agents without a template key give an empty choice. The default preset is not named,
        // since the rows did not come from it.
        QTest::newRow("agents without template key")
            << R"({"agents":[{"agent_type":"codex","name":"Mine","approval_mode":"ask"}]})" << true << ""
            << QStringList{"Mine"} << QStringList{};
        // The draft's skills are taken as stored: kept-skill stays though it is not offered, and
        // the number 7 becomes the text "7".
        QTest::newRow("no agents, no template key: default preset, no default skills")
            << R"({"name":"x","skills":["kept-skill", 7]})" << true << "p:Research + Analysis + Review"
            << QStringList{"调研", "分析", "审核"} << QStringList{"kept-skill", "7"};
        // An empty list counts as no agents, so the rows come from the default preset, while the
        // choice still says r:1. Restoring a choice does not apply its template.
        QTest::newRow("empty agent list with a template")
            << R"({"name":"x","agents":[],"template":"r:1"})" << true << "r:1" << QStringList{"调研", "分析", "审核"} << QStringList{};
    }
    void draftRestore()
    {
        QFETCH(QString, stored);
        QFETCH(bool, restored);
        QFETCH(QString, templateChoice);
        QFETCH(QStringList, names);
        QFETCH(QStringList, skills);
        // With medical-paper on offer, a row that expects no skills proves that the defaults were
        // held back, not that there were none.
        const NewTeamState s = opened(stored, {QStringLiteral("medical-paper")});
        QCOMPARE(s.draftRestored, restored);
        QCOMPARE(s.templateChoice, templateChoice);
        QCOMPARE(namesOf(s.agents), names);
        QCOMPARE(s.selectedSkills, skills);
    }

    void draftRoundTrip()
    {
        NewTeamState s = opened(std::nullopt);
        // The blanks here and in the name must come back as typed; they are trimmed for the launch
        // body, not for the draft.
        s.dir = QStringLiteral("/p ");
        s.name = QStringLiteral(" ");
        s.goal = QStringLiteral("g");
        s.plan = QStringLiteral("审核: x");
        s.humanRelease = false;
        s.remoteHost = QStringLiteral("gpu-box");
        s.selectedSkills = {QStringLiteral("b"), QStringLiteral("a")};
        // Row 1 is the gemini agent. The draft keeps its "ask", although the entry sent at launch
        // turns it into bypass.
        s.agents.at(1)->mode = QStringLiteral("ask");
        s.agents.at(1)->isolated = true;
        s.agents.at(0)->provider = QStringLiteral("ds");
        const QString draft = s.draftText();
        QVERIFY(!draft.isEmpty());

        const NewTeamState back = opened(draft);
        QVERIFY(back.draftRestored);
        // The two texts are equal although row 1 is isolated in the one state and not in the
        // other, so collect() leaves that flag out.
        QCOMPARE(text(back.collect()), text(s.collect()));
        QCOMPARE(back.name, QStringLiteral(" "));   // as typed
        QCOMPARE(back.agents.at(1)->mode, QStringLiteral("ask"));
        // The own-workspace flag is never part of the draft.
        QVERIFY(!back.agents.at(1)->isolated);
        QVERIFY(!back.humanRelease);
    }

    // Name, role and task of a row count as content, its model does not. A form whose rows have
    // just these three emptied is therefore as good as blank.
    void clearedFormHasNoContent()
    {
        NewTeamState s = opened(std::nullopt);
        s.name = QStringLiteral("x");
        QVERIFY(s.hasContent());
        s.name.clear();
        // The rows are held by pointer, so the const reference still allows changing the state's
        // own rows.
        for (const auto &r : s.agents) {
            r->name.clear();
            r->role.clear();
            r->task.clear();
            r->model = QStringLiteral("kept but not content");
        }
        QVERIFY(!s.hasContent());
        // Blanks count as content.
        s.plan = QStringLiteral(" ");
        QVERIFY(s.hasContent());
    }

    // A name made of blanks counts as not typed here, although hasContent() counts blanks as
    // content.
    void templates_data()
    {
        QTest::addColumn<QString>("sessionName");
        QTest::addColumn<QString>("expectedName");
        QTest::newRow("blank name takes the title") << "   " << teamTemplates().at(1).title;
        QTest::newRow("typed name stays") << "Mine" << "Mine";
    }
    // Choosing a template overwrites plan, skills, rows, goal hint and the feedback rule, but
    // leaves folder and goal alone. Preset and "no template" follow on the same state to show how
    // much less they touch.
    void templates()
    {
        QFETCH(QString, sessionName);
        QFETCH(QString, expectedName);
        NewTeamState s = opened(std::nullopt, {QStringLiteral("medical-paper")});
        // Just codex is known to be missing, so claude, which has no key, is the default type that
        // replaces it.
        s.availability = {{QStringLiteral("codex"), false}};
        s.name = sessionName;
        s.dir = QStringLiteral("/keep");
        s.goal = QStringLiteral("keep goal");
        // Set against the template on purpose, like the skill "other" below, so that the
        // overwriting can be seen.
        s.requireFeedback = false;
        s.selectedSkills = {QStringLiteral("other")};
        s.chooseTemplate(QStringLiteral("r:1"));
        const TeamTemplate &t = teamTemplates().at(1);
        QCOMPARE(s.templateChoice, QStringLiteral("r:1"));
        // The uninstalled codex agent becomes the default type; its name, role and task stay.
        QCOMPARE(typesOf(s.agents), (QStringList{"claude", "gemini", "claude"}));
        QCOMPARE(s.agents.at(0)->name, t.agents.at(0).name);
        QCOMPARE(s.agents.at(0)->task, t.agents.at(0).task);
        QCOMPARE(s.plan, t.plan.join(u'\n'));
        // The template's skills replace the earlier choice, limited to those on offer; "other" is
        // gone.
        QCOMPARE(s.selectedSkills, QStringList{QStringLiteral("medical-paper")});
        QVERIFY(s.requireFeedback);
        QCOMPARE(s.goalFieldHint, t.goalHint);
        QCOMPARE(s.name, expectedName);
        QCOMPARE(s.dir + s.goal, QStringLiteral("/keepkeep goal"));
        // Every plan line of the template is assigned to one of its agents.
        QJsonArray agents;
        // Entries are built as for a launch, so the plan is matched against the names that would
        // be sent. A plan line whose prefix differs from the agent's name, by a typo for instance,
        // would have no agent_name.
        for (const auto &r : s.agents)
            agents.append(teamAgentEntry(*r));
        for (const QJsonValue &e : planEntriesOf(s.plan, agents))
            QVERIFY2(e.toObject().contains(QLatin1String("agent_name")), qPrintable(e.toObject().value("label").toString()));

        // A preset afterwards keeps the template's plan, skills and goal hint.
        s.chooseTemplate(QStringLiteral("p:Worker + Reviewer"));
        QCOMPARE(namesOf(s.agents), (QStringList{"Antigravity Worker", "Claude Reviewer"}));
        QCOMPARE(s.plan, t.plan.join(u'\n'));
        QCOMPARE(s.selectedSkills, QStringList{QStringLiteral("medical-paper")});
        QCOMPARE(s.goalFieldHint, t.goalHint);
        // "No template" changes nothing else.
        s.chooseTemplate(QString());
        QCOMPARE(s.templateChoice, QString());
        // The two rows of the preset stay; an empty choice does not bring back the default preset
        // or empty the list.
        QCOMPARE(s.agents.size(), 2);
    }

    // The default preset leads, the templates start at 1, further presets at 6, and the empty
    // value for "no template" closes the list at 8.
    void templateItems()
    {
        const QList<TemplateChoiceItem> items = templateChoiceItems();
        QCOMPARE(items.size(), 9);
        QCOMPARE(items.first().value, QStringLiteral("p:Research + Analysis + Review"));
        QCOMPARE(items.at(1).value, QStringLiteral("r:0"));
        // A template's title is displayed as it is written, not looked up as a translation.
        QVERIFY(!items.at(1).translate);
        QCOMPARE(items.at(6).value, QStringLiteral("p:Worker + Reviewer"));
        QCOMPARE(items.last().value, QString());
        // A divider is named by the value of the item where a new group begins, here the items at
        // 1, 6 and 8. The empty string is the "no template" item, not a missing entry.
        QCOMPARE(templateChoiceDividers(), (QStringList{"r:0", "p:Worker + Reviewer", ""}));
    }

    void clearDraftAndHelpLine()
    {
        NewTeamState s = opened(QStringLiteral(R"({"name":"x","template":"r:2","remote_host":"h","wf_human":false})"));
        s.selectedSkills = {QStringLiteral("a")};
        s.goalFieldHint = QStringLiteral("hint");
        // Clears what was typed or picked for the session, but keeps template choice, remote host
        // and goal hint, as the checks below show.
        s.clearDraft();
        QCOMPARE(s.name, QString());
        QVERIFY(s.humanRelease);
        QVERIFY(s.selectedSkills.isEmpty());
        QVERIFY(!s.draftRestored);
        // The rows become the Worker + Reviewer preset, neither the first-opening preset nor the
        // agents of r:2, which is still the choice.
        QCOMPARE(namesOf(s.agents), (QStringList{"Antigravity Worker", "Claude Reviewer"}));
        QCOMPARE(s.templateChoice, QStringLiteral("r:2"));
        QCOMPARE(s.remoteHost, QStringLiteral("h"));
        QCOMPARE(s.goalFieldHint, QStringLiteral("hint"));

        // Without a name, a row is described by its role: a preset role by its translated label,
        // any other as typed. The third row has a name and shows that.
        s.agents.at(0)->name.clear();
        s.agents.at(1)->name.clear();
        s.agents.at(1)->role = QStringLiteral("Made-up role");
        s.addAgent()->name = QStringLiteral("Extra");
        // The :: reaches the app's own tr(); inside a QObject class a plain tr would mean
        // QObject::tr.
        QCOMPARE(s.templateHelpLine(), QStringLiteral("Gemini ") + ::tr(rolePresetOf(QStringLiteral("Software Engineer"))->label)
                                           + QStringLiteral("  ·  Claude Made-up role  ·  Claude Extra"));
    }

    void hostsAndSkillsAnswers()
    {
        NewTeamState s;
        // A number becomes text, while the repeated "a" and the empty entry are dropped, so four
        // elements leave two hosts.
        s.setRemoteHosts(QJsonObject{{QStringLiteral("hosts"), QJsonArray{QStringLiteral("a"), 3, QStringLiteral("a"), QString()}}});
        QCOMPARE(s.remoteHosts, (QStringList{"a", "3"}));
        // Switching remote on with no host chosen takes the first one, so the switch never stands
        // on without a host while there are some.
        s.setRemoteEnabled(true);
        QCOMPARE(s.remoteHost, QStringLiteral("a"));
        s.testResult = QStringLiteral("✓");
        // Switching off drops the test result together with the host, as it was about that host.
        s.setRemoteEnabled(false);
        QCOMPARE(s.remoteHost, QString());
        QVERIFY(!s.testResult);
        // An answer that is not an object empties the host list, and the remote part is then
        // hidden.
        s.setRemoteHosts(QJsonArray{});
        QVERIFY(!s.sshShown());
        // A skills answer with one non-object element offers nothing.
        s.setOfferedSkills(QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("a")}}, 1});
        QVERIFY(s.offeredSkills.isEmpty());
        s.setOfferedSkills(QJsonObject{});
        QVERIFY(s.offeredSkills.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestNewTeamState)
#include "tst_new_team_state.moc"
