#pragma once

// Constant tables shared by the role field, the new-team dialog and the formatting code:
// the role presets and the ready-made research team templates.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct RolePreset
{
    // The English role name, stored as an agent's role.
    QString name;
    // Short Chinese label.
    QString label;
    // One English line; translated through the table like any other text.
    QString description;
    // The role approves the others' work.
    bool isReviewer = false;
    // "research" or "software".
    QString category;
};

// The 14 presets, research roles first.
const QList<RolePreset> &rolePresets();

// The preset whose name equals the text, ignoring case and surrounding white space.
std::optional<RolePreset> rolePresetOf(const QString &text);

struct TemplateAgent
{
    QString agentType;
    QString name;
    QString role;
    QString task;
};

struct TeamTemplate
{
    QString title;
    QString goalHint;
    // Three agents: codex, gemini, then claude as the reviewer.
    QList<TemplateAgent> agents;
    // Each line starts with an agent's name and ": ", which assigns it.
    QStringList plan;
    QStringList skills;
};

// The five templates; their index is part of the new-team dialog's stored choice.
const QList<TeamTemplate> &teamTemplates();
