/*
 * Typed getters over the JSON of activity and plan usage records, with the shared coercion
 * functions deciding what a missing or oddly typed value becomes. Most getters look their key up
 * again on each call, while the nested data object and the window list are converted once, in the
 * constructors.
 */
#include "core/model/records_activity.h"

#include "core/model/json_coerce.h"

bool LiveActivity::busy() const
{
    return coerceBool(m_json.value(QLatin1String("busy")));
}

QString LiveActivity::text() const
{
    return textOr(m_json, QLatin1String("text"));
}

QString LiveActivity::phase() const
{
    // The fallback covers a missing or non-text value; an empty text is returned as it is.
    return textOr(m_json, QLatin1String("phase"), QStringLiteral("idle"));
}

std::optional<qint64> LiveActivity::since() const
{
    return coerceInt(m_json.value(QLatin1String("since")));
}

std::optional<QString> LiveActivity::tool() const
{
    return optText(m_json, QLatin1String("tool"));
}

ActivityEntry::ActivityEntry(QJsonObject json)
    : JsonRecord(std::move(json))
    , m_data(coerceObj(m_json.value(QLatin1String("data"))))
{
}

qint64 ActivityEntry::id() const
{
    // The text "12" gives 12; 0 may mean a missing or unreadable id as well as a real 0.
    return coerceInt(m_json.value(QLatin1String("id"))).value_or(0);
}

qint64 ActivityEntry::ts() const
{
    return coerceInt(m_json.value(QLatin1String("ts"))).value_or(0);
}

qint64 ActivityEntry::slotId() const
{
    return coerceInt(m_json.value(QLatin1String("slot_id"))).value_or(0);
}

QString ActivityEntry::title() const
{
    return textOr(m_json, QLatin1String("title"));
}

std::optional<QString> ActivityEntry::detail() const
{
    return optText(m_json, QLatin1String("detail"));
}

QString PlanWindow::label() const
{
    return textOr(m_json, QLatin1String("label"));
}

std::optional<double> PlanWindow::usedPercent() const
{
    const QJsonValue v = m_json.value(QLatin1String("usedPercent"));
    // True for whole numbers too: 40 gives 40.0, the text "40" none.
    if (v.isDouble())
        return v.toDouble();
    return std::nullopt;
}

PlanUsage::PlanUsage(QJsonObject json)
    : JsonRecord(std::move(json))
    , m_windows(coerceList<PlanWindow>(m_json.value(QLatin1String("windows"))))
{
}

QString PlanUsage::provider() const
{
    return textOr(m_json, QLatin1String("provider"));
}

bool PlanUsage::ok() const
{
    return coerceBool(m_json.value(QLatin1String("ok")));
}
