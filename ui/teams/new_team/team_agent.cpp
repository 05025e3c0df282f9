/*
 * Converts one agent row to and from its draft JSON and works out what a row may use from the
 * loaded providers and CLI profiles. The row holds only ids; TeamRegistry looks them up each time,
 * so an id may no longer match anything and every lookup can come back empty. changeAgentType
 * brings the provider and CLI ids in line with the row's type, and the rowProvider,
 * rowModelSuggestions and rowModelHint functions read the result without changing the row.
 */
#include "ui/teams/new_team/team_agent.h"

#include "core/model/json_coerce.h"
#include "core/text/format.h"
#include "ui/kit/plain_text.h"
#include "ui/teams/fields/agent_tables.h"

namespace {
QString textAt(const QJsonObject &o, const char *key, const QString &fallback = {})
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : fallback;
}

QString idOf(const QJsonObject &o)
{
    return textAt(o, "id");
}

// Only a JSON true counts; a missing key, the text "true" or the number 1 does not.
bool installed(const CliProfile &c)
{
    return c.json().value(QLatin1String("installed")) == QJsonValue(true);
}
} // namespace

TeamAgent TeamAgent::of(const QString &type, const QString &name, const QString &role, const QString &task)
{
    TeamAgent a;
    a.agentType = type;
    a.mode = defaultApprovalMode();
    a.name = name;
    a.role = role;
    a.task = task;
    return a;
}

// The fallbacks apply to missing or non-text values; an empty string in the draft is kept. A
// missing mode becomes "bypass" here, whereas of() asks defaultApprovalMode().
TeamAgent TeamAgent::fromDraft(const QJsonObject &d)
{
    TeamAgent a;
    a.agentType = textAt(d, "agent_type", QStringLiteral("claude"));
    a.mode = textAt(d, "approval_mode", QStringLiteral("bypass"));
    a.provider = textAt(d, "provider");
    a.cli = textAt(d, "cli");
    a.name = textAt(d, "name");
    a.role = textAt(d, "role");
    a.model = textAt(d, "model");
    a.task = textAt(d, "initial_task");
    return a;
}

// The keys must match those in fromDraft; mode is stored as "approval_mode" and task as
// "initial_task".
QJsonObject TeamAgent::toDraft() const
{
    return QJsonObject{
        {QStringLiteral("agent_type"), agentType}, {QStringLiteral("provider"), provider},
        {QStringLiteral("cli"), cli},              {QStringLiteral("name"), name},
        {QStringLiteral("role"), role},            {QStringLiteral("model"), model},
        {QStringLiteral("approval_mode"), mode},   {QStringLiteral("initial_task"), task},
    };
}

std::optional<ApiProvider> TeamRegistry::providerById(const QString &id) const
{
    for (const ApiProvider &p : providers)
        if (p.id() == id)
            return p;
    return std::nullopt;
}

std::optional<CliProfile> TeamRegistry::cliById(const QString &id) const
{
    for (const CliProfile &c : clis)
        if (idOf(c.json()) == id)
            return c;
    return std::nullopt;
}

// A provider qualifies by having a non-empty "anthropic_base_url", the same test changeAgentType
// applies to a claude row.
QList<ApiProvider> TeamRegistry::claudeProviders() const
{
    QList<ApiProvider> out;
    for (const ApiProvider &p : providers)
        if (!textAt(p.json(), "anthropic_base_url").isEmpty())
            out.append(p);
    return out;
}

// Takes the first installed profile in list order. If none is installed it falls back to the first
// one listed, and to an empty id when there are none.
QString TeamRegistry::defaultCli() const
{
    for (const CliProfile &c : clis)
        if (installed(c))
            return idOf(c.json());
    return clis.isEmpty() ? QString() : idOf(clis.first().json());
}

QStringList allModelNames()
{
    QStringList out;
    for (const QString &type : agentTypes())
        out += modelAliases(type);
    return out;
}

QString defaultAgentType(const QMap<QString, bool> &availability)
{
    return firstAvailableType(availability);
}

// A type missing from the map counts as available. With {codex: false}, "gemini" is returned
// unchanged, while "codex" gives way to the default type.
QString pickAgentType(const QMap<QString, bool> &availability, const QString &type)
{
    return availability.value(type, true) ? type : defaultAgentType(availability);
}

// Without a type the row keeps its own and only its provider or CLI id is brought up to date.
// Types other than the three below leave both ids untouched.
void changeAgentType(TeamAgent &a, const std::optional<QString> &type, const TeamRegistry &reg)
{
    if (type)
        a.agentType = *type;
    // An api row needs a provider, so an empty one takes the first listed; an id already set stays
    // even if it matches nothing.
    if (a.agentType == QLatin1String("api")) {
        if (a.provider.isEmpty() && !reg.providers.isEmpty())
            a.provider = reg.providers.first().id();
    } else if (a.agentType == QLatin1String("claude")) {
        const auto p = reg.providerById(a.provider);
        // For claude an empty provider is valid. One that is gone or lacks the base URL is
        // cleared, for example after switching over from an api row.
        if (!p || textAt(p->json(), "anthropic_base_url").isEmpty())
            a.provider.clear();
    } else if (a.agentType == QLatin1String("custom")) {
        if (!reg.cliById(a.cli))
            a.cli = reg.defaultCli();
    }
}

// The row's own mode is not overwritten, so it applies again once the type changes back.
QString effectiveMode(const TeamAgent &a)
{
    return unattendedType(a.agentType) ? QStringLiteral("bypass") : a.mode;
}

// A claude row counts as using a provider only when an id is set. An id that matches nothing also
// gives no provider.
std::optional<ApiProvider> rowProvider(const TeamAgent &a, const TeamRegistry &reg)
{
    if (a.agentType == QLatin1String("api") || (a.agentType == QLatin1String("claude") && !a.provider.isEmpty()))
        return reg.providerById(a.provider);
    return std::nullopt;
}

QStringList rowModelSuggestions(const TeamAgent &a, const TeamRegistry &reg, const QStringList &fallback)
{
    // A provider or CLI that cannot be found gives an empty list, not the fallback; the fallback
    // serves only types without model aliases.
    if (a.agentType == QLatin1String("api") || (a.agentType == QLatin1String("claude") && !a.provider.isEmpty())) {
        const auto p = reg.providerById(a.provider);
        return p ? p->models() : QStringList();
    }
    if (a.agentType == QLatin1String("custom")) {
        const auto c = reg.cliById(a.cli);
        return c ? c->models() : QStringList();
    }
    const QStringList names = modelAliases(a.agentType);
    return names.isEmpty() ? fallback : names;
}

// An api row without a known default model shows "model name", while a claude row with no provider
// set shows "model (default)".
QString rowModelHint(const TeamAgent &a, const TeamRegistry &reg)
{
    if (a.agentType == QLatin1String("api") || (a.agentType == QLatin1String("claude") && !a.provider.isEmpty())) {
        const auto p = reg.providerById(a.provider);
        const QString model = p ? textAt(p->json(), "default_model") : QString();
        return model.isEmpty() ? QStringLiteral("model name") : shownName(model);
    }
    return QStringLiteral("model (default)");
}
