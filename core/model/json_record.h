#pragma once

#include "core/model/json_source.h"

#include <QJsonObject>
#include <QJsonValue>

#include <memory>

// Base of every dashboard record: the decoded JSON object it was built from, kept as it
// came (implicitly shared, so building a record copies nothing) and never changed.
// Views may read further keys from json() directly. A record may instead hold a source that
// decodes its object on first use (see JsonSource); json() is then that object.
class JsonRecord
{
public:
    JsonRecord() = default;
    explicit JsonRecord(QJsonObject json)
        : m_json(std::move(json))
    {
    }
    explicit JsonRecord(std::shared_ptr<const JsonSource> source)
        : m_source(std::move(source))
    {
    }

    const QJsonObject &json() const { return m_source ? m_source->object() : m_json; }
    QJsonValue value(QLatin1String key) const { return json().value(key); }
    // False while the source has not been asked for the object yet (for tests and benchmarks).
    bool decoded() const { return !m_source || m_source->decoded(); }

protected:
    QJsonObject m_json;
    std::shared_ptr<const JsonSource> m_source;
};
