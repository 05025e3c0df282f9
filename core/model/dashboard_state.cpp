#include "core/model/dashboard_state.h"

#include "core/model/json_coerce.h"

#include <QJsonDocument>

namespace {

QMap<QString, double> numbersOf(const QJsonObject &o)
{
    QMap<QString, double> out;
    for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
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
        if (const auto i = coerceInt(e))
            out.insert(*i);
    }
    return out;
}

} // namespace

DashboardState::DashboardState(QJsonObject json)
    : JsonRecord(std::move(json))
{
    if (auto s = optObj(m_json, QLatin1String("session")))
        m_session.emplace(std::move(*s));
    m_sessions = coerceList<Session>(m_json.value(QLatin1String("sessions")));
    m_slots = coerceList<Slot>(m_json.value(QLatin1String("slots")));
    m_peers = coerceList<Peer>(m_json.value(QLatin1String("peers")));
    if (const QJsonValue messages = m_json.value(QLatin1String("messages")); messages.isArray()) {
        const QJsonArray arr = messages.toArray();
        m_messages.reserve(arr.size());
        for (const QJsonValue &e : arr) {
            if (!e.isObject())
                continue;
            const Message &m = m_messages.emplace_back(e.toObject());
            m_chatMessageCount += isSystemMessageType(m.type()) ? 0 : 1;
        }
    }
    m_guardrails = coerceList<Guardrail>(m_json.value(QLatin1String("guardrails")));
    m_fileLocks = coerceList<FileLock>(m_json.value(QLatin1String("fileLocks")));
    m_fileOwnership = coerceList<Ownership>(m_json.value(QLatin1String("fileOwnership")));
    if (auto p = optObj(m_json, QLatin1String("plan")))
        m_plan.emplace(std::move(*p));
    m_knowledge = coerceList<Knowledge>(m_json.value(QLatin1String("knowledge")));
    m_reviews = coerceList<Review>(m_json.value(QLatin1String("reviews")));
    m_approvals = coerceList<Approval>(m_json.value(QLatin1String("approvals")));
    m_limits = numbersOf(coerceObj(m_json.value(QLatin1String("limits"))));
    m_managedSlots = integersOf(m_json.value(QLatin1String("managedSlots")));
}

std::optional<DashboardState> DashboardState::fromJson(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return DashboardState(doc.object());
}

std::optional<QString> DashboardState::sessionId() const
{
    return optText(m_json, QLatin1String("sessionId"));
}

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
    if (m_slots.isEmpty())
        return false;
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
            if (!summary.isEmpty())
                return summary;
        }
    }
    return slot.settings().lastSummary;
}
