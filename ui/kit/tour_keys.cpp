/*
 * Defines the one process-wide instance of each tour key and the two ways to reach keys other than
 * by member name. The static keys are built before main() with fixed labels, while the keys of
 * agent action buttons are made on demand and kept until the process ends. Keys start unattached;
 * a view marks its control through attach() and a tour reads it back through widget().
 */
#include "ui/kit/tour_keys.h"

#include <map>
#include <memory>

// These objects are constructed during static initialisation, so static initialisers in other
// source files must not rely on them. A new key needs its declaration in the header, a definition
// here and an entry in all().
TourKey TourKeys::newTeam("tour-new-team");
TourKey TourKeys::sidebar("tour-sidebar");
TourKey TourKeys::planMeter("tour-plan");
TourKey TourKeys::preview("tour-preview");
TourKey TourKeys::settings("tour-settings");
TourKey TourKeys::tabs("tour-tabs");
TourKey TourKeys::sessionBar("tour-session-bar");
TourKey TourKeys::composer("tour-composer");
TourKey TourKeys::chatList("tour-chat-list");
TourKey TourKeys::chatToolbar("tour-chat-toolbar");
TourKey TourKeys::chatTo("tour-chat-to");
TourKey TourKeys::chatQuick("tour-chat-quick");
TourKey TourKeys::chatInput("tour-chat-input");
TourKey TourKeys::chatSend("tour-chat-send");
TourKey TourKeys::actApprovals("tour-act-approvals");
TourKey TourKeys::actFilters("tour-act-filters");
TourKey TourKeys::actSettings("tour-act-settings");
TourKey TourKeys::actList("tour-act-list");
TourKey TourKeys::chgShowing("tour-chg-showing");
TourKey TourKeys::chgBranch("tour-chg-branch");
TourKey TourKeys::chgPr("tour-chg-pr");
TourKey TourKeys::chgList("tour-chg-list");
TourKey TourKeys::chgCommit("tour-chg-commit");
TourKey TourKeys::termNew("tour-term-new");
TourKey TourKeys::termTabs("tour-term-tabs");
TourKey TourKeys::termBody("tour-term-body");
TourKey TourKeys::agentHead("tour-agent-head");
TourKey TourKeys::agentBadges("tour-agent-badges");
TourKey TourKeys::agentSeat("tour-agent-seat");
TourKey TourKeys::agentUsage("tour-agent-usage");
TourKey TourKeys::planList("tour-plan-list");
TourKey TourKeys::planAdd("tour-plan-add");
TourKey TourKeys::revIntro("tour-rev-intro");
TourKey TourKeys::revCard("tour-rev-card");
TourKey TourKeys::revVerdict("tour-rev-verdict");
TourKey TourKeys::kbList("tour-kb-list");
TourKey TourKeys::kbAdd("tour-kb-add");
TourKey TourKeys::lockActive("tour-lock-active");
TourKey TourKeys::lockZones("tour-lock-zones");
TourKey TourKeys::lockReserve("tour-lock-reserve");
TourKey TourKeys::lockAssign("tour-lock-assign");
TourKey TourKeys::usePlans("tour-use-plans");
TourKey TourKeys::useAgents("tour-use-agents");
TourKey TourKeys::useLocks("tour-use-locks");
TourKey TourKeys::useGuard("tour-use-guard");

// The label is the prefix plus the action, so "pause" becomes "tour-agent-pause". The map has no
// lock, so calls belong on one thread.
TourKey &TourKeys::agentButton(const QString &action)
{
    static std::map<QString, std::unique_ptr<TourKey>> agentButtons;
    // The first request for an action inserts an empty pointer, which is then filled. The pointer
    // is needed because TourKey can be neither copied nor default-constructed.
    auto &slot = agentButtons[action];
    if (!slot)
        slot = std::make_unique<TourKey>(QStringLiteral("tour-agent-") + action);
    return *slot;
}

// The pointers refer to static objects and must not be deleted. Keys made by agentButton() are not
// in the list.
QList<TourKey *> TourKeys::all()
{
    return {&newTeam, &sidebar, &planMeter, &preview, &settings, &tabs, &sessionBar, &composer, &chatList, &chatToolbar, &chatTo, &chatQuick, &chatInput, &chatSend, &actApprovals, &actFilters, &actSettings, &actList, &chgShowing, &chgBranch, &chgPr, &chgList, &chgCommit, &termNew, &termTabs, &termBody, &agentHead, &agentBadges, &agentSeat, &agentUsage, &planList, &planAdd, &revIntro, &revCard, &revVerdict, &kbList, &kbAdd, &lockActive, &lockZones, &lockReserve, &lockAssign, &usePlans, &useAgents, &useLocks, &useGuard};
}
