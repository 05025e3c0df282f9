/*
 * Typed reads over the JSON of the shared project's records. Plan unpacks its nested object and
 * item list once, while being built; the remaining reads look their key up on each call and fall
 * back to a default.
 */
#include "core/model/records_project.h"

#include "core/model/json_coerce.h"

// The base takes over json first, so the members after it must read m_json, not the moved-from
// parameter.
Plan::Plan(QJsonObject json)
    : JsonRecord(std::move(json))
    , m_plan(optObj(m_json, QLatin1String("plan")))
    , m_items(coerceList<PlanItem>(m_json.value(QLatin1String("items"))))
{
}

QString Plan::title() const
{
    if (!m_plan)
        return {};
    return textOr(*m_plan, QLatin1String("title"));
}

qint64 Plan::completion() const
{
    return coerceInt(m_json.value(QLatin1String("completion"))).value_or(0);
}

QJsonObject Guardrail::usage() const
{
    return coerceObj(m_json.value(QLatin1String("usage")));
}

QString Guardrail::usageStatus() const
{
    return textOr(usage(), QLatin1String("status"), QStringLiteral("ok"));
}

bool Guardrail::adjustable() const
{
    return coerceBool(m_json.value(QLatin1String("adjustable")));
}

QString Guardrail::action() const
{
    return textOr(m_json, QLatin1String("action"), QStringLiteral("monitor"));
}

qint64 FileLock::heldBySlot() const
{
    return coerceInt(m_json.value(QLatin1String("held_by_slot"))).value_or(0);
}

QString FsEntry::name() const
{
    return textOr(m_json, QLatin1String("name"));
}
