#include "core/model/json_source.h"

#include <QJsonDocument>

JsonSource::JsonSource(QByteArray buffer, qsizetype offset, qsizetype size)
    : m_bytes(std::move(buffer))
    , m_offset(offset)
    , m_size(size)
{
}

JsonSource::JsonSource(std::function<QJsonObject()> build)
    : m_build(std::move(build))
{
}

JsonSource::~JsonSource() = default;

const QJsonObject &JsonSource::object() const
{
    std::call_once(m_once, [this] {
        if (m_build) {
            m_object = m_build();
            m_build = {};
        } else {
            m_object = QJsonDocument::fromJson(QByteArray::fromRawData(m_bytes.constData() + m_offset, m_size)).object();
            // The bytes are not needed again: the object holds everything they said. (A shared
            // buffer goes once the last source on it is done with it.)
            m_bytes = QByteArray();
        }
        m_decoded.store(true, std::memory_order_release);
    });
    return m_object;
}

bool JsonSource::decoded() const
{
    return m_decoded.load(std::memory_order_acquire);
}
