#pragma once

// The rows of the activity timeline, kept incrementally: the log only grows by appending (a
// poll adds its page at the end), so appending entries appends rows and touches at most the
// steps whose calls received results. Only a reset, a filter change or a late call that claims
// results shown earlier as rows of their own builds every row again. No widgets here.

#include "core/model/records.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

// What the person chose to see.
struct TimelineFilter {
    std::optional<qint64> slot;   // only this agent's entries; none for every agent
    bool showTeam = false;        // traffic of the agents' team tools
    bool showThinking = true;
    friend bool operator==(const TimelineFilter &a, const TimelineFilter &b)
    {
        return a.slot == b.slot && a.showTeam == b.showTeam && a.showThinking == b.showThinking;
    }
};

// Whether an entry passes the filters: the agent first, then thinking, then team traffic.
bool entryVisible(const ActivityEntry &entry, const TimelineFilter &filter);
// The entry's kind ("status" when absent) and the data's "tool_use_id" when it is a text.
QString entryKind(const ActivityEntry &entry);
std::optional<QString> toolUseId(const ActivityEntry &entry);

struct TimelineRow {
    enum class Type { Header, Step };
    Type type = Type::Step;
    int entry = -1;      // index into TimelineModel::entries()
    qint64 slotId = 0;   // the agent of the entry (headers: the agent they name)
};

class TimelineModel
{
public:
    // What an operation did to the rows: either everything was built again, or rows were
    // appended from `firstNewRow` on and the steps in `changedRows` got new results.
    struct Update {
        bool rebuilt = false;
        int firstNewRow = 0;
        QList<int> changedRows;
    };

    const QList<ActivityEntry> &entries() const { return m_entries; }
    const QList<TimelineRow> &rows() const { return m_rows; }
    const TimelineFilter &filter() const { return m_filter; }
    // Steps shown (grouped results are not counted).
    int shownSteps() const { return m_steps; }

    Update reset(const QList<ActivityEntry> &entries);
    Update append(const QList<ActivityEntry> &entries);
    Update setFilter(const TimelineFilter &filter);

    // What the rows are built from, read once per entry: its kind, agent, team flag and the
    // tool_use_id, so that rebuilding rows never goes back to the JSON.
    struct Facts {
        enum class Kind : quint8 { Other, ToolCall, ToolResult, Thinking, Text };
        Kind kind = Kind::Other;
        bool team = false;
        qint64 slot = 0;
        std::optional<QString> useId;
    };
    static Facts factsOf(const ActivityEntry &entry);
    static bool visible(const Facts &facts, const TimelineFilter &filter);
    const Facts &facts(int entryIndex) const { return m_facts[std::size_t(entryIndex)]; }

    // Indices of the results grouped under the step of this entry, in log order.
    QList<int> resultsOf(int entryIndex) const;
    // Whether a result entry is shown inside its call's step instead of as a row of its own.
    bool isGrouped(int entryIndex) const;
    // A tool call is red when it failed or any of its grouped results is an error; a command
    // when it ended with a code other than 0; a lone result when it is an error.
    bool stepError(int entryIndex) const;
    // The row index of each shown step of a tool call with this id.
    QList<int> rowsOfCall(const QString &toolUseId) const { return m_callRows.value(toolUseId); }

private:
    Update rebuild();
    void group(int from);
    void addRows(int from);

    QList<ActivityEntry> m_entries;
    std::vector<Facts> m_facts;
    TimelineFilter m_filter;
    QList<TimelineRow> m_rows;
    int m_steps = 0;
    std::optional<qint64> m_lastSlot;            // slot of the last step row; none before the first
    QHash<QString, int> m_callCount;             // tool_use_id of calls, over the whole log
    QHash<QString, QList<int>> m_results;        // tool_use_id -> results, log order
    QHash<QString, QList<int>> m_callRows;       // tool_use_id -> rows of shown calls
    QSet<QString> m_orphans;                     // ids of results that no call has claimed
};
