#pragma once

// The constant tables of how one agent runs: its type, the approval modes, the reasoning
// effort levels and the built-in model names per type, and the type choices of a picker.

#include "ui/kit/widgets.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// Every agent type, in the order pickers list them.
const QStringList &agentTypes();

struct ApprovalMode {
  QString value;         // travels as "approval_mode"
  QString title;         // English source text
  QString description;   // English source text
};

// The four approval modes, from the most autonomous to the most careful.
const QList<ApprovalMode> &approvalModes();
// What a new agent starts with.
QString defaultApprovalMode();
// The row of a value; none for an unknown one.
std::optional<ApprovalMode> approvalModeRow(const QString &value);
// Whether the chooser lets the person pick this mode for the type: unattended types run
// without step approvals, so only "bypass" is open to them.
bool approvalModeOpen(const QString &agentType, const QString &mode);

// The reasoning-effort values of a type in order; none for a type without levels. "" (the
// agent's own default) is never one of them.
QStringList effortLevels(const QString &agentType);
// The levels the form offers: none for Claude Code run on another provider's models.
QStringList effortLevelsFor(const QString &agentType, const QString &providerId);

// The built-in model names offered as suggestions; none for "custom" and "api".
QStringList modelAliases(const QString &agentType);

// One (value, label) per agent type in `agentTypes` order; a type whose availability is
// exactly false is marked, yet stays selectable. Labels are translated.
QList<PickItem> typeItems(const QMap<QString, bool> &availability);

// The first type not marked unavailable; "claude" when all are.
QString firstAvailableType(const QMap<QString, bool> &availability);
