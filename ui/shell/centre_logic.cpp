/*
 * Turns the dashboard state into plain values the centre's widgets can show: pill texts, status
 * words, button flags, counts and banner records. The functions keep nothing between calls but
 * constant tables, so a caller asks again after the state changes. Several of them are tied
 * together by strings and positions: the order in tabIds picks labels and strip positions, the
 * word from sessionBadge picks a tone in statusTone, and the "!" added to an alert pill is what
 * badgeAlerts looks for. Text is translated here for banners and release entries, while tab labels
 * and status words stay English.
 */
#include "ui/shell/centre_logic.h"

#include "core/model/dashboard_state.h"
#include "core/text/i18n.h"
#include "core/model/json_coerce.h"
#include "ui/kit/plain_text.h"

#include <QHash>
#include <QRegularExpression>

namespace centre {

namespace {

const QString kChat = QStringLiteral("chat");

QString count(qsizetype n)
{
    return QString::number(n);
}

// Zero gives an empty string, which means no pill, where count(0) would still show "0".
QString countIfAny(qsizetype n)
{
    return n > 0 ? count(n) : QString();
}

// The trailing "!" is the only mark of an alert, so it must stay in step with badgeAlerts: 3 gives
// "3!", 0 gives no pill.
QString alertIfAny(qsizetype n)
{
    return n > 0 ? count(n) + u'!' : QString();
}

} // namespace

const QStringList &tabIds()
{
    // Position matters here: tabSourceLabel picks its label by the same index and tabIndex returns
    // it as the place in the strip. A new id also needs a branch in tabBadge and an entry in
    // tabBadgeReads, which match by name.
    static const QStringList ids{
        QStringLiteral("chat"),   QStringLiteral("activity"), QStringLiteral("changes"), QStringLiteral("terminal"),
        QStringLiteral("agents"), QStringLiteral("plan"),     QStringLiteral("reviews"), QStringLiteral("knowledge"),
        QStringLiteral("files"),  QStringLiteral("stats"),
    };
    return ids;
}

QString tabSourceLabel(const QString &id)
{
    // Must stay as long as tabIds and in the same order, or at(i) reads the wrong label or runs
    // past the end. "files" is index 8 and so gives "Locks".
    static const QStringList labels{
        QStringLiteral("Chat"),   QStringLiteral("Activity"), QStringLiteral("Changes"), QStringLiteral("Terminal"),
        QStringLiteral("Agents"), QStringLiteral("Plan"),     QStringLiteral("Reviews"), QStringLiteral("Knowledge"),
        QStringLiteral("Locks"),  QStringLiteral("Usage"),
    };
    const qsizetype i = tabIds().indexOf(id);
    return i < 0 ? QString() : labels.at(i);
}

QString shownTab(const QString &tab)
{
    return tabIds().contains(tab) ? tab : kChat;
}

int tabIndex(const QString &tab)
{
    // Going through shownTab first means the lookup finds an entry, so the result is not -1 even
    // for an unknown id.
    return int(tabIds().indexOf(shownTab(tab)));
}

QString tabBadge(const QString &id, const DashboardState &state, const BadgeInputs &inputs)
{
    if (id == QLatin1String("chat"))
        return count(state.chatMessageCount());
    if (id == QLatin1String("activity"))
        return alertIfAny(state.approvals().size());
    if (id == QLatin1String("changes"))
        return countIfAny(inputs.changesCount);
    if (id == QLatin1String("terminal"))
        return inputs.terminalCount != 0 ? count(inputs.terminalCount) : QString();
    // Only connected slots count: three slots with one connected show "1", and none connected
    // shows "0" rather than hiding the pill.
    if (id == QLatin1String("agents")) {
        qsizetype n = 0;
        for (const Slot &s : state.slots())
            n += s.status() == QLatin1String("connected") ? 1 : 0;
        return count(n);
    }
    if (id == QLatin1String("plan")) {
        // There may be no plan record, or a record with no plan inside; both are ruled out before
        // the completion is read, and both show "-".
        const auto &plan = state.plan();
        if (plan && plan->plan())
            return QString::number(plan->completion()) + u'%';
        return QStringLiteral("-");
    }
    if (id == QLatin1String("reviews")) {
        qsizetype disputed = 0;
        for (const Review &r : state.reviews())
            disputed += r.status() == QLatin1String("disputed") ? 1 : 0;
        // Disputes take over the pill: five reviews with two disputed show "2!", five with none
        // disputed show "5", and no reviews show no pill.
        return disputed > 0 ? alertIfAny(disputed) : countIfAny(state.reviews().size());
    }
    if (id == QLatin1String("knowledge"))
        return count(state.knowledge().size());
    if (id == QLatin1String("files"))
        return count(state.fileLocks().size() + state.fileOwnership().size());
    if (id == QLatin1String("stats")) {
        qsizetype n = 0;
        for (const Guardrail &g : state.guardrails()) {
            const QString u = g.usageStatus();
            n += (u == QLatin1String("warning") || u == QLatin1String("triggered")) ? 1 : 0;
        }
        return alertIfAny(n);
    }
    return QString();
}

Changes tabBadgeReads(const QString &id)
{
    // Has to name whatever the matching branch of tabBadge reads. If a branch starts to use
    // another part of the state without its kind being added here, a push of that kind leaves the
    // old pill standing.
    static const QHash<QString, Changes> reads{
        {QStringLiteral("chat"), Change::Messages},
        {QStringLiteral("activity"), Change::Approvals},
        {QStringLiteral("changes"), Change::Git},
        {QStringLiteral("terminal"), Change::Terminals},
        {QStringLiteral("agents"), Change::SlotsPeers},
        {QStringLiteral("plan"), Change::Plan},
        {QStringLiteral("reviews"), Change::Reviews},
        {QStringLiteral("knowledge"), Change::Knowledge},
        {QStringLiteral("files"), Change::LocksZones},
        {QStringLiteral("stats"), Change::LimitsGuardrails},
    };
    return reads.value(id);
}

bool badgeAlerts(const QString &badge)
{
    return badge.endsWith(u'!');
}

// The tests run from strongest to weakest, so a paused session that waits for approval reads
// "waiting for you". Waiting and completed come from the state, not from the session, so both
// arguments must describe the same session.
QString sessionBadge(const DashboardState &state, const Session &session)
{
    const QString status = sessionStatus(session);
    if (status == QLatin1String("archived"))
        return QStringLiteral("archived");
    if (state.awaitingHuman())
        return QStringLiteral("waiting for you");
    if (status == QLatin1String("paused"))
        return QStringLiteral("paused");
    if (state.sessionComplete())
        return QStringLiteral("completed");
    return QStringLiteral("active");
}

// Compares the English words of sessionBadge, so it must get the word before translation.
// "active", "completed" and unknown words all end up green.
Tone statusTone(const QString &word)
{
    if (word == QLatin1String("archived"))
        return Tone::Grey;
    if (word == QLatin1String("waiting for you"))
        return Tone::Purple;
    if (word == QLatin1String("paused"))
        return Tone::Amber;
    return Tone::Green;
}

bool compactBar(int width)
{
    // The limit itself is not compact: 1049 gives icons, 1050 gives labels.
    return width < compactBelow;
}

BarControls barControls(const DashboardState &state, const Session &session)
{
    // Works from the session's own status, not from the badge word: a paused session that waits
    // for approval can still be resumed.
    const QString status = sessionStatus(session);
    const bool archived = status == QLatin1String("archived");
    const bool paused = status == QLatin1String("paused");
    BarControls c;
    c.pause = !archived && !paused;
    c.resume = paused && !archived;
    c.addAgent = !archived;
    c.qaMode = state.qaMode();
    return c;
}

ReleaseCounts releaseCounts(const DashboardState &state)
{
    ReleaseCounts c;
    // The two counts overlap: slots that are approved, idle and in some other state give approved
    // 1 and busy 2. Any state other than the two named ones counts as busy.
    for (const Slot &s : state.slots()) {
        const QString t = s.taskState();
        c.approved += t == QLatin1String("approved") ? 1 : 0;
        c.busy += (t != QLatin1String("released") && t != QLatin1String("idle")) ? 1 : 0;
    }
    return c;
}

QString releaseApprovedText(int approved)
{
    // The number is joined on after translation, so one translated phrase serves every count.
    return ::tr(QStringLiteral("Release all approved")) + QStringLiteral("  (") + QString::number(approved) + u')';
}

QString releaseAllText(int busy)
{
    return ::tr(QStringLiteral("Release all")) + QStringLiteral("  (") + QString::number(busy) + u')';
}

QList<Banner> banners(const DashboardState &state, const QString &tab)
{
    QList<Banner> out;
    // The tests are independent, so several banners can stand at once, and the order of the
    // appends is the order shown. Each kind is added at most once, which lets BannerStack keep its
    // widgets by kind.
    if (state.awaitingHuman()) {
        out.append({BannerKind::AwaitingHuman, Tone::Purple,
                    QStringLiteral("⚠ ") + ::tr(QStringLiteral("Waiting for your approval")),
                    ::tr(QStringLiteral("Every agent is approved. Review the work, then release it or send it back.")),
                    {BannerAction::SendBack, BannerAction::ApproveRelease}, false});
    }
    if (state.qaMode()) {
        out.append({BannerKind::QaMode, Tone::Blue,
                    QStringLiteral("✋ ") + ::tr(QStringLiteral("Q&A mode — work is on hold")),
                    ::tr(QStringLiteral("Agents stopped their tasks and only answer you. Pick an agent under To and "
                                        "ask; teammates' messages wait until you end Q&A.")),
                    {BannerAction::EndQa}, false});
    }
    if (!state.brokerMissing().isEmpty()) {
        out.append({BannerKind::BrokerOutdated, Tone::Amber,
                    QStringLiteral("⚠ ") + ::tr(QStringLiteral("The broker runs older code")),
                    ::tr(QStringLiteral("It was started before an update, so replies to you, Q&A mode and the live "
                                        "thinking view do not work yet. Restarting it keeps sessions, messages and "
                                        "running agents.")),
                    {BannerAction::RestartBroker}, false});
    }
    const QList<Approval> &approvals = state.approvals();
    if (!approvals.isEmpty() && tab != QLatin1String("activity")) {
        const qsizetype n = approvals.size();
        // Singular and plural are separate phrases for the translator, each with its own {n}.
        const QString title = n == 1 ? ::tr(QStringLiteral("{n} step waiting for your approval"), {{QStringLiteral("n"), n}})
                                     : ::tr(QStringLiteral("{n} steps waiting for your approval"), {{QStringLiteral("n"), n}});
        QStringList lines;
        // The title counts every approval but the text names the first three at most: five waiting
        // give a title with 5 and three entries. With fewer than three, mid returns what there is.
        for (const Approval &a : approvals.mid(0, 3)) {
            // An approval whose slot is not in the state is still listed, under the name "?".
            const std::optional<Slot> slot = state.slotById(a.slotId());
            // The banner wraps its text; a name keeps to one line of its own width.
            const QString name = slot ? inlineName(slot->name()) : QStringLiteral("?");
            lines.append(name + QStringLiteral(": ") + oneLine(textOr(a.json(), QLatin1String("title"))));
        }
        out.append({BannerKind::Approvals, Tone::Amber, QStringLiteral("✋ ") + title,
                    lines.join(QStringLiteral(" · ")), {BannerAction::Review}, true});
    }
    return out;
}

QString bannerActionLabel(BannerAction action)
{
    // There is no default case, so a compiler that warns about unhandled enum values can point
    // here when an action is added.
    switch (action) {
    case BannerAction::SendBack:
        return ::tr(QStringLiteral("Send back for revision"));
    case BannerAction::ApproveRelease:
        return ::tr(QStringLiteral("Approve & Release"));
    case BannerAction::EndQa:
        return ::tr(QStringLiteral("End Q&A, resume work"));
    case BannerAction::RestartBroker:
        return ::tr(QStringLiteral("Restart broker"));
    case BannerAction::Review:
        return ::tr(QStringLiteral("Review"));
    case BannerAction::RestartBackend:
        return ::tr(QStringLiteral("Restart local backend"));
    }
    return QString();
}

bool bannerActionFilled(BannerAction action)
{
    // Sending back is the one outlined action; a newly added action is filled unless it is named
    // here.
    return action != BannerAction::SendBack;
}

QString withoutTags(const QString &text)
{
    // Built once and reused. Each match ends at the first ">", so "Press <b>Stop</b>" becomes
    // "Press Stop", while a "<" with no ">" after it stays in the text.
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    return QString(text).remove(tag);
}

} // namespace centre
