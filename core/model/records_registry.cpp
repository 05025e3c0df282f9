/*
 * Turns the backend's descriptions of command-line tools and model providers into typed values.
 * The getters hold no results: each call reads the JSON again and puts a default where a value is
 * missing. The one piece of state beside the JSON is the key order given to setEnvOrder, which
 * env() uses, so it has to be set before env() is called.
 */
#include "core/model/records_registry.h"

#include "core/model/json_coerce.h"

namespace {

// Shared by CliProfile and ApiProvider, so both label an unnamed entry by its id in the same way.
QString nameOrId(const QJsonObject &o)
{
    if (auto name = optText(o, QLatin1String("name")))
        return *name;
    return textOr(o, QLatin1String("id"));
}

} // namespace

QString CliProfile::name() const
{
    return nameOrId(m_json);
}

QString CliProfile::command() const
{
    return textOr(m_json, QLatin1String("command"));
}

QString CliProfile::install() const
{
    return textOr(m_json, QLatin1String("install"));
}

QStringList CliProfile::args() const
{
    return coerceTextList(m_json.value(QLatin1String("args")));
}

QStringList CliProfile::modelArgs() const
{
    return coerceTextList(m_json.value(QLatin1String("model_args")));
}

QStringList CliProfile::models() const
{
    return coerceTextList(m_json.value(QLatin1String("models")));
}

QStringList CliProfile::stateDirs() const
{
    return coerceTextList(m_json.value(QLatin1String("state_dirs")));
}

QList<QPair<QString, QString>> CliProfile::env() const
{
    QList<QPair<QString, QString>> out;
    const QJsonObject env = json().value(QLatin1String("env")).toObject();
    // Keys are gathered before values. With env holding A, B and C and the order C, X, C, the
    // first loop keeps C once and skips X; the second adds A and B.
    QStringList keys;
    for (const QString &k : m_envOrder)
        if (env.contains(k) && !keys.contains(k))
            keys.append(k);
    // Keys the order does not name (or no order at all) follow by name.
    for (auto it = env.constBegin(); it != env.constEnd(); ++it)
        if (!keys.contains(it.key()))
            keys.append(it.key());
    for (const QString &k : keys)
        out.append({k, jsonTextForm(env.value(k))});
    return out;
}

QString CliProfile::output() const
{
    return textOr(m_json, QLatin1String("output"), QStringLiteral("text"));
}

QString CliProfile::mcpKind() const
{
    // A missing or non-object "mcp" becomes an empty object here, so the kind is then "none".
    return textOr(m_json.value(QLatin1String("mcp")).toObject(), QLatin1String("kind"), QStringLiteral("none"));
}

QString CliProfile::mcpPath() const
{
    return textOr(m_json.value(QLatin1String("mcp")).toObject(), QLatin1String("path"));
}

QString ApiProvider::id() const
{
    return textOr(m_json, QLatin1String("id"));
}

QString ApiProvider::name() const
{
    return nameOrId(m_json);
}

QStringList ApiProvider::models() const
{
    return coerceTextList(m_json.value(QLatin1String("models")));
}
