#include "ui/work/chat/chat_list.h"

#include "core/text/i18n.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/style.h"
#include "ui/kit/text_bounds.h"
#include "ui/work/chat/chat_items.h"
#include "ui/work/chat/chat_list_metrics.h"

#include <QFontMetricsF>
#include <QScrollBar>
#include <QTextLayout>

// Live rows: busy agents at the end of the list, their shaped text and their dots.

using namespace ChatListMetrics;

namespace {

// The end of a live text, enough to fill the expanded box at any width: from a line's start
// where one is near, never inside a surrogate pair.
QString liveTail(const QString &text)
{
    constexpr qsizetype tailChars = 6000;
    if (text.size() <= tailChars)
        return text;
    qsizetype from = text.size() - tailChars;
    const qsizetype feed = text.indexOf(QLatin1Char('\n'), from);
    if (feed >= 0 && feed < from + tailChars / 4)
        from = feed + 1;
    else if (text.at(from).isLowSurrogate())
        ++from;
    return text.mid(from);
}

} // namespace

void ChatList::layoutLive(int index)
{
    LiveGeo &g = m_liveGeo[size_t(index)];
    const LiveRowData &d = m_live.at(index);
    const LiveActivity &a = d.activity;
    // The status line's texts are measured here, once per change of the row, not at each frame.
    g.label = livePhaseLabel(a.phase(), a.tool());
    g.labelWidth = ceilInt(QFontMetricsF(uiFont(12.5)).horizontalAdvance(g.label));
    const int cw = contentWidth() - avatarColumn;
    const QFontMetrics nameMetrics(uiFont(13.5, 600));
    g.name = elidedName(d.name, nameMetrics, qMax(0, cw));
    g.nameWidth = nameMetrics.horizontalAdvance(g.name);
    g.role = d.role && !d.role->isEmpty() ? elidedName(*d.role, QFontMetrics(uiFont(12)), qMax(0, cw - g.nameWidth - 8))
                                          : QString();
    // The box shows the end of the text: only its last part is laid out.
    const QString text = showsLiveText(a) ? liveTail(a.text()) : QString();
    // The text is shaped again only when it, the width or the look changed; expanding or
    // collapsing the box only changes how much of it shows.
    if (g.width != cw || g.text != text || g.generation != themeGeneration() || g.height == 0) {
        g.width = cw;
        g.text = text;
        g.generation = themeGeneration();
        g.layout.reset();
        g.textHeight = 0;
        if (!text.isEmpty()) {
            ++m_liveLayoutsMade;
            auto layout = std::make_shared<QTextLayout>(withBreakMarks(text), uiFont(12.5));
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout->setTextOption(option);
            const double lineHeight = 12.5 * 1.4;
            double y = 0;
            layout->beginLayout();
            for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
                line.setLineWidth(std::max(20, cw - 24));
                line.setPosition(QPointF(0, y + (lineHeight - line.height()) / 2));
                y += lineHeight;
            }
            layout->endLayout();
            g.layout = std::move(layout);
            g.textHeight = y;
        }
    }
    g.expanded = m_liveExpanded;
    int h = liveBubbleTop + liveStatusHeight;
    if (g.layout) {
        const int box = std::min(ceilInt(g.textHeight), m_liveExpanded ? liveBoxExpanded : liveBoxCollapsed);
        h += 6 + 18 + box;
    }
    g.height = h;
}

void ChatList::setLive(QList<LiveRowData> live, bool expanded)
{
    m_liveExpanded = expanded;
    // Geometry follows slots: a row keeps its shaped text until its text changes.
    std::vector<LiveGeo> geo(size_t(live.size()));
    std::vector<bool> changed(size_t(live.size()), true);
    bool moved = live.size() != m_live.size();
    for (int i = 0; i < live.size(); ++i) {
        const LiveRowData &now = live.at(i);
        for (int j = 0; j < m_live.size(); ++j) {
            const LiveRowData &before = m_live.at(j);
            if (before.slotId != now.slotId)
                continue;
            geo[size_t(i)] = m_liveGeo[size_t(j)];
            changed[size_t(i)] = before.name != now.name || before.role != now.role
                || before.agentType != now.agentType || before.activity.json() != now.activity.json();
            moved = moved || j != i;
            break;
        }
    }
    std::vector<int> heights;
    for (const LiveGeo &g : m_liveGeo)
        heights.push_back(g.height);
    m_live = std::move(live);
    m_liveGeo = std::move(geo);
    for (int i = 0; i < m_live.size(); ++i) {
        layoutLive(i);
        moved = moved || size_t(i) >= heights.size() || m_liveGeo[size_t(i)].height != heights[size_t(i)];
    }
    if (m_live.isEmpty())
        m_dots.stop();
    if (moved) {
        updateRange();
        place();
        return;
    }
    // Rows in place and of the same height: only those whose data changed repaint.
    for (int i = 0; i < m_live.size(); ++i) {
        if (changed[size_t(i)])
            viewport()->update(liveRect(i));
    }
    updateDots();
}

void ChatList::tick()
{
    if (!m_dots.isActive())
        liveFrame(false);
}

void ChatList::liveFrame(bool dots)
{
    if (dots)
        ++m_dotFrames;
    const QRect view = viewport()->rect();
    for (int i = 0; i < m_live.size(); ++i) {
        if (!liveRect(i).intersects(view))
            continue;
        const LiveGeo &g = m_liveGeo[size_t(i)];
        // The time's text changed (and with it, without live text, the bubble's width): the
        // whole strip; else the dots alone.
        if (elapsedSince(m_live.at(i).activity) != g.elapsedShown)
            viewport()->update(liveStatusRect(i));
        else if (dots)
            viewport()->update(liveDotsRect(i));
    }
    updateDots();
}

void ChatList::updateDots()
{
    bool inView = false;
    if (isVisible()) {
        const QRect view = viewport()->rect();
        for (int i = 0; i < m_live.size() && !inView; ++i)
            inView = liveRect(i).intersects(view);
    }
    if (!inView) {
        m_dots.stop();
    } else if (!m_dots.isActive()) {
        m_dots.start();
    }
}

QRect ChatList::liveRect(int index) const
{
    if (index < 0 || index >= int(m_liveGeo.size()))
        return {};
    int y = liveTop() - verticalScrollBar()->value();
    for (int i = 0; i < index; ++i)
        y += m_liveGeo[size_t(i)].height;
    return QRect(0, y, viewport()->width(), m_liveGeo[size_t(index)].height);
}

QRect ChatList::liveStatusRect(int index) const
{
    const QRect rr = liveRect(index);
    if (rr.isEmpty())
        return {};
    return QRect(padSide + avatarColumn, rr.top() + liveBubbleTop, m_liveGeo[size_t(index)].width, liveStatusHeight);
}

QRect ChatList::liveDotsRect(int index) const
{
    const QRect strip = liveStatusRect(index);
    if (strip.isEmpty())
        return {};
    // The dots with a pixel of their antialiased edge on every side.
    return QRect(strip.left() + 12 + m_liveGeo[size_t(index)].labelWidth + 8, strip.top() + 8 + 6, dotsWidth, 8);
}

QRect ChatList::liveToggleRect(int index) const
{
    if (index < 0 || index >= m_live.size() || !m_liveGeo[size_t(index)].layout)
        return {};
    const QRect rr = liveRect(index);
    const int right = padSide + avatarColumn + m_liveGeo[size_t(index)].width - 12;
    const int top = rr.top() + 12 + 24 + 8 + 20 + 6;
    return QRect(right - 90, top - 2, 90, 20);
}
