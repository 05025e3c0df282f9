#pragma once

#include "core/model/records.h"

#include <QList>
#include <QString>

#include <optional>

// The activity tab's entries of one session, oldest first, fetched in pages after the last id.
// Owned by the controller; `revision` tells a view that the list changed without comparing it.
class ActivityLog
{
public:
    // Past this many entries after an addition, only the newest `keepAfterTrim` remain.
    static constexpr int maxEntries = 3000;
    static constexpr int keepAfterTrim = 2500;

    const std::optional<QString> &sessionId() const { return m_sessionId; }
    void setSessionId(const std::optional<QString> &sid) { m_sessionId = sid; }
    const QList<ActivityEntry> &entries() const { return m_entries; }
    qint64 afterId() const { return m_afterId; }
    quint64 revision() const { return m_revision; }

    // Appends a page; afterId becomes the id of the page's last entry (0 when it has none).
    void add(const QList<ActivityEntry> &page);
    void reset();

private:
    std::optional<QString> m_sessionId;
    QList<ActivityEntry> m_entries;
    qint64 m_afterId = 0;
    quint64 m_revision = 0;
};
