/*
 * Holds the rules that fill and change the new-team form's values. Opening runs in steps:
 * restoreFields decodes the stored draft and empties the host list, setRemoteHosts and
 * setOfferedSkills take in the loaded answers, and restoreAgents then builds the rows from the
 * draft that restoreFields returned. Rows are shared pointers, so an edit made through a row is
 * seen by collect, templateHelpLine and launchForm. Presets and templates replace the row list
 * with new objects, running each agent type through pick so that availability decides the final
 * type. collect and draftText turn the values back into the JSON that the restore steps read.
 */
#include "ui/teams/new_team/new_team_state.h"

#include "core/text/format.h"
#include "core/text/i18n.h"
#include "core/text/templates.h"

#include <QJsonArray>
#include <QJsonDocument>

const QString defaultPresetName = QStringLiteral("Research + Analysis + Review");

namespace {
// The two prefixes let one string name either kind of choice: a preset by its name, a template by
// its index in teamTemplates(). The string is also stored in the draft, so changing a prefix
// changes how stored choices are read.
const QString presetPrefix = QStringLiteral("p:");
const QString templatePrefix = QStringLiteral("r:");

QString textAt(const QJsonObject &o, const char *key, const QString &fallback = {})
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : fallback;
}

// A missing or non-boolean flag counts as true, so a workflow gate is off only when the draft says
// false outright.
bool flagAt(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isBool() ? v.toBool() : true;
}

// A draft element as text: strings as they are, numbers and flags in their JSON form.
QString elementText(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble());
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Null, arrays and objects become empty text, which the skill and host lists then drop.
    return {};
}

// No draft, a missing "agents" key and a value that is not an array all give an empty list, which
// restoreAgents takes as the sign to use the default preset. Elements that are not objects are
// skipped.
QList<QJsonObject> draftAgents(const std::optional<QJsonObject> &draft)
{
    QList<QJsonObject> out;
    if (!draft)
        return out;
    for (const QJsonValue &v : draft->value(QLatin1String("agents")).toArray())
        if (v.isObject())
            out.append(v.toObject());
    return out;
}
} // namespace

const QList<TeamPreset> &teamPresets()
{
    // Built once on the first call and shared by reference. The types here are preferences;
    // preset() swaps those marked unavailable.
    static const QList<TeamPreset> presets{
        {defaultPresetName,
         {TeamAgent::of(QStringLiteral("codex"), QStringLiteral("调研"), QStringLiteral("Literature Researcher")),
          TeamAgent::of(QStringLiteral("gemini"), QStringLiteral("分析"), QStringLiteral("Bioinformatics Analyst")),
          TeamAgent::of(QStringLiteral("claude"), QStringLiteral("审核"), QStringLiteral("Chief Editor (Reviewer)"))}},
        {QStringLiteral("Worker + Reviewer"),
         {TeamAgent::of(QStringLiteral("gemini"), QStringLiteral("Antigravity Worker"), QStringLiteral("Software Engineer")),
          TeamAgent::of(QStringLiteral("claude"), QStringLiteral("Claude Reviewer"), QStringLiteral("Code Reviewer"))}},
        {QStringLiteral("Engineer + Reviewer + QA"),
         {TeamAgent::of(QStringLiteral("claude"), QStringLiteral("Engineer"), QStringLiteral("Software Engineer")),
          TeamAgent::of(QStringLiteral("codex"), QStringLiteral("Reviewer"), QStringLiteral("Code Reviewer")),
          TeamAgent::of(QStringLiteral("gemini"), QStringLiteral("QA"), QStringLiteral("QA Engineer"))}},
    };
    return presets;
}

// The order here is the order of the pick. With two templates the values run: the default preset,
// "r:0", "r:1", the two other presets, then the empty value for no template. Template titles are
// marked as not to be translated.
QList<TemplateChoiceItem> templateChoiceItems()
{
    QList<TemplateChoiceItem> items{{presetPrefix + defaultPresetName, defaultPresetName, true}};
    const QList<TeamTemplate> &templates = teamTemplates();
    for (int i = 0; i < templates.size(); ++i)
        items.append({templatePrefix + QString::number(i), templates.at(i).title, false});
    items.append({presetPrefix + QStringLiteral("Worker + Reviewer"), QStringLiteral("Worker + Reviewer"), true});
    items.append({presetPrefix + QStringLiteral("Engineer + Reviewer + QA"), QStringLiteral("Engineer + Reviewer + QA"), true});
    items.append({QString(), QStringLiteral("No template (set the agents yourself)"), true});
    return items;
}

// Each entry must equal an item value from templateChoiceItems(). The empty string is the value of
// the "No template" item, so the last divider stands before that one.
QStringList templateChoiceDividers()
{
    return {templatePrefix + QStringLiteral("0"), presetPrefix + QStringLiteral("Worker + Reviewer"), QString()};
}

// Makes new agents on every call, so editing a row never alters the shared presets. An unknown
// name gives an empty list.
QList<NewTeamState::Row> NewTeamState::preset(const QString &presetName) const
{
    QList<Row> rows;
    for (const TeamPreset &p : teamPresets()) {
        if (p.name != presetName)
            continue;
        for (const TeamAgent &a : p.agents)
            rows.append(std::make_shared<TeamAgent>(TeamAgent::of(pick(a.agentType), a.name, a.role)));
    }
    return rows;
}

// Replaces the current selection and keeps only skills that are on offer, so it needs
// setOfferedSkills to have run; before that the result is empty.
void NewTeamState::defaultSkills()
{
    selectedSkills.clear();
    const QStringList offered = offeredSkillNames();
    for (const QString &s : {QStringLiteral("medical-paper"), QStringLiteral("bioinformatics-analysis")})
        if (offered.contains(s))
            selectedSkills.append(s);
}

NewTeamState::Row NewTeamState::addAgent()
{
    // The returned pointer is the one kept in the list, so the caller edits the stored row itself.
    agents.append(std::make_shared<TeamAgent>(TeamAgent::of(defaultType())));
    return agents.last();
}

// Blanks count as content, because nothing is trimmed. A row with just a type, as addAgent makes
// it, does not count, and neither do gates, skills or the host.
bool NewTeamState::hasContent() const
{
    if (!dir.isEmpty() || !name.isEmpty() || !goal.isEmpty() || !plan.isEmpty())
        return true;
    for (const Row &r : agents)
        if (!r->name.isEmpty() || !r->role.isEmpty() || !r->task.isEmpty())
            return true;
    return false;
}

// The keys must stay in step with restoreFields, restoreAgents and TeamAgent::fromDraft. The
// loaded hosts, the offered skills and the test result are left out, as they belong to the current
// opening.
QJsonObject NewTeamState::collect() const
{
    QJsonArray rows;
    for (const Row &r : agents)
        rows.append(r->toDraft());
    QJsonObject o;
    o.insert(QStringLiteral("dir"), dir);
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("goal"), goal);
    o.insert(QStringLiteral("plan"), plan);
    o.insert(QStringLiteral("wf_approval"), requireApproval);
    o.insert(QStringLiteral("wf_feedback"), requireFeedback);
    o.insert(QStringLiteral("wf_human"), humanRelease);
    o.insert(QStringLiteral("wf_confine"), confineToProject);
    o.insert(QStringLiteral("remote_host"), remoteHost);
    o.insert(QStringLiteral("skills"), QJsonArray::fromStringList(selectedSkills));
    o.insert(QStringLiteral("agents"), rows);
    o.insert(QStringLiteral("template"), templateChoice);
    return o;
}

QString NewTeamState::draftText() const
{
    return QString::fromUtf8(QJsonDocument(collect()).toJson(QJsonDocument::Compact));
}

std::optional<QJsonObject> NewTeamState::restoreFields(const std::optional<QString> &stored)
{
    std::optional<QJsonObject> draft;
    if (stored && !stored->isEmpty()) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(stored->toUtf8(), &error);
        if (error.error == QJsonParseError::NoError && doc.isObject())
            draft = doc.object();
    }
    draftRestored = draft.has_value();
    // Without a usable draft an empty object goes through the same reads, which leaves the texts
    // empty and the four gates on.
    const QJsonObject d = draft.value_or(QJsonObject());
    dir = textAt(d, "dir");
    name = textAt(d, "name");
    goal = textAt(d, "goal");
    plan = textAt(d, "plan");
    requireApproval = flagAt(d, "wf_approval");
    requireFeedback = flagAt(d, "wf_feedback");
    humanRelease = flagAt(d, "wf_human");
    confineToProject = flagAt(d, "wf_confine");
    remoteHost = textAt(d, "remote_host");
    remoteHosts.clear();
    testResult.reset();
    testing = false;
    selectedSkills.clear();
    for (const QJsonValue &v : d.value(QLatin1String("skills")).toArray()) {
        const QString s = elementText(v);
        // Empty and repeated entries are dropped and the order is kept: ["a", "a", 3] becomes "a",
        // "3".
        if (!s.isEmpty() && !selectedSkills.contains(s))
            selectedSkills.append(s);
    }
    goalFieldHint = QStringLiteral("What should the team achieve?");
    return draft;
}

// An answer of another shape gives an empty list, which hides the SSH section. The chosen
// remoteHost is not compared with the new list here; launchForm hands over both.
void NewTeamState::setRemoteHosts(const QJsonValue &answer)
{
    remoteHosts.clear();
    for (const QJsonValue &v : answer.toObject().value(QLatin1String("hosts")).toArray()) {
        const QString host = elementText(v).trimmed();
        if (!host.isEmpty() && !remoteHosts.contains(host))
            remoteHosts.append(host);
    }
}

void NewTeamState::setOfferedSkills(const QJsonValue &answer)
{
    offeredSkills.clear();
    if (!answer.isArray())
        return;
    const QJsonArray list = answer.toArray();
    // The whole list is checked before anything is added, so a single element that is not an
    // object leaves no skills on offer instead of a partial list.
    for (const QJsonValue &v : list)
        if (!v.isObject())
            return;
    for (const QJsonValue &v : list) {
        const QJsonObject o = v.toObject();
        offeredSkills.append({elementText(o.value(QLatin1String("name"))), elementText(o.value(QLatin1String("description")))});
    }
}

// Needs availability and the offered skills in place, since the fallback preset uses the first and
// defaultSkills the second. Stored rows keep their agent type even if it is marked unavailable.
void NewTeamState::restoreAgents(const std::optional<QJsonObject> &draft)
{
    const QList<QJsonObject> stored = draftAgents(draft);
    agents.clear();
    if (!stored.isEmpty()) {
        for (const QJsonObject &o : stored)
            agents.append(std::make_shared<TeamAgent>(TeamAgent::fromDraft(o)));
    } else {
        agents = preset(defaultPresetName);
    }
    // The stored choice only sets what the pick shows; its agents are not applied again, so edited
    // rows survive. A draft with two agents and no "template" shows "No template"; one without
    // agents shows the default preset.
    if (draft && draft->value(QLatin1String("template")).isString())
        templateChoice = draft->value(QLatin1String("template")).toString();
    else
        templateChoice = stored.isEmpty() ? presetPrefix + defaultPresetName : QString();
    // Any decoded draft keeps its own skill selection, even an empty one.
    if (!draft && templateChoice == presetPrefix + defaultPresetName)
        defaultSkills();
}

// The empty value only records the choice and leaves the rows as they are.
void NewTeamState::chooseTemplate(const QString &value)
{
    templateChoice = value;
    if (value.startsWith(templatePrefix)) {
        bool ok = false;
        const int index = value.mid(templatePrefix.size()).toInt(&ok);
        const QList<TeamTemplate> &templates = teamTemplates();
        // An index outside the list, or one that is not a number, returns before anything but the
        // choice has changed.
        if (!ok || index < 0 || index >= templates.size())
            return;
        const TeamTemplate &t = templates.at(index);
        agents.clear();
        for (const TemplateAgent &a : t.agents)
            agents.append(std::make_shared<TeamAgent>(TeamAgent::of(pick(a.agentType), a.name, a.role, a.task)));
        // The template's plan replaces what was typed, while the goal text stays and only its hint
        // changes.
        plan = t.plan.join(u'\n');
        selectedSkills.clear();
        const QStringList offered = offeredSkillNames();
        for (const QString &s : t.skills)
            if (offered.contains(s))
                selectedSkills.append(s);
        requireApproval = requireFeedback = humanRelease = confineToProject = true;
        goalFieldHint = t.goalHint;
        // A name already typed is kept; a blank one takes the template's title.
        if (name.trimmed().isEmpty())
            name = t.title;
    } else if (value.startsWith(presetPrefix)) {
        // A preset replaces the rows but leaves the plan, name and gates alone. Only the default
        // preset also resets the skills.
        const QString presetName = value.mid(presetPrefix.size());
        agents = preset(presetName);
        if (presetName == defaultPresetName)
            defaultSkills();
    }
}

// Works on the values in memory only. The rows are replaced by new objects, so row pointers taken
// earlier no longer belong to the form.
void NewTeamState::clearDraft()
{
    dir.clear();
    name.clear();
    goal.clear();
    plan.clear();
    requireApproval = requireFeedback = humanRelease = confineToProject = true;
    selectedSkills.clear();
    agents = preset(QStringLiteral("Worker + Reviewer"));
    draftRestored = false;
}

void NewTeamState::setRemoteEnabled(bool on)
{
    // Ticking with no hosts loaded still leaves the host empty. The test result is dropped because
    // it was obtained for the earlier setting.
    remoteHost = on && !remoteHosts.isEmpty() ? remoteHosts.first() : QString();
    testResult.reset();
}

void NewTeamState::toggleSkill(const QString &skill, bool on)
{
    // Ticking a skill twice adds it once, and the list keeps the order of ticking.
    if (on && !selectedSkills.contains(skill))
        selectedSkills.append(skill);
    else if (!on)
        selectedSkills.removeAll(skill);
}

QString NewTeamState::templateHelpLine() const
{
    QStringList parts;
    for (const Row &r : agents) {
        QString who = r->name;
        if (who.isEmpty()) {
            // A nameless agent is shown by its role: the preset's label if the role has one,
            // otherwise the role text itself.
            const auto preset = rolePresetOf(r->role);
            who = ::tr(preset ? preset->label : r->role);
        }
        parts.append(agentShortName(r->agentType) + u' ' + who);
    }
    return parts.join(QStringLiteral("  ·  "));
}

QStringList NewTeamState::offeredSkillNames() const
{
    QStringList out;
    for (const OfferedSkill &s : offeredSkills)
        out.append(s.name);
    return out;
}

// Copies the rows by value, so later edits in the form do not reach the returned launch form.
// Texts go over untrimmed and unchecked.
TeamLaunchForm NewTeamState::launchForm() const
{
    TeamLaunchForm f;
    f.dir = dir;
    f.name = name;
    f.goal = goal;
    f.plan = plan;
    for (const Row &r : agents)
        f.agents.append(*r);
    f.selectedSkills = selectedSkills;
    f.offeredSkillNames = offeredSkillNames();
    f.requireApproval = requireApproval;
    f.requireFeedback = requireFeedback;
    f.humanRelease = humanRelease;
    f.confineToProject = confineToProject;
    f.remoteHost = remoteHost;
    f.remoteHosts = remoteHosts;
    return f;
}
