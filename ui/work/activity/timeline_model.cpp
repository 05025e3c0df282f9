#include "ui/work/activity/timeline_model.h"

#include "ui/work/activity/diff_lines.h"

namespace {
const QLatin1String kToolCall("tool_call");
const QLatin1String kToolResult("tool_result");

bool isTrue(const QJsonValue &v) { return v.isBool() && v.toBool(); }
} // namespace

QString entryKind(const ActivityEntry &entry)
{
    const QJsonValue kind = entry.json().value(QLatin1String("kind"));
    return kind.isString() ? kind.toString() : QStringLiteral("status");
}

std::optional<QString> toolUseId(const ActivityEntry &entry)
{
    const QJsonValue id = entry.data().value(QLatin1String("tool_use_id"));
    if (!id.isString())
        return std::nullopt;
    return id.toString();
}

bool entryVisible(const ActivityEntry &entry, const TimelineFilter &filter)
{
    if (filter.slot && entry.slotId() != *filter.slot)
        return false;
    const QString kind = entryKind(entry);
    if (!filter.showThinking && kind == QLatin1String("thinking"))
        return false;
    if (filter.showTeam)
        return true;
    if ((kind == kToolCall || kind == kToolResult) && isTrue(entry.data().value(QLatin1String("team"))))
        return false;
    return true;
}

TimelineModel::Update TimelineModel::reset(const QList<ActivityEntry> &entries)
{
    m_entries = entries;
    return rebuild();
}

TimelineModel::Update TimelineModel::setFilter(const TimelineFilter &filter)
{
    m_filter = filter;
    return rebuild();
}

TimelineModel::Update TimelineModel::rebuild()
{
    m_rows.clear();
    m_steps = 0;
    m_lastSlot.reset();
    m_callCount.clear();
    m_results.clear();
    m_callRows.clear();
    m_orphans.clear();
    group(0);
    addRows(0);
    Update u;
    u.rebuilt = true;
    return u;
}

void TimelineModel::group(int from)
{
    // Calls first, then results: a result is grouped when its id belongs to any call of the
    // whole log, earlier or later in the same page.
    for (int i = from; i < m_entries.size(); ++i)
        if (entryKind(m_entries[i]) == kToolCall)
            if (const auto id = toolUseId(m_entries[i]))
                ++m_callCount[*id];
    for (int i = from; i < m_entries.size(); ++i)
        if (entryKind(m_entries[i]) == kToolResult)
            if (const auto id = toolUseId(m_entries[i])) {
                if (m_callCount.contains(*id))
                    m_results[*id].append(i);
                else
                    m_orphans.insert(*id);
            }
}

void TimelineModel::addRows(int from)
{
    for (int i = from; i < m_entries.size(); ++i) {
        const ActivityEntry &e = m_entries[i];
        if (isGrouped(i) || !entryVisible(e, m_filter))
            continue;
        const qint64 slot = e.slotId();
        if (!m_lastSlot || *m_lastSlot != slot)
            m_rows.append({TimelineRow::Type::Header, i, slot});
        m_lastSlot = slot;
        if (entryKind(e) == kToolCall)
            if (const auto id = toolUseId(e))
                m_callRows[*id].append(int(m_rows.size()));
        m_rows.append({TimelineRow::Type::Step, i, slot});
        ++m_steps;
    }
}

TimelineModel::Update TimelineModel::append(const QList<ActivityEntry> &entries)
{
    const int from = int(m_entries.size());
    // A call whose id matches a result already shown on its own takes that result in: the
    // row it had goes away, so the rows are built again (rare: results follow their calls).
    for (const ActivityEntry &e : entries)
        if (entryKind(e) == kToolCall)
            if (const auto id = toolUseId(e); id && m_orphans.contains(*id)) {
                m_entries.append(entries);
                return rebuild();
            }
    m_entries.append(entries);
    group(from);
    Update u;
    u.firstNewRow = int(m_rows.size());
    // Steps already shown whose calls received results in this page.
    for (int i = from; i < m_entries.size(); ++i) {
        if (!isGrouped(i))
            continue;
        const QString id = *toolUseId(m_entries[i]);
        for (int row : m_callRows.value(id))
            if (!u.changedRows.contains(row))
                u.changedRows.append(row);
    }
    addRows(from);
    return u;
}

QList<int> TimelineModel::resultsOf(int entryIndex) const
{
    if (entryIndex < 0 || entryIndex >= m_entries.size() || entryKind(m_entries[entryIndex]) != kToolCall)
        return {};
    const auto id = toolUseId(m_entries[entryIndex]);
    return id ? m_results.value(*id) : QList<int>{};
}

bool TimelineModel::isGrouped(int entryIndex) const
{
    const ActivityEntry &e = m_entries[entryIndex];
    if (entryKind(e) != kToolResult)
        return false;
    const auto id = toolUseId(e);
    return id && m_callCount.contains(*id);
}

bool TimelineModel::stepError(int entryIndex) const
{
    if (entryIndex < 0 || entryIndex >= m_entries.size())
        return false;
    const ActivityEntry &e = m_entries[entryIndex];
    const QString kind = entryKind(e);
    if (kind == kToolCall) {
        if (e.data().value(QLatin1String("status")).toString() == QLatin1String("failed"))
            return true;
        for (int r : resultsOf(entryIndex))
            if (isTrue(m_entries[r].data().value(QLatin1String("is_error"))))
                return true;
        return false;
    }
    if (kind == kToolResult)
        return isTrue(e.data().value(QLatin1String("is_error")));
    if (kind == QLatin1String("command")) {
        if (!e.data().contains(QLatin1String("exit_code")))
            return false;
        return inputText(e.data().value(QLatin1String("exit_code"))) != QLatin1String("0");
    }
    return false;
}
