/*
 * Maps a fact's index to its JSON key and back, turns a kept value into JSON or text, and hashes
 * message texts for comparison.
 */
#include "core/model/message_facts.h"

#include "core/model/json_coerce.h"

#include <xxhash.h>

QLatin1String MessageFacts::keyName(Key key)
{
    // Indexed by the Key enum, so both must keep the same order; indexOf searches through this
    // table too.
    static constexpr const char *names[KeyCount] = {"id",           "msg_type",   "from_id", "to_id",
                                                    "from_slot_id", "to_slot_id", "sent_at"};
    return key >= 0 && key < KeyCount ? QLatin1String(names[key]) : QLatin1String();
}

int MessageFacts::indexOf(QLatin1String key)
{
    for (int k = 0; k < KeyCount; ++k) {
        if (key == keyName(Key(k)))
            return k;
    }
    return -1;
}

QJsonValue MessageFacts::Value::toJson() const
{
    switch (kind) {
    case Kind::Undefined:
        break;
    case Kind::Null:
        return QJsonValue(QJsonValue::Null);
    case Kind::Bool:
        return QJsonValue(boolean);
    case Kind::Integer:
        return QJsonValue(integer);
    case Kind::Text:
        return QJsonValue(text);
    }
    return QJsonValue(QJsonValue::Undefined);
}

QString MessageFacts::Value::asText() const
{
    // Other kinds go through JSON: the integer 5 gives "5", while Null and Undefined give an empty
    // text.
    return kind == Kind::Text ? text : textFormOrEmpty(toJson());
}

std::array<quint64, 2> messageTextFingerprint(const char *utf8, qsizetype size)
{
    const XXH128_hash_t h = XXH3_128bits(utf8, size_t(size));
    // Low half first; stored fingerprints compare equal only if all are built in this order.
    return {h.low64, h.high64};
}
