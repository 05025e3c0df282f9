/*
 * Turns the slots of the state into picker choices, in their order, with labels read from each
 * slot's JSON.
 */
#include "ui/project/panels/agent_items.h"

#include "core/model/dashboard_state.h"
#include "core/model/json_coerce.h"
#include "core/text/i18n.h"
#include "ui/kit/plain_text.h"

QString agentLabel(const Slot &slot)
{
    const QJsonObject &json = slot.json();
    // The fallback name is the slot's own identity, not a phrase: it stays untranslated.
    QString label = inlineName(optText(json, QLatin1String("display_name")).value_or(QStringLiteral("Slot ") + QString::number(slot.id())));
    // A null role counts as none, so no separator is left hanging after the name.
    if (json.contains(QLatin1String("role")) && !json.value(QLatin1String("role")).isNull())
        label += QStringLiteral(" · ") + inlineName(textOr(json, QLatin1String("role")));
    return label;
}

QList<PickItem> agentItems(const DashboardState &state, bool unassigned, std::optional<qint64> keep)
{
    QList<PickItem> items;
    // The invalid QVariant is what AgentChoice reads back as no slot.
    if (unassigned)
        items.append({QVariant(), ::tr(QStringLiteral("unassigned"))});
    for (const Slot &slot : state.slots()) {
        const qint64 id = slot.id();
        // With keep 7, released slot 7 stays in the list while released slot 8 is skipped.
        if (slot.released() && (!keep || *keep != id))
            continue;
        items.append({QVariant(id), agentLabel(slot)});
    }
    return items;
}
