#pragma once

#include "core/model/json_record.h"
#include "core/model/message_facts.h"

#include <QDateTime>
#include <QString>

#include <optional>

// One chat message.
class Message : public JsonRecord
{
public:
    using JsonRecord::JsonRecord;
    // A message whose id was read already (the state decoder reads it while it scans): id()
    // then costs no lookup, which the chat pays per message of a long history.
    Message(QJsonObject json, qint64 id)
        : JsonRecord(std::move(json))
        , m_id(id)
        , m_idKnown(true)
    {
    }
    // A message decoded on first use: its facts answer the getters below and field() without
    // decoding it.
    explicit Message(std::shared_ptr<const MessageSource> source);

    // The value of a key, as json().value(key) gives it; the keys of MessageFacts cost no decode.
    QJsonValue field(QLatin1String key) const;
    // textFormOrEmpty(field(key)): a key read as text.
    QString fieldText(QLatin1String key) const;
    // Whether both give the same textOr(json(), "text").
    bool sameText(const Message &other) const;

    qint64 id() const;
    // "msg_type": "chat", or one of the system message types.
    QString type() const;
    // "sent_at" as local wall-clock time (carrying the zone's offset). A message without a readable time keeps the moment this
    // process first saw it, so it does not move to "now" on every state push.
    QDateTime sentAt() const;
    // The same instant in ms since the epoch, without building a date-time.
    qint64 sentAtMs() const;
    std::optional<qint64> toSlotId() const;

private:
    QJsonValue fact(MessageFacts::Key key) const;
    // The key's value when it is a text (read from the facts without making a QJsonValue).
    std::optional<QString> factText(MessageFacts::Key key) const;

    const MessageFacts *m_facts = nullptr; // owned by m_source
    qint64 m_id = 0;
    bool m_idKnown = false;
};

// The message types the team exchanges among itself ("system", "control", "team_change",
// "role_assignment", "rename", "release"): the notifier, the chat badge and the chat list leave them out.
bool isSystemMessageType(const QString &type);

// Reads an ISO-8601 date-time as the backend writes it; invalid when it does not parse.
QDateTime parseIsoDateTime(const QString &text);
// The instant of "YYYY-MM-DDTHH:MM:SSZ" or "YYYY-MM-DDTHH:MM:SS.mmmZ" in ms since the
// epoch; none for any other form (parseIsoDateTime reads those).
std::optional<qint64> parseIsoUtcMs(QStringView text);
