#pragma once

#include <QByteArray>
#include <QJsonObject>

#include <atomic>
#include <functional>
#include <mutex>

// A JSON object decoded on first use: a record built from it costs nothing until something
// reads a key the record did not learn while its bytes were checked. Safe to read from any
// thread; the object, once made, never changes.
class JsonSource
{
public:
    // The bytes of one object, already known to decode (an invalid one gives an empty object):
    // a slice of a buffer that other sources may share.
    JsonSource(QByteArray buffer, qsizetype offset, qsizetype size);
    // An object assembled from others on first use.
    explicit JsonSource(std::function<QJsonObject()> build);
    virtual ~JsonSource();
    JsonSource(const JsonSource &) = delete;
    JsonSource &operator=(const JsonSource &) = delete;

    const QJsonObject &object() const;
    // Whether object() was asked for already (for tests and benchmarks).
    bool decoded() const;

private:
    mutable std::once_flag m_once;
    mutable QByteArray m_bytes;
    qsizetype m_offset = 0;
    qsizetype m_size = 0;
    mutable std::function<QJsonObject()> m_build;
    mutable QJsonObject m_object;
    mutable std::atomic_bool m_decoded = false;
};
