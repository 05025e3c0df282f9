#pragma once

// What the session centre shows, worked out from the dashboard state alone: tab labels and
// badges, the session's status word, the session bar's enabled buttons and release counts,
// the banners and their order. The widgets only render these, so every rule is a plain
// function tested as a table.

#include "core/model/app_types.h"
#include "ui/shell/session_status.h"

#include <QList>
#include <QString>
#include <QStringList>

class DashboardState;
class Session;

namespace centre {

// The status colour a piece of the centre takes; the widgets map it onto the style tokens.
enum class Tone { Green, Amber, Red, Grey, Purple, Blue };

// The ten main tabs in their fixed order.
const QStringList &tabIds();
// The English label of a tab id ("files" reads Locks, "stats" Usage); empty for an unknown id.
QString tabSourceLabel(const QString &id);
// The tab whose view is shown for a selected tab id: the id itself when it is one of the
// ten, else "chat". The strip marks the same tab, so view and strip never disagree.
QString shownTab(const QString &tab);
// Position of the shown tab in the strip (0 = chat for an unknown id).
int tabIndex(const QString &tab);

// What the tab badges read besides the state.
struct BadgeInputs {
    int changesCount = 0;  // changed files of the git status
    int terminalCount = 0; // open terminal sessions
};

// The pill text of a tab; empty means no pill.
QString tabBadge(const QString &id, const DashboardState &state, const BadgeInputs &inputs);
// The kinds of change a tab's pill reads (a push that changes none of them leaves it as it is).
Changes tabBadgeReads(const QString &id);
// A pill whose text ends in "!" asks for attention and takes the amber background.
bool badgeAlerts(const QString &badge);

// The session's "status": the one rule the list uses too.
using ::sessionStatus;
// The status word of the selected session: "archived", "waiting for you", "paused",
// "completed" or "active" (English; the bar translates it).
QString sessionBadge(const DashboardState &state, const Session &session);
Tone statusTone(const QString &word);

// Below this width the session bar shows icon buttons with tooltips instead of labels.
inline constexpr int compactBelow = 1050;
bool compactBar(int width);

// Which of the session bar's buttons are enabled for a session.
struct BarControls {
    bool pause = false;
    bool resume = false;
    bool addAgent = false;
    bool qaMode = false; // shows "End Q&A" (filled) instead of "Q&A mode"
};
BarControls barControls(const DashboardState &state, const Session &session);

// The two entries of the release menu: how many agents each would release.
struct ReleaseCounts {
    int approved = 0; // task state "approved"
    int busy = 0;     // task state neither "released" nor "idle"
};
ReleaseCounts releaseCounts(const DashboardState &state);
// "Release all approved  (n)" and "Release all  (n)", translated.
QString releaseApprovedText(int approved);
QString releaseAllText(int busy);

// One banner between the session bar and the tab strip.
enum class BannerKind { Disconnected, AwaitingHuman, QaMode, BrokerOutdated, Approvals };
enum class BannerAction { SendBack, ApproveRelease, EndQa, RestartBroker, Review, RestartBackend };
struct Banner {
    BannerKind kind;
    Tone tone;
    QString title; // translated, with its leading sign
    QString text;  // translated; may be empty
    QList<BannerAction> actions;
    bool tapOpensActivity = false;
};
// The banners that apply, in their fixed order; the approvals banner stays away from the
// activity tab, which lists the approvals itself.
QList<Banner> banners(const DashboardState &state, const QString &tab);
// The label of a banner button (translated) and whether it is filled (else outlined in red).
QString bannerActionLabel(BannerAction action);
bool bannerActionFilled(BannerAction action);

// A translated text with its inline markup removed (each run from "<" to the next ">").
QString withoutTags(const QString &text);

} // namespace centre
