/*
 * Calls the getters of a state's records and folds the results into one number. readEveryGetter
 * goes through the lists of a decoded state and hands each record to a read helper;
 * readEveryRecordKind builds the records from a single JSON object instead and finishes by reading
 * that object as a whole state. The helpers share nothing but the Sum they receive by reference.
 * The result depends on the order of the reads, so two sums can be compared only if the same
 * sequence of reads made them.
 */
#include "bench/support/state_reader.h"

#include "core/model/records.h"

#include <cmath>
#include <cstring>

namespace {

// Folds a value into the sum cheaply, so that the reads, not the checksum, are measured.
class Sum
{
public:
    // The factor makes order count: 1 then 2 gives 33, while 2 then 1 gives 63. The arithmetic is
    // unsigned, so overflow wraps around and is well defined.
    void add(quint64 v) { m_sum = m_sum * 31 + v; }
    void add(qint64 v) { add(quint64(v)); }
    // False adds 2 and not 0, so that a false flag also leaves a mark on a sum that is still 0.
    void add(bool v) { add(quint64(v ? 1 : 2)); }
    void add(double v)
    {
        quint64 bits = 0;
        // The bits are copied rather than the number converted, because converting a negative,
        // huge or NaN double to an unsigned integer is undefined.
        std::memcpy(&bits, &v, sizeof bits);
        add(bits);
    }
    // Only the length and the first UTF-16 unit count: "ab" adds 2 + 97 = 99, and so does any
    // other two-unit text that begins with "a". The test for empty is needed because front() must
    // not be called on an empty string.
    void add(const QString &s) { add(quint64(s.size()) + (s.isEmpty() ? 0 : s.front().unicode())); }
    void add(const QStringList &l)
    {
        for (const QString &s : l)
            add(s);
    }
    // Counts the keys without visiting the values, so the cost does not grow with the object's
    // contents.
    void add(const QJsonObject &o) { add(quint64(o.size())); }
    // Views show a message's day and clock time, so read those, as fmtDay and fmtTime do.
    void add(const QDateTime &t) { add(t.date().toJulianDay() * 86400000 + t.time().msecsSinceStartOfDay()); }
    // An empty optional adds 7 rather than being skipped, so a missing value still moves the sum
    // on by one step.
    template <typename T>
    void add(const std::optional<T> &v)
    {
        if (v)
            add(*v);
        else
            add(quint64(7));
    }
    quint64 value() const { return m_sum; }

private:
    quint64 m_sum = 0;
};

void readSession(Sum &sum, const Session &s)
{
    sum.add(s.id());
    sum.add(s.name());
    sum.add(s.createdAt());
    sum.add(s.lastActiveAt());
}

void readSlot(Sum &sum, const Slot &s)
{
    sum.add(s.id());
    sum.add(s.name());
    sum.add(s.displayName());
    sum.add(s.status());
    sum.add(s.online());
    sum.add(s.taskState());
    sum.add(s.released());
    sum.add(s.roleDescription());
    sum.add(s.isReviewer());
    sum.add(s.inputTokens());
    sum.add(s.outputTokens());
    sum.add(s.cacheReadTokens());
    sum.add(s.usedTokens());
    sum.add(s.costUsd());
    const SlotSettings &c = s.settings();
    sum.add(c.model);
    sum.add(c.effort);
    sum.add(c.approvalMode);
    sum.add(c.limitHit);
    sum.add(c.providerId);
    sum.add(c.providerName);
    sum.add(c.cliId);
    sum.add(c.tokenLimit);
    sum.add(c.lastSummary);
    // A slot without a workspace adds nothing here, so its part of the sum is two steps shorter.
    if (const auto &w = s.workspace()) {
        sum.add(w->path());
        sum.add(w->branch());
    }
}

void readMessage(Sum &sum, const Message &m)
{
    sum.add(m.id());
    sum.add(m.type());
    sum.add(m.sentAt());
    sum.add(m.toSlotId());
    // The chat list reads the text of every message it shows.
    sum.add(textOr(m.json(), QLatin1String("text")));
}

void readParty(Sum &sum, const ReviewParty &p)
{
    sum.add(p.type());
    sum.add(p.name());
}

void readReview(Sum &sum, const Review &r)
{
    sum.add(r.id());
    sum.add(r.title());
    sum.add(r.kind());
    sum.add(r.round());
    readParty(sum, r.author());
    // The lists of parties and verdicts add their elements but not their lengths.
    for (const ReviewParty &p : r.waitingFor())
        readParty(sum, p);
    sum.add(r.artifact());
    sum.add(r.notes());
    sum.add(r.dispute());
    // The verdict goes to readParty as well, for the type and name it has as a party.
    for (const ReviewVerdict &v : r.verdicts()) {
        readParty(sum, v);
        sum.add(v.verdict());
        sum.add(v.points());
    }
    sum.add(r.reply());
    sum.add(r.decision());
    sum.add(r.status());
    sum.add(r.updatedAt());
}

void readApproval(Sum &sum, const Approval &a)
{
    sum.add(a.id());
    sum.add(a.slotId());
    sum.add(a.createdAt());
    sum.add(a.tool());
    sum.add(a.input());
}

void readGuardrail(Sum &sum, const Guardrail &g)
{
    sum.add(g.usage());
    sum.add(g.usageStatus());
    sum.add(g.adjustable());
    sum.add(g.action());
}

// The items are counted and not read one by one; the plan object adds only whether it is there.
void readPlan(Sum &sum, const Plan &p)
{
    sum.add(p.title());
    sum.add(p.completion());
    sum.add(quint64(p.items().size()));
    sum.add(p.plan().has_value());
}

} // namespace

// Ownership entries, knowledge entries, managed slots and live slots add only their number, and
// the limits add their values without their keys. A missing session or plan is skipped.
quint64 readEveryGetter(const DashboardState &state)
{
    Sum sum;
    if (const auto &s = state.session())
        readSession(sum, *s);
    for (const Session &s : state.sessions())
        readSession(sum, s);
    // The summary is asked of the state and not of the slot, so it is read here and not in
    // readSlot, which also has to work on a slot that belongs to no state.
    for (const Slot &s : state.slots()) {
        readSlot(sum, s);
        sum.add(state.slotSummary(s));
    }
    for (const Peer &p : state.peers())
        sum.add(p.summary());
    for (const Message &m : state.messages())
        readMessage(sum, m);
    for (const Guardrail &g : state.guardrails())
        readGuardrail(sum, g);
    for (const FileLock &l : state.fileLocks())
        sum.add(l.heldBySlot());
    sum.add(quint64(state.fileOwnership().size()));
    if (const auto &p = state.plan())
        readPlan(sum, *p);
    sum.add(quint64(state.knowledge().size()));
    for (const Review &r : state.reviews())
        readReview(sum, r);
    for (const Approval &a : state.approvals())
        readApproval(sum, a);
    for (auto it = state.limits().constBegin(); it != state.limits().constEnd(); ++it)
        sum.add(it.value());
    sum.add(quint64(state.managedSlots().size()));
    sum.add(state.sessionId());
    sum.add(state.awaitingHuman());
    sum.add(state.brokerAlive());
    sum.add(state.brokerMissing());
    sum.add(state.qaMode());
    sum.add(state.managed());
    sum.add(state.humanGate());
    sum.add(state.confine());
    sum.add(quint64(state.liveSlots().size()));
    sum.add(state.sessionComplete());
    // Looks a slot up by id as well as walking the list. Generated states number their slots from
    // 1, so this finds one whenever they have any; elsewhere it may find none and add nothing.
    if (const auto slot = state.slotById(qint64(1)))
        sum.add(slot->name());
    return sum.value();
}

// The object need not resemble any of the records. The same one goes to all the constructors, so
// getters are also run where their field is absent or has another type.
quint64 readEveryRecordKind(const QJsonObject &object)
{
    Sum sum;
    readSession(sum, Session(object));
    const Slot slot(object);
    readSlot(sum, slot);
    sum.add(Peer(object).summary());
    readMessage(sum, Message(object));
    readReview(sum, Review(object));
    readApproval(sum, Approval(object));
    readGuardrail(sum, Guardrail(object));
    sum.add(FileLock(object).heldBySlot());
    readPlan(sum, Plan(object));
    sum.add(FsEntry(object).name());
    sum.add(Workspace(object).path());
    const SlotSettings settings(object);
    sum.add(settings.tokenLimit);

    const LiveActivity live(object);
    sum.add(live.busy());
    sum.add(live.text());
    sum.add(live.phase());
    sum.add(live.since());
    sum.add(live.tool());

    const ActivityEntry entry(object);
    sum.add(entry.data());
    sum.add(entry.id());
    sum.add(entry.ts());
    sum.add(entry.slotId());
    sum.add(entry.title());
    sum.add(entry.detail());

    const PlanUsage usage(object);
    sum.add(usage.provider());
    sum.add(usage.ok());
    for (const PlanWindow &w : usage.windows()) {
        sum.add(w.label());
        sum.add(w.usedPercent());
    }
    // Built from the object itself, so the getters of a window run even when the usage above has
    // no windows.
    const PlanWindow window(object);
    sum.add(window.label());
    sum.add(window.usedPercent());

    const CliProfile cli(object);
    sum.add(cli.name());
    sum.add(cli.command());
    sum.add(cli.install());
    sum.add(cli.args());
    sum.add(cli.modelArgs());
    sum.add(cli.models());
    sum.add(cli.stateDirs());
    sum.add(quint64(cli.env().size()));
    sum.add(cli.output());
    sum.add(cli.mcpKind());
    sum.add(cli.mcpPath());

    const ApiProvider provider(object);
    sum.add(provider.id());
    sum.add(provider.name());
    sum.add(provider.models());

    // The nested state is read with a Sum of its own, and its total enters this one as a single
    // value.
    const DashboardState nested(object);
    sum.add(readEveryGetter(nested));
    return sum.value();
}
