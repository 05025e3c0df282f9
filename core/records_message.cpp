#include "core/records_message.h"

#include "core/clock.h"
#include "core/json_coerce.h"

#include <QHash>
#include <QMutex>
#include <QQueue>

namespace {

// Remembers when a message without a time was first seen. Bounded: the oldest entries go
// first, long after their messages have scrolled out of any state the backend sends.
class FirstSeenTimes
{
public:
    qint64 timeOf(const QString &key)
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
    QHash<QString, qint64> m_times;
    QQueue<QString> m_order;
};

FirstSeenTimes &firstSeenTimes()
{
    static FirstSeenTimes times;
    return times;
}

} // namespace

QDateTime parseIsoDateTime(const QString &text)
{
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid()) {
        // Qt wants a "T" between date and time; the backend's tools sometimes write a blank.
        const qsizetype blank = text.indexOf(u' ');
        if (blank == 10) {
            QString withT = text;
            withT[blank] = u'T';
            t = QDateTime::fromString(withT, Qt::ISODateWithMs);
        }
    }
    return t;
}

qint64 Message::id() const
{
    return coerceInt(m_json.value(QLatin1String("id"))).value_or(0);
}

QString Message::type() const
{
    return textOr(m_json, QLatin1String("msg_type"), QStringLiteral("chat"));
}

QDateTime Message::sentAt() const
{
    const QJsonValue v = m_json.value(QLatin1String("sent_at"));
    if (v.isString()) {
        const QDateTime t = parseIsoDateTime(v.toString());
        if (t.isValid())
            return t.toLocalTime();
    }
    // Identity of a message without a time: its id, sender and text together, so that two
    // timeless messages sharing an id (or both without one) still keep their own times.
    const QString key = QString::number(id()) + QLatin1Char('\x1f') + jsonTextForm(m_json.value(QLatin1String("from_id")))
        + QLatin1Char('\x1f') + textOr(m_json, QLatin1String("text"));
    return QDateTime::fromMSecsSinceEpoch(firstSeenTimes().timeOf(key), Qt::LocalTime);
}

std::optional<qint64> Message::toSlotId() const
{
    return coerceInt(m_json.value(QLatin1String("to_slot_id")));
}
