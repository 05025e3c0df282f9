/*
 * Reads approvals and cross-reviews out of their JSON, key by key, on each call. Nested parts come
 * back as new records or lists built for the caller, so a caller that needs one repeatedly should
 * keep it. Where absence matters the result is an optional; elsewhere a default stands in for a
 * missing value.
 */
#include "core/model/records_review.h"

#include "core/model/json_coerce.h"

qint64 Approval::id() const
{
    // A result of 0 also stands for an id that is missing or can't be read as a number.
    return coerceInt(m_json.value(QLatin1String("id"))).value_or(0);
}

qint64 Approval::slotId() const
{
    return coerceInt(m_json.value(QLatin1String("slot_id"))).value_or(0);
}

qint64 Approval::createdAt() const
{
    return coerceInt(m_json.value(QLatin1String("created_at"))).value_or(0);
}

QString Approval::tool() const
{
    return textOr(m_json, QLatin1String("tool"));
}

QJsonObject Approval::input() const
{
    return coerceObj(m_json.value(QLatin1String("input")));
}

QString ReviewParty::type() const
{
    return textOr(m_json, QLatin1String("type"));
}

QString ReviewParty::name() const
{
    return textOr(m_json, QLatin1String("name"));
}

QString ReviewVerdict::verdict() const
{
    return textOr(m_json, QLatin1String("verdict"));
}

QString ReviewVerdict::points() const
{
    return textOr(m_json, QLatin1String("points"));
}

QString Review::id() const
{
    return textOr(m_json, QLatin1String("id"));
}

QString Review::title() const
{
    return textOr(m_json, QLatin1String("title"));
}

QString Review::kind() const
{
    return textOr(m_json, QLatin1String("kind"), QStringLiteral("other"));
}

qint64 Review::round() const
{
    // Rounds count from 1, so a review without the key is in its first round, not round 0.
    return coerceInt(m_json.value(QLatin1String("round"))).value_or(1);
}

ReviewParty Review::author() const
{
    // Without a usable "requested_by" this is a party over an empty object, so callers get no null
    // to test for.
    return ReviewParty(coerceObj(m_json.value(QLatin1String("requested_by"))));
}

QList<ReviewParty> Review::waitingFor() const
{
    return coerceList<ReviewParty>(m_json.value(QLatin1String("waiting_for")));
}

QString Review::artifact() const
{
    return textOr(m_json, QLatin1String("artifact"));
}

std::optional<QString> Review::notes() const
{
    return optText(m_json, QLatin1String("notes"));
}

std::optional<QString> Review::dispute() const
{
    return optText(m_json, QLatin1String("dispute"));
}

QList<ReviewVerdict> Review::verdicts() const
{
    // A verdict is also a ReviewParty, so type() and name() read from the same object as the
    // verdict.
    return coerceList<ReviewVerdict>(m_json.value(QLatin1String("verdicts")));
}

std::optional<QJsonObject> Review::reply() const
{
    return optObj(m_json, QLatin1String("reply"));
}

std::optional<QJsonObject> Review::decision() const
{
    return optObj(m_json, QLatin1String("decision"));
}

QString Review::status() const
{
    // A review that carries no status counts as still open.
    return textOr(m_json, QLatin1String("status"), QStringLiteral("pending"));
}

qint64 Review::updatedAt() const
{
    return coerceInt(m_json.value(QLatin1String("updated_at"))).value_or(0);
}
