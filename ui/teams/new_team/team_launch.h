#pragma once

// What "Start Team" sends: the agent entries, the plan entries parsed from the plan text, the
// checks that refuse a form before anything is sent, and the body of team/create.

#include "ui/teams/new_team/team_agent.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// One agent of team/create.
QJsonObject teamAgentEntry(const TeamAgent &agent);

// One plan line (trimmed, not empty): "Name: task" (ASCII or full-width colon, the name at
// most 60 characters) goes to the first agent of that name ignoring case; anything else is a
// plain label.
QJsonObject planEntryOf(const QString &line, const QJsonArray &agentEntries);
QJsonArray planEntriesOf(const QString &planText, const QJsonArray &agentEntries);

// A refusal: an English source text with its placeholders.
struct LaunchRefusal {
    QString text;
    QVariantMap params;
    QString translated() const;
};

// Everything the launch reads from the form.
struct TeamLaunchForm {
    QString dir, name, goal, plan;
    QList<TeamAgent> agents;
    QStringList selectedSkills;
    QStringList offeredSkillNames;
    bool requireApproval = true, requireFeedback = true, humanRelease = true, confineToProject = true;
    QString remoteHost;
    QStringList remoteHosts;
};

// The first check that fails, in the order the person should fix them, or none.
std::optional<LaunchRefusal> checkTeamLaunch(const TeamLaunchForm &form, const TeamRegistry &registry,
                                             const QMap<QString, bool> &availability);

// The skills that are sent: those chosen that the backend still offers, in their order.
QStringList skillsToSend(const QStringList &selected, const QStringList &offered);
// The host that is sent: only one of the backend's own hosts; "" runs locally.
QString hostToSend(const QString &host, const QStringList &offeredHosts);

QJsonObject teamCreateBody(const TeamLaunchForm &form);

// The session id of team/create's answer ("data"."session_id"), or none.
std::optional<QString> startedSessionId(const QJsonValue &answer);

// The shown outcome of remote/test: "✓ message\ndetails" or "✗ …", trimmed.
QString remoteTestText(const QJsonValue &answer);
QString remoteTestFailureText(const QString &error);

// Removes every tag ("<…>") from a translated text.
QString withoutTags(const QString &text);
