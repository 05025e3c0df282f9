/*
 * Tracks seen ids as an ordered set above a floor; ids that overflow the set raise the floor,
 * which only a reset clears.
 */
#include "core/notify/seen_ids.h"

#include <algorithm>

void SeenIds::reset(QList<qint64> ids)
{
    m_ids.clear();
    m_floor.reset();
    if (ids.size() > m_capacity) {
        // Only the newest ids are kept; the rest fall under the floor in one linear pass.
        const auto newest = ids.end() - m_capacity;
        std::nth_element(ids.begin(), newest, ids.end());
        // Must precede the erase: with capacity 2, ids 5, 9, 7 give floor 5 and keep 7 and 9.
        raiseFloor(*std::max_element(ids.begin(), newest));
        ids.erase(ids.begin(), newest);
    }
    m_ids.insert(ids.cbegin(), ids.cend());
}

bool SeenIds::contains(qint64 id) const
{
    return (m_floor && id <= *m_floor) || m_ids.count(id) > 0;
}

bool SeenIds::insert(qint64 id)
{
    if (m_floor && id <= *m_floor)
        return false;
    if (!m_ids.insert(id).second)
        return false;
    if (qsizetype(m_ids.size()) > m_capacity) {
        // The smallest may be the id just added: 3 joining a full {5, 9} becomes the floor, yet
        // still counts as new.
        raiseFloor(*m_ids.begin());
        m_ids.erase(m_ids.begin());
    }
    return true;
}

void SeenIds::raiseFloor(qint64 id)
{
    m_floor = m_floor ? std::max(*m_floor, id) : id;
}
