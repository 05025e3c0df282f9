#include "core/model/message_facts.h"

#include "core/model/json_coerce.h"

#include <xxhash.h>

QLatin1String MessageFacts::keyName(Key key)
{
    switch (key) {
    case Id:
        return QLatin1String("id");
    case Type:
        return QLatin1String("msg_type");
    case FromId:
        return QLatin1String("from_id");
    case ToId:
        return QLatin1String("to_id");
    case FromSlotId:
        return QLatin1String("from_slot_id");
    case ToSlotId:
        return QLatin1String("to_slot_id");
    case SentAt:
        return QLatin1String("sent_at");
    case KeyCount:
        break;
    }
    return QLatin1String();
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
    switch (kind) {
    case Kind::Undefined:
    case Kind::Null:
        return QString();
    case Kind::Text:
        return text;
    case Kind::Bool:
    case Kind::Integer:
        break;
    }
    return jsonTextForm(toJson());
}

std::array<quint64, 2> messageTextFingerprint(const char *utf8, qsizetype size)
{
    const XXH128_hash_t h = XXH3_128bits(utf8, size_t(size));
    return {h.low64, h.high64};
}
