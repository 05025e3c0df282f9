#pragma once

#include "core/model/json_source.h"

#include <QJsonValue>
#include <QString>

#include <array>

// What the state decoder read of a message while it checked its bytes: the keys the chat and
// the notifier read for every message of a long history, each as the decoded object would hold
// it, and a fingerprint of its text.
struct MessageFacts {
    enum Key { Id, Type, FromId, ToId, FromSlotId, ToSlotId, SentAt, KeyCount };
    static QLatin1String keyName(Key key);
    // The index of a key among the facts, or -1.
    static int indexOf(QLatin1String key);

    // One key's value, of the kinds kept here (anything else makes the facts unknown).
    struct Value {
        enum class Kind : quint8 { Undefined, Null, Bool, Integer, Text };
        Kind kind = Kind::Undefined;
        bool boolean = false;
        qint64 integer = 0;
        QString text;

        QJsonValue toJson() const;
        // textFormOrEmpty of the value, without making a QJsonValue of a text.
        QString asText() const;
    };
    std::array<Value, KeyCount> values;
    // XXH3-128 of the UTF-8 of "text" when it is a text, of nothing otherwise: what
    // textOr(json, "text") gives, compared without decoding either message.
    std::array<quint64, 2> textFingerprint = {0, 0};
    // False when some fact was of a kind not kept here: the message then reads its decoded object.
    bool known = false;
};

// The fingerprint MessageFacts keeps of a text given as UTF-8.
std::array<quint64, 2> messageTextFingerprint(const char *utf8, qsizetype size);

// The bytes of one message the decoder checked, with what it read of them; the rest is
// decoded the first time a view asks for it.
class MessageSource : public JsonSource
{
public:
    MessageSource(QByteArray buffer, qsizetype offset, qsizetype size, MessageFacts facts)
        : JsonSource(std::move(buffer), offset, size)
        , m_facts(std::move(facts))
    {
    }
    const MessageFacts &facts() const { return m_facts; }

private:
    MessageFacts m_facts;
};
