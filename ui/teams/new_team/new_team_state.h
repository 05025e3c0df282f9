#pragma once

// Everything the new-team form holds while it is open, as plain values, and the rules that
// change it: presets and templates, the stored draft, clearing. The dialog shows these values
// and writes the person's edits back; nothing here touches a widget.

#include "ui/teams/new_team/team_agent.h"
#include "ui/teams/new_team/team_launch.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <memory>
#include <optional>

struct OfferedSkill {
    QString name;
    QString description;
};

// One fixed agent line-up.
struct TeamPreset {
    QString name;
    QList<TeamAgent> agents;   // type, name and role only
};
const QList<TeamPreset> &teamPresets();
extern const QString defaultPresetName;   // "Research + Analysis + Review"

// The Team template pick: its items as (value, English or shown label, translate?) in order,
// and the values a divider stands before.
struct TemplateChoiceItem {
    QString value;
    QString label;
    bool translate = false;
};
QList<TemplateChoiceItem> templateChoiceItems();
QStringList templateChoiceDividers();

class NewTeamState {
public:
    using Row = std::shared_ptr<TeamAgent>;

    QMap<QString, bool> availability;
    QString dir, name, goal, plan;
    bool requireApproval = true, requireFeedback = true, humanRelease = true, confineToProject = true;
    QString remoteHost;
    QStringList remoteHosts;
    std::optional<QString> testResult;
    bool testing = false;
    QStringList selectedSkills;
    QList<OfferedSkill> offeredSkills;
    QString goalFieldHint = QStringLiteral("What should the team achieve?");
    QList<Row> agents;
    QString templateChoice;
    bool draftRestored = false;

    QString defaultType() const { return defaultAgentType(availability); }
    QString pick(const QString &type) const { return pickAgentType(availability, type); }
    QList<Row> preset(const QString &presetName) const;
    void defaultSkills();
    Row addAgent();

    bool hasContent() const;
    QJsonObject collect() const;
    // The collected form as the text stored under the draft key.
    QString draftText() const;

    // Opening, before the hosts are known: the draft's texts, flags, host and skills.
    // Answers the decoded draft (none for no text, bad JSON or not an object).
    std::optional<QJsonObject> restoreFields(const std::optional<QString> &stored);
    void setRemoteHosts(const QJsonValue &answer);
    void setOfferedSkills(const QJsonValue &answer);
    // Opening, once the skills are known: the agents, the template choice, the default skills.
    void restoreAgents(const std::optional<QJsonObject> &draft);

    void chooseTemplate(const QString &value);
    // "Clear draft": empties the texts and restores the gates, agents "Worker + Reviewer".
    void clearDraft();
    // Ticking the SSH row: the first offered host, or "" when unticked.
    void setRemoteEnabled(bool on);
    void toggleSkill(const QString &skill, bool on);

    // The help line under the Team template pick ("" without agents).
    QString templateHelpLine() const;

    QStringList offeredSkillNames() const;
    TeamLaunchForm launchForm() const;
    // Whether the SSH section is shown: only when the backend named hosts.
    bool sshShown() const { return !remoteHosts.isEmpty(); }
};
