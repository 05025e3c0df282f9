/*
 * Builds the typed form of one dashboard push from its JSON object. The public constructor and
 * `fromJson` both end in the private constructor, which either takes a field over from the
 * previous state or decodes it from `m_json`. The lists, session, plan and limits are therefore
 * fixed at construction, while the flags and small texts are read from `m_json` on each call. The
 * slot queries at the end work on the lists built earlier.
 */
#include "core/model/dashboard_state.h"

#include "core/model/json_coerce.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

QMap<QString, double> numbersOf(const QJsonObject &o)
{
    QMap<QString, double> out;
    for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
        // Numbers written as text are dropped, not converted: {"a": 5, "b": "6"} keeps only a.
        if (it.value().isDouble())
            out.insert(it.key(), it.value().toDouble());
    }
    return out;
}

QSet<qint64> integersOf(const QJsonValue &v)
{
    QSet<qint64> out;
    if (!v.isArray())
        return out;
    const QJsonArray arr = v.toArray();
    for (const QJsonValue &e : arr) {
        // Elements that give no integer are skipped and equal results merge: [7, "7", "x"] yields
        // just 7.
        if (const auto i = coerceInt(e))
            out.insert(*i);
    }
    return out;
}

} // namespace

// With no previous state `keep` is false for every key, so each field is decoded from the object.
DashboardState::DashboardState(QJsonObject json)
    : DashboardState(std::move(json), nullptr, {}, nullptr)
{
}

namespace {

// The plan with every item that equals the previous plan's item at its place taken from that
// one: an unchanged task keeps sharing its data, so a view tells it unchanged at once, and the
// comparison runs here, off the UI thread.
QJsonObject sharingItems(QJsonObject plan, const Plan &previous)
{
    const QJsonValue value = plan.value(QLatin1String("items"));
    if (!value.isArray())
        return plan;
    QJsonArray items = value.toArray();
    const QList<PlanItem> &before = previous.items();
    bool shared = false;
    // Items are compared by position, so one inserted at the front shifts the rest and they
    // usually stop matching. With [A, B] before and [A, C] now, A is shared and C stays as
    // decoded.
    for (qsizetype i = 0; i < items.size() && i < before.size(); ++i) {
        const QJsonValue item = items.at(i);
        if (item.isObject() && item.toObject() == before.at(i).json()) {
            // The replacement equals what it replaces, so the plan's content stays the same; only
            // the storage behind the item changes.
            items.replace(i, before.at(i).json());
            shared = true;
        }
    }
    // Without a match the plan still holds its own array, and writing the copy back would gain
    // nothing.
    if (shared)
        plan.insert(QLatin1String("items"), items);
    return plan;
}

} // namespace

DashboardState::DashboardState(QJsonObject json, const DashboardState *previous, const QSet<QString> &unchanged,
                               const BuiltMessages *messages)
    : JsonRecord(std::move(json))
{
    // A key listed in `unchanged` is not looked at again in the new JSON, so the caller must list
    // only keys whose values are equal in both states.
    const auto keep = [previous, &unchanged](const char *key) {
        return previous && unchanged.contains(QLatin1String(key));
    };
    const auto value = [this](const char *key) { return m_json.value(QLatin1String(key)); };

    // A missing session, or one that is not an object, leaves `m_session` empty.
    if (keep("session"))
        m_session = previous->m_session;
    else if (auto s = optObj(m_json, QLatin1String("session")))
        m_session.emplace(std::move(*s));
    m_sessions = keep("sessions") ? previous->m_sessions : coerceList<Session>(value("sessions"));
    m_slots = keep("slots") ? previous->m_slots : coerceList<Slot>(value("slots"));
    m_peers = keep("peers") ? previous->m_peers : coerceList<Peer>(value("peers"));
    // The list and its chat count must come from the same source in each branch, or the count
    // would no longer describe the list.
    if (keep("messages")) {
        m_messages = previous->m_messages;
        m_chatMessageCount = previous->m_chatMessageCount;
    } else if (messages) {
        // The caller's list takes precedence over the JSON array, which is then not read here.
        m_messages = messages->list;
        m_chatMessageCount = messages->chatCount;
    } else if (const QJsonValue list = value("messages"); list.isArray()) {
        const QJsonArray arr = list.toArray();
        m_messages.reserve(arr.size());
        // Elements that are not objects are skipped, so the list can be shorter than the array and
        // an index in one need not fit the other.
        for (const QJsonValue &e : arr) {
            if (!e.isObject())
                continue;
            const Message &m = m_messages.emplace_back(e.toObject());
            // Counted on the record just added: three messages of which one has a system type add
            // 2.
            m_chatMessageCount += isSystemMessageType(m.type()) ? 0 : 1;
        }
    }
    m_guardrails = keep("guardrails") ? previous->m_guardrails : coerceList<Guardrail>(value("guardrails"));
    m_fileLocks = keep("fileLocks") ? previous->m_fileLocks : coerceList<FileLock>(value("fileLocks"));
    m_fileOwnership = keep("fileOwnership") ? previous->m_fileOwnership : coerceList<Ownership>(value("fileOwnership"));
    // Three cases: an unchanged plan is copied whole, a changed one with a predecessor shares its
    // equal items, and a first one is taken as it is. The `p` declared in the second condition is
    // still in scope in the third.
    if (keep("plan"))
        m_plan = previous->m_plan;
    else if (auto p = optObj(m_json, QLatin1String("plan")); p && previous && previous->m_plan)
        m_plan.emplace(sharingItems(std::move(*p), *previous->m_plan));
    else if (p)
        m_plan.emplace(std::move(*p));
    m_knowledge = keep("knowledge") ? previous->m_knowledge : coerceList<Knowledge>(value("knowledge"));
    m_reviews = keep("reviews") ? previous->m_reviews : coerceList<Review>(value("reviews"));
    m_approvals = keep("approvals") ? previous->m_approvals : coerceList<Approval>(value("approvals"));
    // `coerceObj` also accepts an object written as JSON text, so limits may arrive in either
    // form.
    m_limits = keep("limits") ? previous->m_limits : numbersOf(coerceObj(value("limits")));
    m_managedSlots = keep("managedSlots") ? previous->m_managedSlots : integersOf(value("managedSlots"));
}

QJsonValue DashboardState::value(QLatin1String key) const
{
    // Only the message list is ever left to the source.
    if (m_source && key == QLatin1String("messages"))
        return json().value(key);
    return m_json.value(key);
}

std::optional<DashboardState> DashboardState::fromJson(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // Valid JSON with an array at the top is refused just like a syntax error.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return DashboardState(doc.object());
}

std::optional<QString> DashboardState::sessionId() const
{
    return optText(m_json, QLatin1String("sessionId"));
}

// True for JSON true or the number 1; a missing key reads as false. The other flags read through
// `coerceBool` follow the same rule.
bool DashboardState::awaitingHuman() const
{
    return coerceBool(m_json.value(QLatin1String("awaitingHuman")));
}

bool DashboardState::brokerAlive() const
{
    return coerceBool(m_json.value(QLatin1String("brokerAlive")));
}

QStringList DashboardState::brokerMissing() const
{
    return coerceTextList(m_json.value(QLatin1String("brokerMissing")));
}

bool DashboardState::qaMode() const
{
    return coerceBool(m_json.value(QLatin1String("qaMode")));
}

bool DashboardState::managed() const
{
    return coerceBool(m_json.value(QLatin1String("managed")));
}

bool DashboardState::humanGate() const
{
    return coerceBool(m_json.value(QLatin1String("humanGate")));
}

bool DashboardState::confine() const
{
    // The test is inverted on purpose of the default: missing, null, 0 and the text "false" all
    // give true. Reading it with `coerceBool` would turn a missing key into false.
    const QJsonValue v = m_json.value(QLatin1String("confine"));
    return !(v.isBool() && !v.toBool());
}

QList<Slot> DashboardState::liveSlots() const
{
    QList<Slot> out;
    for (const Slot &s : m_slots) {
        if (s.taskState() != QLatin1String("released"))
            out.append(s);
    }
    return out;
}

bool DashboardState::sessionComplete() const
{
    // Without this check a session with no agents would pass the loop untouched and count as
    // complete.
    if (m_slots.isEmpty())
        return false;
    // One slot that fails either test decides the result: two disconnected slots, approved and
    // released, are complete, but if one of them is still connected the session is not.
    for (const Slot &s : m_slots) {
        if (s.status() != QLatin1String("disconnected"))
            return false;
        const QString t = s.taskState();
        if (t != QLatin1String("approved") && t != QLatin1String("released") && t != QLatin1String("done_pending_review"))
            return false;
    }
    return true;
}

std::optional<Slot> DashboardState::slotById(std::optional<qint64> id) const
{
    if (!id)
        return std::nullopt;
    // The first slot with the id wins, and the caller gets a copy of the record.
    for (const Slot &s : m_slots) {
        if (s.id() == *id)
            return s;
    }
    return std::nullopt;
}

std::optional<QString> DashboardState::slotSummary(const Slot &slot) const
{
    if (const auto peerId = optText(slot.json(), QLatin1String("peer_id"))) {
        for (const Peer &p : m_peers) {
            if (textOr(p.json(), QLatin1String("id"), QString(QLatin1String(""))) != *peerId)
                continue;
            const QString summary = p.summary();
            // A matching peer with an empty summary does not end the search; the loop goes on to
            // later peers.
            if (!summary.isEmpty())
                return summary;
        }
    }
    // Reached when the slot names no peer, when none matches, or when the matching ones have no
    // summary.
    return slot.settings().lastSummary;
}
