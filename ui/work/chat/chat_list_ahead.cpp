#include "ui/work/chat/chat_list.h"

#include "ui/work/chat/chat_list_metrics.h"

#include <QElapsedTimer>
#include <QScrollBar>

// Idle lay-ahead of the next page and the history rows that join in front.

using namespace ChatListMetrics;

void ChatList::layOutAhead()
{
    if (!m_stream || !isVisible() || m_geo.empty())
        return;
    QElapsedTimer slice;
    slice.start();
    const qsizetype n = qsizetype(m_geo.size());
    const int vh = std::max(1, viewport()->height());
    const int value = verticalScrollBar()->value();
    // What the reader sees stays put: the first row in view keeps its place on screen while
    // rows above it trade estimates for real heights (at the end, the end stays).
    const qsizetype anchor = rowAtY(value);
    const int offset = value - rowTop(anchor);
    qsizetype changedFrom = n;
    bool done = true;
    // Lays out row i if it needs it; false once the slice's time is spent.
    const auto layOut = [&](qsizetype i) {
        if (!needsLayout(i))
            return true;
        if (slice.elapsed() >= aheadBudgetMs) {
            done = false;
            return false;
        }
        if (ensureLaidOut(i))
            changedFrom = std::min(changedFrom, i);
        return true;
    };
    // At the end, the only way to go is back into the history.
    if (!m_pinned && m_direction > 0) {
        for (qsizetype i = rowAtY(value + vh); i < n && rowTop(i) < value + 2 * vh + 100; ++i) {
            if (!layOut(i))
                break;
        }
    } else {
        for (qsizetype i = anchor; i >= 0 && rowTop(i) + m_geo[size_t(i)].height > value - vh - 100; --i) {
            if (!layOut(i))
                break;
        }
    }
    if (changedFrom < n) {
        recomputeTops(changedFrom);
        updateRange();
        setValueQuietly(m_pinned ? verticalScrollBar()->maximum() : rowTop(anchor) + offset);
        m_lastValue = verticalScrollBar()->value();
        // Heights that changed moved the view over the rows: the page ahead is measured from
        // where it is now, in one more pass, rather than left for the next push to finish.
        done = false;
    }
    if (!done)
        m_ahead.start();
}

void ChatList::headRowsAdded(qsizetype count)
{
    if (count <= 0)
        return;
    QScrollBar *bar = verticalScrollBar();
    const int value = bar->value();
    const bool allInView = bar->maximum() == 0;
    m_geo.insert(m_geo.begin(), size_t(count), Geo{});
    QStringList keys;
    keys.reserve(qsizetype(m_geo.size()));
    for (qsizetype i = 0; i < count; ++i) {
        m_geo[size_t(i)].height = estimate(i);
        const ChatRow &r = m_stream->rows()[size_t(i)];
        keys.append(r.kind == ChatRow::Kind::Day ? QString() : r.key);
    }
    keys += m_lastKeys;
    m_lastKeys = std::move(keys);
    for (qsizetype &row : m_held)
        row += count;
    if (m_sel.active()) {
        m_sel.anchor.row += count;
        m_sel.focus.row += count;
    }
    if (m_hoverRow >= 0)
        m_hoverRow += count;
    recomputeTops(0);
    updateRange();
    // The rows come above what the reader sees, which stays where it is; at the end the end
    // stays, and a reader who went to the very top sees the first rows.
    if (m_toTop)
        setValueQuietly(0);
    else if (m_pinned)
        setValueQuietly(bar->maximum());
    else
        setValueQuietly(value + m_tops[size_t(count)]);
    m_lastValue = bar->value();
    if (allInView || m_toTop)
        place();
    else
        m_ahead.start();
}
