/*
 * Reads sessions, agents and peers from their JSON. A Slot unpacks its context snapshot while
 * being built, into settings and an optional workspace, and those copies don't follow later
 * changes; its other getters go back to the JSON on each call. Derived answers such as online(),
 * released() and usedTokens() build on the plain getters, so a changed default there changes them
 * too.
 */
#include "core/model/records_team.h"

#include "core/model/json_coerce.h"

#include <QRegularExpression>

#include <cmath>

QString Session::id() const
{
    return textOr(m_json, QLatin1String("id"));
}

QString Session::name() const
{
    return nonEmptyTextOr(m_json, QLatin1String("name"), id());
}

qint64 Session::createdAt() const
{
    return coerceInt(m_json.value(QLatin1String("created_at"))).value_or(0);
}

qint64 Session::lastActiveAt() const
{
    // Only an unreadable or missing time falls back: a stored 0 is a value and is returned as it
    // is.
    if (const auto t = coerceInt(m_json.value(QLatin1String("last_active_at"))))
        return *t;
    return createdAt();
}

// An empty approval mode counts as missing here. The "bypass" default is repeated in the member's
// initializer for a default-built SlotSettings, so the two must change together.
SlotSettings::SlotSettings(const QJsonObject &c)
    : model(textOr(c, QLatin1String("model")))
    , effort(textOr(c, QLatin1String("effort")))
    , approvalMode(nonEmptyTextOr(c, QLatin1String("approval_mode"), QStringLiteral("bypass")))
    , limitHit(textOr(c, QLatin1String("limit_hit")))
    , providerId(textOr(c, QLatin1String("provider_id")))
    , providerName(textOr(c, QLatin1String("provider_name")))
    , cliId(textOr(c, QLatin1String("cli_id")))
    , lastSummary(optText(c, QLatin1String("last_summary")))
{
    const double n = coerceNum(c.value(QLatin1String("token_limit")));
    // Zero, negative and NaN fail this test and leave the limit at 0. A limit of 1000.5 becomes
    // 1001, while 0.4 passes the test but rounds to 0.
    if (n > 0) {
        // std::round rounds halves away from zero; clamp first so a huge value stays defined.
        tokenLimit = n >= 9.2e18 ? qint64(9200000000000000000LL) : qint64(std::round(n));
    }
}

QString Workspace::path() const
{
    return textOr(m_json, QLatin1String("path"));
}

QString Workspace::branch() const
{
    return textOr(m_json, QLatin1String("branch"));
}

Slot::Slot(QJsonObject json)
    : JsonRecord(std::move(json))
{
    // One decoded snapshot serves both the settings and the workspace, so a snapshot given as JSON
    // text is parsed once.
    const QJsonObject snapshot = coerceObj(m_json.value(QLatin1String("context_snapshot")));
    m_settings = SlotSettings(snapshot);
    if (auto ws = optObj(snapshot, QLatin1String("workspace")))
        m_workspace.emplace(std::move(*ws));
}

qint64 Slot::id() const
{
    return coerceInt(m_json.value(QLatin1String("id"))).value_or(0);
}

QString Slot::name() const
{
    const QJsonValue v = m_json.value(QLatin1String("display_name"));
    if (v.isString())
        return v.toString();
    return QStringLiteral("Slot ") + QString::number(id());
}

std::optional<QString> Slot::displayName() const
{
    return optText(m_json, QLatin1String("display_name"));
}

QString Slot::status() const
{
    return textOr(m_json, QLatin1String("status"), QStringLiteral("disconnected"));
}

bool Slot::online() const
{
    // The comparison is exact and case-sensitive, and a missing status reads as "disconnected",
    // hence offline.
    return status() == QLatin1String("connected");
}

QString Slot::taskState() const
{
    return textOr(m_json, QLatin1String("task_state"), QStringLiteral("idle"));
}

bool Slot::released() const
{
    return taskState() == QLatin1String("released");
}

std::optional<QString> Slot::roleDescription() const
{
    return optText(m_json, QLatin1String("role_description"));
}

bool Slot::isReviewer() const
{
    // Built once and kept for later calls. The pattern isn't anchored, so it matches inside words:
    // "Team Leader" counts through "lead", and so does "latest" through "test".
    static const QRegularExpression reviewer(QStringLiteral("qa|review|test|lead"),
                                             QRegularExpression::CaseInsensitiveOption);
    return reviewer.match(textOr(m_json, QLatin1String("role"))).hasMatch();
}

qint64 Slot::inputTokens() const
{
    return coerceInt(m_json.value(QLatin1String("input_tokens"))).value_or(0);
}

qint64 Slot::outputTokens() const
{
    return coerceInt(m_json.value(QLatin1String("output_tokens"))).value_or(0);
}

qint64 Slot::cacheReadTokens() const
{
    return coerceInt(m_json.value(QLatin1String("cache_read_tokens"))).value_or(0);
}

qint64 Slot::usedTokens() const
{
    // Wrapping instead of overflowing: absurd counts from a faulty backend stay defined.
    return qint64(quint64(inputTokens()) + quint64(outputTokens()));
}

double Slot::costUsd() const
{
    return coerceNum(m_json.value(QLatin1String("cost_usd")));
}

QString Peer::summary() const
{
    return textOr(m_json, QLatin1String("summary"));
}
