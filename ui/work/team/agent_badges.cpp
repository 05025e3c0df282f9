/*
 * Turns an agent slot into what the views show of its setup: small coloured badges for its
 * settings, and a text for its agent type that uses the provider's name when the app knows that
 * provider.
 */
#include "ui/work/team/agent_badges.h"

#include "core/app_controller.h"
#include "core/text/format.h"
#include "core/text/i18n.h"
#include "ui/kit/widgets.h"
#include "ui/work/team/team_rules.h"

QList<PillBadge *> settingsBadges(const Slot &slot)
{
    const SlotSettings &s = slot.settings();
    QList<PillBadge *> out;
    if (!s.model.isEmpty())
        out << new PillBadge(s.model, StatusColor::teal(), ::tr(QStringLiteral("Model")));
    // Any value other than "bypass" gets a badge, an empty one included.
    if (s.approvalMode != QLatin1String("bypass"))
        out << new PillBadge(modeLabel(s.approvalMode), StatusColor::purple(),
                          ::tr(QStringLiteral("Approval mode")));
    if (!s.limitHit.isEmpty())
        out << new PillBadge(::tr(QStringLiteral("limit reached")), StatusColor::red(), ::tr(s.limitHit));
    return out;
}

QString agentTypeLabel(const AppController *app, const Slot &slot)
{
    std::optional<QString> provider;
    if (app && !slot.settings().providerId.isEmpty()) {
        // An unknown id leaves the provider unset, as does a null app or an empty id;
        // team::agentTypeLabelFor then picks the text without it.
        if (const auto p = app->providerById(slot.settings().providerId))
            provider = p->name();
    }
    return team::agentTypeLabelFor(slot, provider);
}
