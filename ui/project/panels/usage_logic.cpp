/*
 * Turns dashboard state and typed text into the numbers, labels and request values of the usage
 * tab, without touching a widget or keeping state of its own. limitKeys() is the shared
 * vocabulary: the same keys select labels and hints, name the typed texts and become the keys of
 * the object that is sent. Totals and limits come from slots, and the guardrail functions read the
 * guardrail's JSON directly.
 */
#include "ui/project/panels/usage_logic.h"

#include "core/model/dashboard_state.h"
#include "core/model/json_coerce.h"
#include "core/model/records.h"
#include "core/text/i18n.h"
#include "ui/project/panels/panel_numbers.h"

#include <algorithm>

const QStringList &limitKeys()
{
    static const QStringList keys{QStringLiteral("agent_tokens"), QStringLiteral("agent_cost_usd"),
                                  QStringLiteral("session_tokens"), QStringLiteral("session_cost_usd")};
    return keys;
}

QString limitLabel(const QString &key)
{
    if (key == QLatin1String("agent_tokens"))
        return QStringLiteral("Per agent · tokens");
    if (key == QLatin1String("agent_cost_usd"))
        return QStringLiteral("Per agent · cost (USD)");
    if (key == QLatin1String("session_tokens"))
        return QStringLiteral("Whole session · tokens");
    if (key == QLatin1String("session_cost_usd"))
        return QStringLiteral("Whole session · cost (USD)");
    return key;
}

QString limitHint(const QString &key)
{
    return key == QLatin1String("agent_cost_usd") ? QStringLiteral("no limit (Claude only)") : QStringLiteral("no limit");
}

bool reportsCost(const Slot &slot)
{
    // A reported 0 counts as a cost, while a missing, null or string value does not.
    return slot.json().value(QLatin1String("cost_usd")).isDouble();
}

UsageTotals usageTotals(const DashboardState &state)
{
    UsageTotals t;
    for (const Slot &s : state.slots()) {
        t.tokens += s.inputTokens() + s.outputTokens();
        t.cacheReads += s.cacheReadTokens();
        if (reportsCost(s))
            t.cost += s.costUsd();
        if (s.online())
            ++t.online;
    }
    t.messages = int(state.messages().size());
    return t;
}

AgentLimit agentLimit(const Slot &slot, const QMap<QString, double> &limits)
{
    // The agent's own limit wins from 1 upwards: 50000 beats a session default of 200000. At 0 the
    // default applies, if the session has one.
    if (slot.settings().tokenLimit >= 1)
        return {double(slot.settings().tokenLimit), false};
    // Presence of the key decides, not its value, so a stored 0 is a limit of 0 rather than none.
    if (limits.contains(QStringLiteral("agent_tokens")))
        return {limits.value(QStringLiteral("agent_tokens")), true};
    return {};
}

ParsedLimits parseLimits(const QMap<QString, QString> &texts)
{
    ParsedLimits out;
    for (const QString &key : limitKeys()) {
        const QString text = texts.value(key).trimmed();
        if (text.isEmpty()) {
            out.limits.insert(key, QJsonValue::Null);
            continue;
        }
        const std::optional<double> v = parseNumber(text);
        if (!v || *v < 0) {
            if (!out.badKey)
                out.badKey = key;
            // The null only keeps the object complete. It looks the same as "no limit", so callers
            // must check badKey before sending. For "5", "abc", "-1" and "" the bad key is the
            // second one.
            out.limits.insert(key, QJsonValue::Null);
            continue;
        }
        out.limits.insert(key, *v);
    }
    return out;
}

bool guardrailQualifies(const Guardrail &g)
{
    return g.action() != QLatin1String("monitor") && g.adjustable();
}

QString stepGuardrail(const QString &text, int delta)
{
    const double n = parseNumber(text).value_or(0);
    // Only the sign of delta matters, since the step is always 1. "0.5" goes down to 0, and text
    // without a number goes up to 1.
    return printNumber(delta < 0 ? std::max(0.0, n - 1) : n + 1);
}

namespace {
QString numberText(const QJsonValue &v)
{
    // Backend values may be numbers or ready-made strings; anything else, including a missing
    // value, reads as "0".
    if (v.isDouble())
        return printNumber(v.toDouble());
    if (v.isString())
        return v.toString();
    return QStringLiteral("0");
}
} // namespace

QString guardrailTitle(const Guardrail &g)
{
    const QJsonObject &j = g.json();
    const QString label = textOr(j, QLatin1String("label"));
    if (!label.isEmpty())
        return ::tr(label);
    return textOr(j, QLatin1String("id"));
}

QString guardrailLine(const Guardrail &g)
{
    const QJsonObject &j = g.json();
    const QJsonObject usage = g.usage();
    const QString description = textOr(j, QLatin1String("description"));
    const QString unit = textOr(j, QLatin1String("unit"));
    QJsonValue limit = usage.value(QLatin1String("limit"));
    // A usage limit that is absent or null falls back to the guardrail's current value. With usage
    // 3, no limit and a current value of 10, the line reads "3/10".
    if (limit.isUndefined() || limit.isNull())
        limit = j.value(QLatin1String("current_value"));
    return (description.isEmpty() ? QString() : ::tr(description)) + QStringLiteral(" · ") + ::tr(QStringLiteral("usage"))
        + QLatin1Char(' ') + numberText(usage.value(QLatin1String("current"))) + QLatin1Char('/') + numberText(limit)
        + QLatin1Char(' ') + (unit.isEmpty() ? QString() : ::tr(unit));
}
