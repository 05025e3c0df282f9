#pragma once

// The decisions of the team views as plain functions, so that they are tested as tables and
// the widgets only render what is already decided: which buttons a card offers, which menu
// entries a roster row offers, the roster's order, the usage line, the board's columns and
// who a release would reach.

#include "core/model/records_team.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class AppController;
class DashboardState;

namespace team {

// The colours a button or menu entry may carry; None keeps the theme's own.
enum class Tint { None, Green, Amber, Red };
QColor tintColor(Tint tint);

// The "paused" flag of a slot: true for true or 1.
bool slotPaused(const Slot &slot);
// The session's status, "active" when missing; no session is never archived.
bool sessionArchived(const DashboardState *state);

// One button of an agent card: English label, action key and look.
struct CardButton {
    QString label;
    QString key;
    Tint tint = Tint::None;
    bool enabled = true;
    bool filled = false;
    bool operator==(const CardButton &) const = default;
};
QList<CardButton> cardButtons(const Slot &slot, bool archived);

// The task states an agent goes through, and the same slot in another of them (a card reserves
// the room of the tallest, so a change of task state never changes its height).
const QStringList &taskStates();
Slot withTaskState(const Slot &slot, const QString &taskState);

// One entry of the roster's "···" menu, before translation.
struct MenuEntry {
    QString key;
    QString label;
    QString icon;
    Tint tint = Tint::None;
    bool enabled = true;
    bool divider = false;
};
QList<MenuEntry> menuEntries(const Slot &slot);

// The agents' latest summaries by slot, read in one pass over the peers: an agent's broker
// peer's summary when it has one, else the summary recorded with its settings.
class SummaryIndex
{
public:
    explicit SummaryIndex(const DashboardState &state);
    std::optional<QString> of(const Slot &slot) const;

private:
    QHash<QString, QString> m_byPeer;
};

// Roster order: connected first, then the others, released last; by id within each rank.
int rosterRank(const Slot &slot);
QList<Slot> rosterOrder(QList<Slot> slots);
// The second line of a roster row: task label, "paused", the summary cut to 80 characters.
QString rosterSubtitle(const Slot &slot, const std::optional<QString> &summary);

// The token line of a card and its bar. `percent` is set only when a limit applies and the
// figure is a finite number, so a bar never shows for a limit of 0 without tokens, nor for
// NaN or infinite inputs.
struct UsageLine {
    bool shown = false;
    QString text;
    std::optional<qint64> limit;
    std::optional<double> percent;
};
UsageLine usageLine(const Slot &slot, std::optional<double> sessionLimit);
// The session's default token limit per agent ("agent_tokens" of the limits), when present.
std::optional<double> sessionTokenLimit(const DashboardState *state);

// Board columns for the width available: one per 380 px, 1 to 4.
int boardColumns(int width);
double boardCardWidth(int width, int columns);

// The agent-type text of a slot ("API" or the provider's name for an "api" agent).
QString agentTypeLabelFor(const Slot &slot, const std::optional<QString> &providerName);

// Who a release of the whole team (or only its approved agents) reaches, in the state's order.
QList<Slot> releaseCandidates(const QList<Slot> &slots, bool approvedOnly);
// The confirmation's body for those candidates, each name as shown.
QString releaseGateBody(const QList<Slot> &candidates);

// The texts of the one-agent confirmations, translated, markup removed, the agent's name as shown
// (`inlineName`).
struct ConfirmTexts {
    QString confirmLabel; // English; the dialog translates it
    QString title;
    QString body;
    bool danger = false;
    QString runLabel;     // English label of the run that follows
};
ConfirmTexts releaseConfirm(const Slot &slot);
ConfirmTexts removeConfirm(const Slot &slot);

// A translated text with every inline tag ("<b>", "</b>", …) removed.
QString plainOf(const QString &text);

} // namespace team
