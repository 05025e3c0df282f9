#pragma once

// One agent of the new-team form, as plain values: what the person chose for it and its four
// texts. The row widget edits one of these; the draft and the launch read them.

#include "core/model/records.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

struct TeamAgent {
    QString agentType = QStringLiteral("claude");
    QString mode = QStringLiteral("bypass");
    QString provider;
    QString cli;
    bool isolated = false;
    QString name;
    QString role;
    QString model;
    QString task;

    static TeamAgent of(const QString &type, const QString &name = {}, const QString &role = {},
                        const QString &task = {});
    // Missing keys take their defaults; the stored type is kept as it is.
    static TeamAgent fromDraft(const QJsonObject &draft);
    // The own-workspace flag is not part of the draft.
    QJsonObject toDraft() const;
};

// The providers and CLI profiles a form was built with, and their lookups.
struct TeamRegistry {
    QList<ApiProvider> providers;
    QList<CliProfile> clis;

    std::optional<ApiProvider> providerById(const QString &id) const;
    std::optional<CliProfile> cliById(const QString &id) const;
    QList<ApiProvider> claudeProviders() const;
    // The first installed profile, else the first profile, else "".
    QString defaultCli() const;
};

// Every built-in model name in table order: the suggestions of a type without names of its own.
QStringList allModelNames();
// The first type not marked uninstalled (a missing type counts as installed); "claude" if none.
QString defaultAgentType(const QMap<QString, bool> &availability);
// The type itself, or the default type when it is marked uninstalled.
QString pickAgentType(const QMap<QString, bool> &availability, const QString &type);

// A change of the row's type: fills or clears the model source and the CLI to fit the new
// type; everything else stays. A missing value keeps the current type.
void changeAgentType(TeamAgent &agent, const std::optional<QString> &type, const TeamRegistry &registry);

// The approval mode the agent really runs with: unattended types have only "bypass".
QString effectiveMode(const TeamAgent &agent);

// The provider the row's model field refers to: for "api" and for "claude" with a model source.
std::optional<ApiProvider> rowProvider(const TeamAgent &agent, const TeamRegistry &registry);
// The model suggestions of a row; `fallback` serves types without built-in names.
QStringList rowModelSuggestions(const TeamAgent &agent, const TeamRegistry &registry, const QStringList &fallback);
// The English hint of the row's model field (translated by the field).
QString rowModelHint(const TeamAgent &agent, const TeamRegistry &registry);
