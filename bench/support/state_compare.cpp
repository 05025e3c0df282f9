/*
 * Compares two decoded states and answers with a description of the first difference found, or an
 * empty string when they agree. The whole JSON goes first, then the typed records, the single
 * values and last the output of readEveryGetter. Because equal JSON is settled at the start, the
 * later steps find accessors that disagree although the objects beneath them are the same.
 */
#include "bench/support/state_compare.h"

#include "bench/support/state_reader.h"
#include "core/model/records.h"

namespace {

// Records are paired by position, so the same records in another order count as a difference. The
// sizes must match before the loop, which indexes both lists with one counter.
template <typename Record>
QString listDifference(const char *name, const QList<Record> &a, const QList<Record> &b)
{
    if (a.size() != b.size())
        return QStringLiteral("%1: %2 against %3 records").arg(QLatin1String(name)).arg(a.size()).arg(b.size());
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.at(i).json() != b.at(i).json())
            return QStringLiteral("%1: record %2 differs").arg(QLatin1String(name)).arg(i);
    }
    return {};
}

template <typename Record>
QString optionalDifference(const char *name, const std::optional<Record> &a, const std::optional<Record> &b)
{
    // Once the first test has passed, both are set or both are empty, so checking `a` alone is
    // enough before `b` is dereferenced.
    if (bool(a) != bool(b) || (a && a->json() != b->json()))
        return QLatin1String(name) + QStringLiteral(" differs");
    return {};
}

// What the chat and the notifier read of every message without decoding it, exactly.
QString messagesDifference(const QList<Message> &a, const QList<Message> &b)
{
    if (a.size() != b.size())
        return {}; // told by the list comparison
    for (qsizetype i = 0; i < a.size(); ++i) {
        const Message &x = a.at(i);
        const Message &y = b.at(i);
        bool same = x.id() == y.id() && x.type() == y.type() && x.sentAtMs() == y.sentAtMs()
            && x.toSlotId() == y.toSlotId();
        // Walks the keys by their enum value up to KeyCount and stops at the first mismatch. The
        // type is compared beside the value, so a pair that compares equal but differs in type is
        // still reported.
        for (int k = 0; same && k < MessageFacts::KeyCount; ++k) {
            const QLatin1String key = MessageFacts::keyName(MessageFacts::Key(k));
            same = x.field(key) == y.field(key) && x.field(key).type() == y.field(key).type();
        }
        // Each message is held against its predecessor in its own list. The two answers only have
        // to agree, whether true or false; the first message has no predecessor and skips this.
        if (same && i > 0)
            same = x.sameText(a.at(i - 1)) == y.sameText(b.at(i - 1));
        if (!same)
            return QStringLiteral("messages: what message %1 reads without its object differs").arg(i);
    }
    return {};
}

} // namespace

QString stateDifference(const DashboardState &a, const DashboardState &b)
{
    if (a.json() != b.json())
        return QStringLiteral("the decoded objects differ");
    // Every comparison runs while the array is built, and the loop below then reports the first
    // non-empty result in this order. messagesDifference therefore has to cope with lists of
    // unequal length itself, although the entry after it reports that case.
    const QString lists[] = {
        optionalDifference("session", a.session(), b.session()),
        listDifference("sessions", a.sessions(), b.sessions()),
        listDifference("slots", a.slots(), b.slots()),
        listDifference("peers", a.peers(), b.peers()),
        messagesDifference(a.messages(), b.messages()),
        listDifference("messages", a.messages(), b.messages()),
        listDifference("guardrails", a.guardrails(), b.guardrails()),
        listDifference("fileLocks", a.fileLocks(), b.fileLocks()),
        listDifference("fileOwnership", a.fileOwnership(), b.fileOwnership()),
        optionalDifference("plan", a.plan(), b.plan()),
        listDifference("knowledge", a.knowledge(), b.knowledge()),
        listDifference("reviews", a.reviews(), b.reviews()),
        listDifference("approvals", a.approvals(), b.approvals()),
    };
    for (const QString &d : lists) {
        if (!d.isEmpty())
            return d;
    }
    if (a.chatMessageCount() != b.chatMessageCount())
        return QStringLiteral("chatMessageCount differs");
    if (a.limits() != b.limits())
        return QStringLiteral("limits differ");
    if (a.managedSlots() != b.managedSlots())
        return QStringLiteral("managedSlots differ");
    // One message covers all of these, so a failure here does not tell which value differs.
    if (a.sessionId() != b.sessionId() || a.awaitingHuman() != b.awaitingHuman() || a.brokerAlive() != b.brokerAlive()
        || a.brokerMissing() != b.brokerMissing() || a.qaMode() != b.qaMode() || a.managed() != b.managed()
        || a.humanGate() != b.humanGate() || a.confine() != b.confine() || a.sessionComplete() != b.sessionComplete())
        return QStringLiteral("a flag differs");
    // Reached only when everything above agrees, so this message means a difference that none of
    // the named comparisons caught.
    if (readEveryGetter(a) != readEveryGetter(b))
        return QStringLiteral("a record getter differs");
    return {};
}
