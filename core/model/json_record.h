#pragma once

#include <QJsonObject>
#include <QJsonValue>

// Base of every dashboard record: the decoded JSON object it was built from, kept as it
// came (implicitly shared, so building a record copies nothing) and never changed.
// Views may read further keys from json() directly.
class JsonRecord
{
public:
    JsonRecord() = default;
    explicit JsonRecord(QJsonObject json)
        : m_json(std::move(json))
    {
    }

    const QJsonObject &json() const { return m_json; }
    QJsonValue value(QLatin1String key) const { return m_json.value(key); }

protected:
    QJsonObject m_json;
};
