/*
 * Turns the activity log into timeline rows: each entry is boiled down to facts once, results are
 * attached to the calls whose tool_use_id they carry, and the remaining visible entries become
 * steps with a header wherever the agent changes. Grouping must run before the rows are added,
 * because grouped results are left out of them. A reset or filter change does both from entry 0;
 * an append does them from the first new entry on, unless a new call claims a result that had no
 * call before. m_facts stays parallel to m_entries throughout.
 */
#include "ui/work/activity/timeline_model.h"

#include "ui/work/activity/diff_lines.h"

namespace {
const QLatin1String kToolCall("tool_call");
const QLatin1String kToolResult("tool_result");

// A text "true" or a number 1 does not count, only a JSON boolean.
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
    return TimelineModel::visible(TimelineModel::factsOf(entry), filter);
}

TimelineModel::Facts TimelineModel::factsOf(const ActivityEntry &entry)
{
    Facts f;
    const QString kind = entryKind(entry);
    // Kinds without a case here, such as "command", stay Kind::Other.
    if (kind == kToolCall)
        f.kind = Facts::Kind::ToolCall;
    else if (kind == kToolResult)
        f.kind = Facts::Kind::ToolResult;
    else if (kind == QLatin1String("thinking"))
        f.kind = Facts::Kind::Thinking;
    else if (kind == QLatin1String("text"))
        f.kind = Facts::Kind::Text;
    f.slot = entry.slotId();
    f.team = isTrue(entry.data().value(QLatin1String("team")));
    f.useId = toolUseId(entry);
    return f;
}

bool TimelineModel::visible(const Facts &f, const TimelineFilter &filter)
{
    if (filter.slot && f.slot != *filter.slot)
        return false;
    if (!filter.showThinking && f.kind == Facts::Kind::Thinking)
        return false;
    if (filter.showTeam)
        return true;
    // Only tool calls and results are held back as team traffic; a text entry flagged as team
    // still passes.
    if ((f.kind == Facts::Kind::ToolCall || f.kind == Facts::Kind::ToolResult) && f.team)
        return false;
    return true;
}

TimelineModel::Update TimelineModel::reset(const QList<ActivityEntry> &entries)
{
    m_entries = entries;
    m_facts.clear();
    m_facts.reserve(std::size_t(entries.size()));
    for (const ActivityEntry &e : entries)
        m_facts.push_back(factsOf(e));
    return rebuild();
}

TimelineModel::Update TimelineModel::setFilter(const TimelineFilter &filter)
{
    m_filter = filter;
    return rebuild();
}

// Clears everything derived from the entries but keeps the entries, their facts and the filter, so
// a filter change needs no JSON.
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
    const int n = int(m_entries.size());
    for (int i = from; i < n; ++i) {
        const Facts &f = m_facts[std::size_t(i)];
        if (f.kind == Facts::Kind::ToolCall && f.useId)
            ++m_callCount[*f.useId];
    }
    for (int i = from; i < n; ++i) {
        const Facts &f = m_facts[std::size_t(i)];
        if (f.kind == Facts::Kind::ToolResult && f.useId) {
            if (m_callCount.contains(*f.useId))
                m_results[*f.useId].append(i);
            else
                m_orphans.insert(*f.useId);
        }
    }
}

void TimelineModel::addRows(int from)
{
    const int n = int(m_entries.size());
    for (int i = from; i < n; ++i) {
        const Facts &f = m_facts[std::size_t(i)];
        // Grouping ignores the filter: a result whose call is filtered out is still grouped, and
        // so gets no row either.
        if (isGrouped(i) || !visible(f, m_filter))
            continue;
        const qint64 slot = f.slot;
        // m_lastSlot outlives this call, so a page that goes on with the same agent gets no second
        // header. Steps of agents 1, 1, 2 give header, step, step, header, step.
        if (!m_lastSlot || *m_lastSlot != slot)
            m_rows.append({TimelineRow::Type::Header, i, slot});
        m_lastSlot = slot;
        // The size before the append is the index the step is about to get.
        if (f.kind == Facts::Kind::ToolCall && f.useId)
            m_callRows[*f.useId].append(int(m_rows.size()));
        m_rows.append({TimelineRow::Type::Step, i, slot});
        ++m_steps;
    }
}

TimelineModel::Update TimelineModel::append(const QList<ActivityEntry> &entries)
{
    const int from = int(m_entries.size());
    m_entries.append(entries);
    bool claimsOrphan = false;
    for (const ActivityEntry &e : entries) {
        m_facts.push_back(factsOf(e));
        const Facts &f = m_facts.back();
        // A call whose id matches a result already shown on its own takes that result in: the
        // row it had goes away, so the rows are built again (rare: results follow their calls).
        claimsOrphan |= f.kind == Facts::Kind::ToolCall && f.useId && m_orphans.contains(*f.useId);
    }
    if (claimsOrphan)
        return rebuild();
    // The changed rows are collected after grouping but before addRows: m_callRows then holds only
    // rows shown earlier, so a call that arrives together with its result is not listed as
    // changed.
    group(from);
    Update u;
    u.firstNewRow = int(m_rows.size());
    // Steps already shown whose calls received results in this page.
    for (int i = from; i < m_entries.size(); ++i) {
        if (!isGrouped(i))
            continue;
        const QString &id = *m_facts[std::size_t(i)].useId;
        for (int row : m_callRows.value(id))
            if (!u.changedRows.contains(row))
                u.changedRows.append(row);
    }
    addRows(from);
    return u;
}

QList<int> TimelineModel::resultsOf(int entryIndex) const
{
    // An index outside the log gives an empty list, as does an entry that is no tool call or has
    // no id.
    if (entryIndex < 0 || entryIndex >= m_entries.size())
        return {};
    const Facts &f = m_facts[std::size_t(entryIndex)];
    if (f.kind != Facts::Kind::ToolCall || !f.useId)
        return {};
    return m_results.value(*f.useId);
}

bool TimelineModel::isGrouped(int entryIndex) const
{
    const Facts &f = m_facts[std::size_t(entryIndex)];
    return f.kind == Facts::Kind::ToolResult && f.useId && m_callCount.contains(*f.useId);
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
        // Without an exit code a command counts as no error; otherwise the code's text form must
        // be exactly "0".
        if (!e.data().contains(QLatin1String("exit_code")))
            return false;
        return inputText(e.data().value(QLatin1String("exit_code"))) != QLatin1String("0");
    }
    return false;
}
