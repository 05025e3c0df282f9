#include "core/model/records_message.h"

#include "core/text/clock.h"
#include "core/model/json_coerce.h"

#include <QHash>
#include <QMutex>
#include <QQueue>

namespace {

// Remembers when a message without a time was first seen. Bounded: the oldest entries go
// first, long after their messages have scrolled out of any state the backend sends.
class FirstSeenTimes
{
public:
    qint64 timeOf(size_t key)
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_times.constFind(key);
        if (it != m_times.constEnd())
            return *it;
        const qint64 now = currentMsSinceEpoch();
        if (m_order.size() >= capacity)
            m_times.remove(m_order.dequeue());
        m_times.insert(key, now);
        m_order.enqueue(key);
        return now;
    }

private:
    static constexpr qsizetype capacity = 20000;
    QMutex m_mutex;
    QHash<size_t, qint64> m_times;
    QQueue<size_t> m_order;
};

FirstSeenTimes &firstSeenTimes()
{
    static FirstSeenTimes times;
    return times;
}

} // namespace

QDateTime parseIsoDateTime(const QString &text)
{
    // Takes a "T" or a blank between date and time, fractions of any length, "Z" or an offset;
    // without a zone the time is local, as the backend's database writes it.
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

std::optional<qint64> parseIsoUtcMs(QStringView text)
{
    // A state push carries thousands of times, nearly all in the one form JavaScript writes
    // ("2024-03-05T12:00:00.000Z"); reading that form directly is several times cheaper than
    // the general parser, which every other form still goes through.
    const qsizetype n = text.size();
    if ((n != 20 && n != 24) || text[4] != u'-' || text[7] != u'-' || text[10] != u'T' || text[13] != u':'
        || text[16] != u':' || text[n - 1] != u'Z' || (n == 24 && text[19] != u'.'))
        return std::nullopt;
    const auto digits = [&text](qsizetype from, qsizetype count) -> int {
        int v = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return -1;
            v = v * 10 + (c - u'0');
        }
        return v;
    };
    const int year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
    const int hour = digits(11, 2), minute = digits(14, 2), second = digits(17, 2);
    const int ms = n == 24 ? digits(20, 3) : 0;
    if (year < 0 || month < 0 || day < 0 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0
        || second > 59 || ms < 0)
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    constexpr qint64 unixEpochJulianDay = 2440588;
    return (date.toJulianDay() - unixEpochJulianDay) * 86400000 + hour * 3600000LL + minute * 60000LL
        + second * 1000LL + ms;
}

Message::Message(std::shared_ptr<const MessageSource> source)
    : JsonRecord(std::shared_ptr<const JsonSource>(source))
    , m_facts(source && source->facts().known ? &source->facts() : nullptr)
{
    if (m_facts) {
        m_id = coerceInt(m_facts->values[MessageFacts::Id].toJson()).value_or(0);
        m_idKnown = true;
    }
}

QJsonValue Message::fact(MessageFacts::Key key) const
{
    return m_facts ? m_facts->values[key].toJson() : json().value(MessageFacts::keyName(key));
}

QJsonValue Message::field(QLatin1String key) const
{
    if (const int k = m_facts ? MessageFacts::indexOf(key) : -1; k >= 0)
        return m_facts->values[size_t(k)].toJson();
    return json().value(key);
}

QString Message::fieldText(QLatin1String key) const
{
    if (const int k = m_facts ? MessageFacts::indexOf(key) : -1; k >= 0)
        return m_facts->values[size_t(k)].asText();
    return textFormOrEmpty(json().value(key));
}

std::optional<QString> Message::factText(MessageFacts::Key key) const
{
    if (m_facts) {
        const MessageFacts::Value &v = m_facts->values[key];
        return v.kind == MessageFacts::Value::Kind::Text ? std::optional<QString>(v.text) : std::nullopt;
    }
    return optText(json(), MessageFacts::keyName(key));
}

bool Message::sameText(const Message &other) const
{
    if (m_facts && other.m_facts)
        return m_facts->textFingerprint == other.m_facts->textFingerprint;
    return textOr(json(), QLatin1String("text")) == textOr(other.json(), QLatin1String("text"));
}

qint64 Message::id() const
{
    if (m_idKnown)
        return m_id;
    return coerceInt(json().value(QLatin1String("id"))).value_or(0);
}

bool isSystemMessageType(const QString &type)
{
    // Asked of every message of a long history: plain comparisons, no hashing. "chat" and
    // most kinds fail on the length alone.
    switch (type.size()) {
    case 6:
        return type == QLatin1String("system") || type == QLatin1String("rename");
    case 7:
        return type == QLatin1String("control") || type == QLatin1String("release");
    case 11:
        return type == QLatin1String("team_change");
    case 15:
        return type == QLatin1String("role_assignment");
    default:
        return false;
    }
}

QString Message::type() const
{
    return factText(MessageFacts::Type).value_or(QStringLiteral("chat"));
}

QDateTime Message::sentAt() const
{
    return localDateTimeAt(sentAtMs());
}

qint64 Message::sentAtMs() const
{
    if (const std::optional<QString> text = factText(MessageFacts::SentAt)) {
        if (const auto ms = parseIsoUtcMs(*text))
            return *ms;
        const QDateTime t = parseIsoDateTime(*text);
        if (t.isValid())
            return t.toMSecsSinceEpoch();
    }
    // Identity of a message without a time: a hash of its id, sender and text together, so
    // that two timeless messages sharing an id (or both without one) keep their own times
    // and a long text costs no memory here.
    const size_t key = qHashMulti(0, id(), jsonTextForm(fact(MessageFacts::FromId)),
                                  textOr(json(), QLatin1String("text")));
    return firstSeenTimes().timeOf(key);
}

std::optional<qint64> Message::toSlotId() const
{
    return coerceInt(fact(MessageFacts::ToSlotId));
}
