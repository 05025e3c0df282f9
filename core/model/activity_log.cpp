/*
 * Appends pages to the log, trims it and counts each change in the revision.
 */
#include "core/model/activity_log.h"

#include "core/model/json_coerce.h"

void ActivityLog::add(const QList<ActivityEntry> &page)
{
    m_entries.append(page);
    // An empty page leaves the cursor where it was.
    if (!page.isEmpty())
        m_afterId = coerceInt(page.last().json().value(QLatin1String("id"))).value_or(0);
    // 3001 entries lose the oldest 501, which leaves room before the next trim.
    if (m_entries.size() > maxEntries)
        m_entries.remove(0, m_entries.size() - keepAfterTrim);
    ++m_revision;
}

void ActivityLog::reset()
{
    m_sessionId.reset();
    m_entries.clear();
    m_afterId = 0;
    ++m_revision;
}
