/*
 * Turns one agent slot, the session state and a few plain values into what the team views show:
 * buttons, menu entries, sort order, text lines and dialog texts. The functions keep no state
 * between calls; a SummaryIndex holds summaries copied out of the state when it is built. Two raw
 * slot fields, the paused flag and the task state, steer most choices, so card, menu and subtitle
 * all read the flag through slotPaused. Token limits flow from sessionTokenLimit into usageLine,
 * and releaseCandidates picks the list that releaseGateBody describes.
 */
#include "ui/work/team/team_rules.h"

#include "core/model/dashboard_state.h"
#include "core/text/format.h"
#include "core/text/i18n.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/style.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace team {

namespace {

// The first two are compared with a slot's task state, the third with its connection status; the
// two are separate fields, so an approved agent may be offline.
const QString kReleased = QStringLiteral("released");
const QString kApproved = QStringLiteral("approved");
const QString kConnected = QStringLiteral("connected");

// A number from the backend as a whole count, or none when it is no finite number.
std::optional<qint64> wholeCount(double v)
{
    // Up to about 9.0e15 a double still holds whole numbers exactly, and the bound keeps llround
    // within the range of qint64.
    if (!std::isfinite(v) || std::fabs(v) > 9.0e15)
        return std::nullopt;
    // Halves round away from zero: 0.4 becomes 0, which usageLine then treats as no limit, while
    // 0.5 becomes 1.
    return qint64(std::llround(v));
}

} // namespace

// Tint::None falls out of the switch to a default QColor, which is invalid, so a caller can tell
// "no tint" by isValid().
QColor tintColor(Tint tint)
{
    switch (tint) {
    case Tint::Green:
        return StatusColor::green();
    case Tint::Amber:
        return StatusColor::amber();
    case Tint::Red:
        return StatusColor::red();
    case Tint::None:
        break;
    }
    return {};
}

// Reads the raw JSON because the flag may arrive as a bool or a number. A missing value, a string
// such as "true" or any number other than 1 counts as not paused.
bool slotPaused(const Slot &slot)
{
    const QJsonValue v = slot.json().value(QLatin1String("paused"));
    return v.isBool() ? v.toBool() : (v.isDouble() && v.toDouble() == 1.0);
}

bool sessionArchived(const DashboardState *state)
{
    if (!state || !state->session())
        return false;
    const QJsonValue v = state->session()->json().value(QLatin1String("status"));
    return v.isString() && v.toString() == QLatin1String("archived");
}

// Builds the row in display order. The workspace buttons are collected first because both exits
// append them, each time ahead of the closing remove button.
QList<CardButton> cardButtons(const Slot &slot, bool archived)
{
    const QString task = slot.taskState();
    const bool released = task == kReleased;
    const bool connected = slot.status() == kConnected;
    QList<CardButton> workspace;
    if (slot.workspace()) {
        workspace << CardButton{QStringLiteral("Changes"), QStringLiteral("changes")}
                  << CardButton{QStringLiteral("Terminal"), QStringLiteral("terminal")}
                  << CardButton{QStringLiteral("Merge"), QStringLiteral("merge"), Tint::Green};
        // A connected agent that is not released may still be using its workspace, so it gets no
        // delete button here.
        if (released || !connected)
            workspace << CardButton{QStringLiteral("Delete workspace"), QStringLiteral("remove-workspace"), Tint::Red};
    }
    QList<CardButton> out;
    // A released slot or an archived session leaves nothing to steer, so this branch returns
    // before any of the live actions are added.
    if (released || archived) {
        out << workspace;
        // Label and enabled state depend on different things: released picks "Delete" over
        // "Remove", while an archived session keeps the button visible but disabled. The key is
        // "remove" either way.
        out << CardButton{released ? QStringLiteral("Delete") : QStringLiteral("Remove"), QStringLiteral("remove"),
                          Tint::Red, !archived};
        return out;
    }
    if (connected)
        out << CardButton{QStringLiteral("Take offline"), QStringLiteral("take-offline"), Tint::Amber};
    else
        out << CardButton{QStringLiteral("Bring online"), QStringLiteral("bring-online"), Tint::Green};
    // The two trailing values are enabled and filled; enabled has to be spelled out to reach
    // filled.
    out << CardButton{QStringLiteral("Message"), QStringLiteral("message"), Tint::None, true, true};
    if (slotPaused(slot))
        out << CardButton{QStringLiteral("Resume"), QStringLiteral("resume"), Tint::Green};
    else
        out << CardButton{QStringLiteral("Pause"), QStringLiteral("pause"), Tint::Amber};
    out << CardButton{QStringLiteral("Settings"), QStringLiteral("settings")}
        << CardButton{QStringLiteral("Activity"), QStringLiteral("activity")}
        << CardButton{QStringLiteral("Role"), QStringLiteral("role")}
        << CardButton{QStringLiteral("Rename"), QStringLiteral("rename")};
    // Sending back needs finished work, so the button is present just for these two states,
    // whereas the roster menu lists the entry for any task state.
    if (task == kApproved || task == QLatin1String("done_pending_review"))
        out << CardButton{QStringLiteral("Send Back"), QStringLiteral("sendback"), Tint::Amber};
    out << CardButton{QStringLiteral("Release"), QStringLiteral("release"), task == kApproved ? Tint::Green : Tint::None};
    out << workspace;
    out << CardButton{QStringLiteral("Remove"), QStringLiteral("remove"), Tint::Red};
    return out;
}

// The list is built on the first call and shared afterwards, so the returned reference stays valid
// between calls.
const QStringList &taskStates()
{
    static const QStringList states{QStringLiteral("idle"),        QStringLiteral("working"),
                                    QStringLiteral("done_pending_review"), QStringLiteral("addressing_feedback"),
                                    kApproved,                     kReleased};
    return states;
}

// Works on a copy of the slot's JSON and replaces one key, so the slot passed in keeps its own
// state and the other fields carry over.
Slot withTaskState(const Slot &slot, const QString &taskState)
{
    QJsonObject json = slot.json();
    json.insert(QLatin1String("task_state"), taskState);
    return Slot(json);
}

// The menu keeps the same ten rows for every slot and disables what does not apply, where
// cardButtons leaves buttons out. For a released slot only "activity" and "remove" stay enabled.
// Pause and connection rows swap key, label and icon together, with the same keys as the card's
// buttons.
QList<MenuEntry> menuEntries(const Slot &slot)
{
    const bool live = !slot.released();
    const bool paused = slotPaused(slot);
    const bool connected = slot.status() == kConnected;
    return {
        {QStringLiteral("message"), QStringLiteral("Message"), QStringLiteral("chat_bubble_outline"), Tint::None, live},
        {paused ? QStringLiteral("resume") : QStringLiteral("pause"), paused ? QStringLiteral("Resume") : QStringLiteral("Pause"),
         paused ? QStringLiteral("play_arrow") : QStringLiteral("pause"), Tint::None, live},
        {QStringLiteral("settings"), QStringLiteral("Settings (model, approvals, limit)"), QStringLiteral("tune"), Tint::None, live},
        {QStringLiteral("activity"), QStringLiteral("Show activity"), QStringLiteral("timeline"), Tint::None, true},
        {QStringLiteral("role"), QStringLiteral("Change role"), QStringLiteral("badge"), Tint::None, live},
        {QStringLiteral("rename"), QStringLiteral("Rename"), QStringLiteral("edit"), Tint::None, live},
        {connected ? QStringLiteral("take-offline") : QStringLiteral("bring-online"),
         connected ? QStringLiteral("Take offline") : QStringLiteral("Bring online"),
         connected ? QStringLiteral("cloud_off") : QStringLiteral("cloud"), Tint::None, live},
        {QStringLiteral("sendback"), QStringLiteral("Send back for revision"), QStringLiteral("undo"), Tint::None, live},
        {QStringLiteral("release"), QStringLiteral("Release"), QStringLiteral("outbox"), Tint::None, live, true},
        {QStringLiteral("remove"), QStringLiteral("Remove"), QStringLiteral("delete_outline"), Tint::Red, true},
    };
}

// Copies the summaries, so an index does not follow later changes of the state and has to be built
// again. Peers with an empty summary are skipped, which lets a later peer with the same id supply
// one.
SummaryIndex::SummaryIndex(const DashboardState &state)
{
    for (const Peer &p : state.peers()) {
        const QJsonValue id = p.json().value(QLatin1String("id"));
        const QString summary = p.summary();
        // The first peer with a summary wins, as a lookup in the list's order would find it.
        if (id.isString() && !summary.isEmpty() && !m_byPeer.contains(id.toString()))
            m_byPeer.insert(id.toString(), summary);
    }
}

// The fallback also covers a slot whose peer_id is missing, is no string or matches no indexed
// peer. The result can still be empty, which rosterSubtitle checks.
std::optional<QString> SummaryIndex::of(const Slot &slot) const
{
    const QJsonValue peer = slot.json().value(QLatin1String("peer_id"));
    if (peer.isString()) {
        const auto it = m_byPeer.constFind(peer.toString());
        if (it != m_byPeer.constEnd())
            return *it;
    }
    return slot.settings().lastSummary;
}

// Released is tested first, so a released agent that is still connected ranks 2 and not 0.
int rosterRank(const Slot &slot)
{
    if (slot.released())
        return 2;
    return slot.status() == kConnected ? 0 : 1;
}

// Sorts its own copy, leaving the caller's list alone; slots with equal rank and id keep their
// incoming order.
QList<Slot> rosterOrder(QList<Slot> slots)
{
    std::stable_sort(slots.begin(), slots.end(), [](const Slot &a, const Slot &b) {
        const int ra = rosterRank(a), rb = rosterRank(b);
        return ra != rb ? ra < rb : a.id() < b.id();
    });
    return slots;
}

QString rosterSubtitle(const Slot &slot, const std::optional<QString> &summary)
{
    QStringList parts{taskLabel(slot.taskState())};
    if (slotPaused(slot))
        parts << ::tr(QStringLiteral("paused"));
    if (summary && !summary->isEmpty())
        parts << truncate(*summary, 80);
    return parts.join(QStringLiteral(" · "));
}

// The contains check keeps a missing limit apart from a stored 0, although usageLine ends up
// treating both as no limit.
std::optional<double> sessionTokenLimit(const DashboardState *state)
{
    if (!state || !state->limits().contains(QStringLiteral("agent_tokens")))
        return std::nullopt;
    return state->limits().value(QStringLiteral("agent_tokens"));
}

// Returns a line with shown false when there are neither tokens nor a positive finite cost. A cost
// alone is enough to show it, with the token counts still in front.
UsageLine usageLine(const Slot &slot, std::optional<double> sessionLimit)
{
    UsageLine line;
    const qint64 in = slot.inputTokens(), out = slot.outputTokens();
    const double cost = slot.costUsd();
    const bool costShown = std::isfinite(cost) && cost > 0;
    if (in + out <= 0 && !costShown)
        return line;
    line.shown = true;
    QStringList parts{::tr(QStringLiteral("{in} in / {out} out"),
                           {{QStringLiteral("in"), fmtTokens(in)}, {QStringLiteral("out"), fmtTokens(out)}})};
    if (costShown)
        parts << fmtUsd(cost);
    // A limit of 0 (or a value that is no number) means no limit: nothing to measure against.
    std::optional<qint64> limit;
    // The slot's own limit wins when it is at least 1; a 0 there falls through to the session's
    // limit and does not switch that off.
    if (slot.settings().tokenLimit >= 1)
        limit = slot.settings().tokenLimit;
    else if (sessionLimit)
        limit = wholeCount(*sessionLimit);
    // Checked again because the session's limit may have come out as 0 or negative; this also
    // rules out a division by zero below.
    if (limit && *limit >= 1) {
        line.limit = limit;
        parts << ::tr(QStringLiteral("limit {value}"), {{QStringLiteral("value"), fmtTokens(*limit)}});
        // For 30000 in and 20000 out against a limit of 200000 this gives 25. There is no upper
        // cap: 300000 tokens give 150, so whoever draws the bar must expect more than 100.
        const double percent = double(std::max<qint64>(0, in + out)) / double(*limit) * 100.0;
        if (std::isfinite(percent))
            line.percent = percent;
    }
    line.text = parts.join(QStringLiteral(" · "));
    return line;
}

// Integer division drops the remainder: 1000 px gives 2 columns, 300 px gives 0 and is raised to
// 1, 1900 px gives 5 and is cut to 4.
int boardColumns(int width)
{
    return std::clamp(width / 380, 1, 4);
}

// Takes 32 px off once and 14 px for each gap between columns, then shares out the rest: 1000 px
// in 2 columns gives (1000 - 32 - 14) / 2 = 477. A column count below 1 counts as 1, and a width
// too small gives 0 rather than a negative size.
double boardCardWidth(int width, int columns)
{
    const int c = std::max(1, columns);
    return std::max(0.0, double(width - 32 - 14 * (c - 1)) / c);
}

QString agentTypeLabelFor(const Slot &slot, const std::optional<QString> &providerName)
{
    const QJsonValue v = slot.json().value(QLatin1String("agent_type"));
    const QString type = v.isString() ? v.toString() : QStringLiteral("claude");
    // Any other type is shown as it stands. For "api" the name in the slot's settings comes before
    // the one passed in, and the plain label is the last resort.
    if (type != QLatin1String("api"))
        return type;
    if (!slot.settings().providerName.isEmpty())
        return slot.settings().providerName;
    if (providerName && !providerName->isEmpty())
        return *providerName;
    return QStringLiteral("API");
}

// Without approvedOnly, everything but idle and released qualifies, so agents still working are
// included; pause and connection play no part.
QList<Slot> releaseCandidates(const QList<Slot> &slots, bool approvedOnly)
{
    QList<Slot> out;
    for (const Slot &s : slots) {
        const QString task = s.taskState();
        if (approvedOnly ? task == kApproved : (task != kReleased && task != QLatin1String("idle")))
            out << s;
    }
    return out;
}

QString releaseGateBody(const QList<Slot> &candidates)
{
    QStringList lines;
    int notApproved = 0;
    for (const Slot &s : candidates) {
        lines << QStringLiteral("• ") % inlineName(s.name()) % QStringLiteral(" — ") % taskLabel(s.taskState());
        if (s.taskState() != kApproved)
            ++notApproved;
    }
    QString body = ::tr(QStringLiteral("These agents are told their work is complete and disconnect once idle:")) %
                   QLatin1Char('\n') % lines.join(QLatin1Char('\n'));
    // The count is 0 for a list made with approvedOnly, so the warning appears just when the wider
    // release takes in unapproved agents.
    if (notApproved > 0)
        body += QStringLiteral("\n\n⚠ ") %
                ::tr(QStringLiteral("{n} of them are not approved."), {{QStringLiteral("n"), notApproved}});
    return body;
}

ConfirmTexts releaseConfirm(const Slot &slot)
{
    const QVariantMap name{{QStringLiteral("name"), inlineName(slot.name())}};
    ConfirmTexts t;
    t.confirmLabel = QStringLiteral("Release");
    t.runLabel = QStringLiteral("Release");
    t.title = ::tr(QStringLiteral("Release {name}?"), name);
    t.body = ::tr(QStringLiteral("Releasing tells {name} its work is complete; it disconnects once idle."), name);
    // Drives both the dialog's look and the extra warning. In that warning tr is given the state
    // alone, so the {name} placeholder must survive translation for the replace to fill it in.
    t.danger = slot.taskState() != kApproved;
    // The markup goes before the name comes in, so a name holding "<b>" keeps it.
    if (t.danger)
        t.body += QStringLiteral("\n\n⚠ ") %
                  plainOf(::tr(QStringLiteral("{name} is <b>{state}</b>, not approved."),
                               {{QStringLiteral("state"), taskLabel(slot.taskState())}}))
                      .replace(QStringLiteral("{name}"), inlineName(slot.name()));
    return t;
}

ConfirmTexts removeConfirm(const Slot &slot)
{
    const QVariantMap name{{QStringLiteral("name"), inlineName(slot.name())}};
    ConfirmTexts t;
    t.danger = true;
    // Decides between two different acts under the same action: deleting the seat of a released
    // agent, or stopping and releasing a live one.
    if (slot.released()) {
        t.confirmLabel = QStringLiteral("Delete forever");
        t.runLabel = QStringLiteral("Delete");
        t.title = ::tr(QStringLiteral("Delete \"{name}\" permanently?"), name);
        t.body = ::tr(QStringLiteral("This permanently removes the seat and clears this card from the board."));
    } else {
        t.confirmLabel = QStringLiteral("Remove");
        t.runLabel = QStringLiteral("Remove");
        t.title = ::tr(QStringLiteral("Remove {name}?"), name);
        // No name is filled into this text, so the tags can be stripped from the finished
        // translation.
        t.body = plainOf(::tr(QStringLiteral(
            "Remove stops the agent now (if this dashboard runs it), marks it released and tells the team it left. "
            "Unlike <b>Release</b>, it does not wait for the agent to finish.")));
    }
    return t;
}

// Removes the tags and keeps what they enclose, working on a copy. The word boundary spares longer
// tag names: "<b>x</b><br>" becomes "x<br>". Matching is case-sensitive, so "<B>" stays.
QString plainOf(const QString &text)
{
    static const QRegularExpression tag(QStringLiteral("</?(b|span)\\b[^>]*>"));
    return QString(text).remove(tag);
}

} // namespace team
