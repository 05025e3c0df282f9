#pragma once

#include "core/model/json_record.h"
#include "core/model/records_message.h"
#include "core/model/records_project.h"
#include "core/model/records_review.h"
#include "core/model/records_team.h"
#include "core/model/state_changes.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// One state push of the backend: the whole dashboard of the selected session. Built once
// from the push's "data" object and never changed; the next push replaces it whole.
// The lists are built eagerly but each record only shares the decoded object, so building
// costs little beside the JSON parse itself. StateDecoder builds one from the bytes of a push
// reusing what the previous state already decoded, and records what changed against it; its
// messages decode their objects on first use (see Message), and so does the state's own object.
// (slots() needs QT_NO_KEYWORDS, which every target of ours sets.)
class DashboardState : public JsonRecord
{
public:
    DashboardState() = default;
    explicit DashboardState(QJsonObject json);

    // As json().value(key). A decoder may leave the message list out of the object until
    // json() is asked for; any other key is read without assembling it.
    QJsonValue value(QLatin1String key) const;

    // Decodes a state's "data" object from JSON bytes; none when the bytes are no object.
    static std::optional<DashboardState> fromJson(const QByteArray &bytes);

    // What changed against the state decoded before this one (everything when there was none,
    // or when the state was built from an object rather than by a StateDecoder).
    const StateChanges &changes() const { return m_changes; }
    // A fingerprint of the top-level key's value as it was pushed: equal fingerprints mean equal
    // values. 0 when unknown (the key is absent, or the state was built from an object).
    quint64 sectionHash(QStringView key) const { return m_sectionHashes.value(key.toString()); }

    const std::optional<Session> &session() const { return m_session; }
    const QList<Session> &sessions() const { return m_sessions; }
    const QList<Slot> &slots() const { return m_slots; }
    const QList<Peer> &peers() const { return m_peers; }
    const QList<Message> &messages() const { return m_messages; }
    // How many messages are not of a system message type: the chat tab's count. Counted
    // while the list is built, so a view reads it without walking the history again.
    qsizetype chatMessageCount() const { return m_chatMessageCount; }
    const QList<Guardrail> &guardrails() const { return m_guardrails; }
    const QList<FileLock> &fileLocks() const { return m_fileLocks; }
    const QList<Ownership> &fileOwnership() const { return m_fileOwnership; }
    const std::optional<Plan> &plan() const { return m_plan; }
    const QList<Knowledge> &knowledge() const { return m_knowledge; }
    const QList<Review> &reviews() const { return m_reviews; }
    const QList<Approval> &approvals() const { return m_approvals; }
    // Only entries whose value is a number; "agent_tokens" is the default token limit per agent.
    const QMap<QString, double> &limits() const { return m_limits; }
    const QSet<qint64> &managedSlots() const { return m_managedSlots; }

    std::optional<QString> sessionId() const;
    bool awaitingHuman() const;
    bool brokerAlive() const;
    QStringList brokerMissing() const;
    bool qaMode() const;
    bool managed() const;
    bool humanGate() const;
    // Agents stay inside the project unless the backend says exactly false.
    bool confine() const;

    QList<Slot> liveSlots() const;
    // Every agent has disconnected and its work is approved, released or in review.
    bool sessionComplete() const;
    std::optional<Slot> slotById(std::optional<qint64> id) const;
    // The agent's latest summary: its broker peer's when that has one, else the recorded one.
    std::optional<QString> slotSummary(const Slot &slot) const;

private:
    friend class StateDecoder;

    // The message list as a decoder built it from its elements, with its chat count.
    struct BuiltMessages {
        QList<Message> list;
        qsizetype chatCount = 0;
    };
    // Builds every field from json, but takes over from previous the fields of the keys in
    // unchanged (their values are equal to the previous state's), and the messages from
    // messages when given.
    DashboardState(QJsonObject json, const DashboardState *previous, const QSet<QString> &unchanged,
                   const BuiltMessages *messages);

    std::optional<Session> m_session;
    QList<Session> m_sessions;
    QList<Slot> m_slots;
    QList<Peer> m_peers;
    QList<Message> m_messages;
    qsizetype m_chatMessageCount = 0;
    QList<Guardrail> m_guardrails;
    QList<FileLock> m_fileLocks;
    QList<Ownership> m_fileOwnership;
    std::optional<Plan> m_plan;
    QList<Knowledge> m_knowledge;
    QList<Review> m_reviews;
    QList<Approval> m_approvals;
    QMap<QString, double> m_limits;
    QSet<qint64> m_managedSlots;
    StateChanges m_changes;
    QHash<QString, quint64> m_sectionHashes;
};
