/*
 * Turns the filled-in form into the JSON request that starts a team, and reads the answers that
 * come back. checkTeamLaunch and teamCreateBody both build their agents through teamAgentEntry, so
 * the checks judge the same trimmed values that are sent. The body function does not run the
 * checks itself; a caller has to do that first. Plan lines are matched against the finished
 * entries, which makes an assigned name agree exactly with the agent's entry. The functions keep
 * no state between calls apart from compiled patterns.
 */
#include "ui/teams/new_team/team_launch.h"

#include "core/text/format.h"
#include "core/text/i18n.h"
#include "ui/kit/plain_text.h"

#include <QRegularExpression>

namespace {
// A flag that is missing or is not a JSON boolean counts as not installed.
bool isInstalled(const CliProfile &c)
{
    return c.json().value(QLatin1String("installed")) == QJsonValue(true);
}

QString textAt(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}
} // namespace

// Optional keys are left out rather than sent empty: isolated when off, model when blank, provider
// for a Claude agent without a model source. An api agent always carries provider and a custom one
// always carries cli, even when empty. The mode comes from effectiveMode, so a stored choice that
// an unattended type cannot use is not sent.
QJsonObject teamAgentEntry(const TeamAgent &a)
{
    QJsonObject e;
    e.insert(QStringLiteral("agent_type"), a.agentType);
    e.insert(QStringLiteral("name"), a.name.trimmed());
    e.insert(QStringLiteral("role"), a.role.trimmed());
    e.insert(QStringLiteral("initial_task"), a.task.trimmed());
    e.insert(QStringLiteral("approval_mode"), effectiveMode(a));
    if (a.isolated)
        e.insert(QStringLiteral("isolated"), true);
    if (!a.model.trimmed().isEmpty())
        e.insert(QStringLiteral("model"), a.model.trimmed());
    if (a.agentType == QLatin1String("api") || (a.agentType == QLatin1String("claude") && !a.provider.isEmpty()))
        e.insert(QStringLiteral("provider"), a.provider);
    if (a.agentType == QLatin1String("custom"))
        e.insert(QStringLiteral("cli"), a.cli);
    return e;
}

QJsonObject planEntryOf(const QString &line, const QJsonArray &agents)
{
    // Unicode white space: a full-width or no-break space after the colon is no part of the task.
    static const QRegularExpression re(QStringLiteral("^([^:\uFF1A]{1,60})[:\uFF1A]\\s*(.+)$"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    // The name part cannot contain a colon, so the first colon splits the line. With an agent
    // "coder", the line "Coder: fix: login" gives the label "fix: login" for "coder". "Coder:"
    // with nothing after it does not match and stays a plain label.
    const QRegularExpressionMatch m = re.match(line);
    if (m.hasMatch()) {
        const QString wanted = m.captured(1).trimmed().toLower();
        for (const QJsonValue &v : agents) {
            const QString name = textAt(v.toObject(), "name");
            // The entry's own spelling is returned, not the one typed in the plan. When two agents
            // share a name the first gets the task. If no agent fits, the loop ends and the whole
            // line, prefix included, becomes the label.
            if (name.toLower() == wanted)
                return QJsonObject{{QStringLiteral("label"), m.captured(2)}, {QStringLiteral("agent_name"), name}};
        }
    }
    return QJsonObject{{QStringLiteral("label"), line}};
}

// Blank lines yield no entry, and trimming also removes the carriage return of text with Windows
// line ends.
QJsonArray planEntriesOf(const QString &planText, const QJsonArray &agents)
{
    QJsonArray out;
    for (const QString &raw : planText.split(u'\n')) {
        const QString line = raw.trimmed();
        if (!line.isEmpty())
            out.append(planEntryOf(line, agents));
    }
    return out;
}

// The text is translated before its placeholders are filled, so the lookup uses the fixed English
// sentence and not one with names in it.
QString LaunchRefusal::translated() const
{
    return ::tr(text, params);
}

// The order decides which message is shown when several things are wrong. A form without agents
// passes the first two loops untouched and is caught by the isEmpty check after them.
std::optional<LaunchRefusal> checkTeamLaunch(const TeamLaunchForm &f, const TeamRegistry &reg,
                                             const QMap<QString, bool> &availability)
{
    QList<QJsonObject> entries;
    for (const TeamAgent &a : f.agents)
        entries.append(teamAgentEntry(a));

    for (const TeamAgent &a : f.agents) {
        if (a.agentType != QLatin1String("custom"))
            continue;
        const auto cli = reg.cliById(a.cli);
        if (!cli)
            return LaunchRefusal{QStringLiteral("{name}: pick which CLI to run (Manage CLIs…)"),
                                 {{QStringLiteral("name"), a.name.trimmed()}}};
        if (!isInstalled(*cli)) {
            // Falls back to the command name when the profile has no install command, so the
            // message still names something.
            const QString cmd = cli->install().isEmpty() ? cli->command() : cli->install();
            return LaunchRefusal{QStringLiteral("{name}: {cli} is not installed. Install: {cmd}"),
                                 {{QStringLiteral("name"), a.name.trimmed()},
                                  {QStringLiteral("cli"), inlineName(cli->name())},
                                  {QStringLiteral("cmd"), cmd}}};
        }
    }
    for (const QJsonObject &e : entries)
        if (textAt(e, "agent_type") == QLatin1String("api") && textAt(e, "provider").isEmpty())
            return LaunchRefusal{QStringLiteral("Add an API provider first (Manage providers…)"), {}};
    if (entries.isEmpty())
        return LaunchRefusal{QStringLiteral("Add at least one agent"), {}};
    for (const QJsonObject &e : entries)
        if (textAt(e, "name").isEmpty() || textAt(e, "role").isEmpty())
            return LaunchRefusal{QStringLiteral("Every agent needs a name and a role"), {}};
    QStringList missing;
    for (const QJsonObject &e : entries) {
        const QString type = textAt(e, "agent_type");
        // A type absent from the map counts as installed, and api is skipped because it needs no
        // local program. All missing agents are gathered into one message, for example "Ann
        // (claude), Bob (claude)".
        if (type != QLatin1String("api") && !availability.value(type, true))
            missing.append(textAt(e, "name") + QStringLiteral(" (") + type + u')');
    }
    if (!missing.isEmpty())
        return LaunchRefusal{QStringLiteral("Not installed on this machine: {list}"),
                             {{QStringLiteral("list"), missing.join(QStringLiteral(", "))}}};
    if (f.dir.trimmed().isEmpty() || f.name.trimmed().isEmpty())
        return LaunchRefusal{QStringLiteral("Working directory and session name are required"), {}};
    return std::nullopt;
}

// Choosing b, a, b, x with a and b on offer sends b, a: the order of choice stays, while repeats
// and withdrawn skills drop out.
QStringList skillsToSend(const QStringList &selected, const QStringList &offered)
{
    QStringList out;
    for (const QString &s : selected)
        if (offered.contains(s) && !out.contains(s))
            out.append(s);
    return out;
}

QString hostToSend(const QString &host, const QStringList &offeredHosts)
{
    return !host.isEmpty() && offeredHosts.contains(host) ? host : QString();
}

// The skills and remote keys appear only when something remains to send, while the four workflow
// flags are always written, false included. An absent remote key means a local run.
QJsonObject teamCreateBody(const TeamLaunchForm &f)
{
    QJsonArray agents;
    for (const TeamAgent &a : f.agents)
        agents.append(teamAgentEntry(a));
    QJsonObject body;
    body.insert(QStringLiteral("project_dir"), f.dir.trimmed());
    body.insert(QStringLiteral("session_name"), f.name.trimmed());
    body.insert(QStringLiteral("goal"), f.goal.trimmed());
    body.insert(QStringLiteral("agents"), agents);
    body.insert(QStringLiteral("plan"), planEntriesOf(f.plan, agents));
    const QStringList skills = skillsToSend(f.selectedSkills, f.offeredSkillNames);
    if (!skills.isEmpty())
        body.insert(QStringLiteral("skills"), QJsonArray::fromStringList(skills));
    body.insert(QStringLiteral("workflow"),
                QJsonObject{{QStringLiteral("require_reviewer_approval"), f.requireApproval},
                            {QStringLiteral("require_actionable_feedback"), f.requireFeedback},
                            {QStringLiteral("human_release"), f.humanRelease},
                            {QStringLiteral("confine"), f.confineToProject}});
    const QString host = hostToSend(f.remoteHost, f.remoteHosts);
    if (!host.isEmpty())
        body.insert(QStringLiteral("remote"), QJsonObject{{QStringLiteral("host"), host}});
    return body;
}

// A numeric id such as 42 becomes "42". Any missing or wrongly typed level reads as an empty
// object, so a malformed answer ends in none instead of an error.
std::optional<QString> startedSessionId(const QJsonValue &answer)
{
    const QJsonValue id = answer.toObject().value(QLatin1String("data")).toObject().value(QLatin1String("session_id"));
    if (id.isString() && !id.toString().trimmed().isEmpty())
        return id.toString();
    if (id.isDouble())
        return QString::number(id.toInteger());
    return std::nullopt;
}

// The final trim removes the line break left when details are absent: ok with the message
// "Connected" gives "✓ Connected". Anything but a JSON true for ok shows the cross.
QString remoteTestText(const QJsonValue &answer)
{
    const QJsonObject o = answer.toObject();
    const bool ok = o.value(QLatin1String("ok")) == QJsonValue(true);
    const QJsonValue message = o.value(QLatin1String("message"));
    const QJsonValue details = o.value(QLatin1String("details"));
    const QString text = (ok ? QStringLiteral("✓") : QStringLiteral("✗")) + u' '
                         + (message.isString() ? message.toString() : QString()) + u'\n'
                         + (details.isString() ? details.toString() : QString());
    return text.trimmed();
}

QString remoteTestFailureText(const QString &error)
{
    return QStringLiteral("✗ ") + error;
}

// A tag needs at least one character between its brackets, and an opening bracket with no closing
// one after it stays in the text.
QString withoutTags(const QString &text)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]+>"));
    QString out = text;
    return out.remove(tag);
}
