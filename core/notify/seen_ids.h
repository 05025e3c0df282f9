#pragma once

#include <QList>
#include <QtGlobal>

#include <optional>
#include <set>

// The ids already dealt with, in bounded room: the newest `capacity` ids are kept one by one,
// and every id at or below the highest one let go (the floor) counts as seen. Ids arrive mostly
// rising, so an id that comes late, out of order, is still recognised as new unless more than
// `capacity` newer ids came before it.
class SeenIds
{
public:
    explicit SeenIds(qsizetype capacity = 4096) : m_capacity(qMax<qsizetype>(capacity, 1)) {}

    // Forgets everything, then marks these ids seen (a history: only its newest ids are kept).
    void reset(QList<qint64> ids);
    // Marks the id seen; true when it was not seen before.
    bool insert(qint64 id);
    bool contains(qint64 id) const;

    qsizetype kept() const { return qsizetype(m_ids.size()); }
    std::optional<qint64> floor() const { return m_floor; }

private:
    void raiseFloor(qint64 id);

    qsizetype m_capacity;
    std::set<qint64> m_ids;
    std::optional<qint64> m_floor;
};
