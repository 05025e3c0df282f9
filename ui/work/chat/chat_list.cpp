#include "ui/work/chat/chat_list.h"

#include "ui/kit/rich_md.h"
#include "ui/work/chat/chat_list_metrics.h"

#include <QScrollBar>

// The list itself: following the stream's updates, where rows are, and placing the view.

using namespace ChatListMetrics;

ChatList::ChatList(LinkHost *links, QWidget *parent)
    : QAbstractScrollArea(parent), m_links(links), m_dragScroll([this](int dy) {
          // The view scrolls (laying out and joining rows as it goes) and the selection follows.
          verticalScrollBar()->setValue(verticalScrollBar()->value() + dy);
          setFocusPoint(m_dragPos);
      })
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setMouseTracking(true);
    // Focusable from the keyboard too: arrows and pages scroll, the menu key opens the row's menu.
    setFocusPolicy(Qt::StrongFocus);
    verticalScrollBar()->setSingleStep(40);
    m_dots.setInterval(dotsFrameMs);
    connect(&m_dots, &QTimer::timeout, this, [this] { liveFrame(true); });
    m_ahead.setSingleShot(true);
    m_ahead.setInterval(0);
    connect(&m_ahead, &QTimer::timeout, this, [this] { layOutAhead(); });
}

ChatList::~ChatList() = default;

void ChatList::rowsChanged(const ChatStream::Update &update)
{
    if (!m_stream || update.kind == ChatStream::Update::Kind::None)
        return;
    const qsizetype n = qsizetype(m_stream->rows().size());
    if (update.kind == ChatStream::Update::Kind::Head) {
        headRowsAdded(update.headRows);
        return;
    }
    if (update.kind == ChatStream::Update::Kind::Rebuilt) {
        // Keep the reader on the row they were reading when it is still there.
        QString anchorKey;
        int offset = 0;
        if (!m_pinned && !m_geo.empty()) {
            const int value = verticalScrollBar()->value();
            qsizetype anchor = rowAtY(value);
            offset = value - rowTop(anchor);
            anchorKey = m_lastKeys.value(anchor);
        }
        // A long history replaced by a short one leaves its room behind: give it back.
        if (m_geo.capacity() > 2 * size_t(n) + 1024) {
            std::vector<Geo>().swap(m_geo);
            std::vector<int>().swap(m_tops);
        }
        m_geo.assign(size_t(n), Geo{});
        m_held.clear();
        for (qsizetype i = 0; i < n; ++i)
            m_geo[size_t(i)].height = estimate(i);
        recomputeTops(0);
        if (m_lastKeys.capacity() > 2 * n + 1024)
            m_lastKeys = QStringList();
        else
            m_lastKeys.clear();
        m_lastKeys.reserve(n);
        for (const ChatRow &r : m_stream->rows())
            m_lastKeys.append(r.kind == ChatRow::Kind::Day ? QString() : r.key);
        remapSelection(0);
        if (!anchorKey.isEmpty()) {
            const qsizetype at = m_lastKeys.indexOf(anchorKey);
            updateRange();
            if (at >= 0)
                setValueQuietly(rowTop(at) + offset);
        }
    } else {
        const qsizetype from = std::min(update.firstRow, qsizetype(m_geo.size()));
        m_geo.resize(size_t(from));
        m_geo.resize(size_t(n));
        m_lastKeys.resize(from);
        for (qsizetype i = from; i < n; ++i) {
            m_geo[size_t(i)].height = estimate(i);
            const ChatRow &r = m_stream->rows()[size_t(i)];
            m_lastKeys.append(r.kind == ChatRow::Kind::Day ? QString() : r.key);
        }
        remapSelection(from);
        recomputeTops(from);
    }
    place();
}

void ChatList::restyle()
{
    m_pixmaps.clear();
    for (Geo &g : m_geo)
        g.exact = false;
    for (LiveGeo &g : m_liveGeo)
        g.height = 0;
    for (int i = 0; i < m_live.size(); ++i)
        layoutLive(i);
    place();
}

bool ChatList::atBottom() const
{
    const QScrollBar *bar = verticalScrollBar();
    return bar->maximum() - bar->value() < nearEnd;
}

void ChatList::toBottom()
{
    m_pinned = true;
    // Already at the end with nothing new laid out: nothing to paint.
    place(Repaint::IfMoved);
    checkBottom();
}

void ChatList::expand(const QString &key)
{
    // Each "Show more" lays out one more part of the text.
    m_expanded.insert(key, m_expanded.value(key, 0) + 1);
    for (size_t i = 0; i < m_geo.size(); ++i) {
        if (m_lastKeys.value(qsizetype(i)) == key)
            m_geo[i].exact = false;
    }
    place();
}

void ChatList::toggleSystem(const QString &key)
{
    if (!m_expandedSystem.remove(key))
        m_expandedSystem.insert(key);
    place();
}

void ChatList::checkBottom()
{
    const bool near = atBottom();
    if (near && !m_wasNearBottom)
        Q_EMIT reachedBottom();
    m_wasNearBottom = near;
}

QRect ChatList::rowRect(qsizetype row) const
{
    if (row < 0 || row >= qsizetype(m_geo.size()))
        return {};
    const int y = rowTop(row) - verticalScrollBar()->value();
    return QRect(0, y, viewport()->width(), m_geo[size_t(row)].height);
}

QRect ChatList::bodyRect(qsizetype row) const
{
    const Geo &g = m_geo[size_t(row)];
    const ChatRow &r = m_stream->rows()[size_t(row)];
    const QRect rr = rowRect(row);
    const int top = rr.top() + (r.continuation ? 2 : 12) + g.headerHeight;
    return QRect(padSide + avatarColumn + 12, top + 8, g.bubbleWidth - 24, g.bodyHeight);
}

QRect ChatList::showMoreRect(qsizetype row) const
{
    if (!hasMore(row))
        return {};
    const QRect body = bodyRect(row);
    return QRect(body.left(), body.bottom() - 26, 120, 26);
}

bool ChatList::isCollapsed(qsizetype row) const
{
    if (row < 0 || row >= qsizetype(m_geo.size()))
        return false;
    const Geo &g = m_geo[size_t(row)];
    return g.exact && g.collapsed && !m_expanded.contains(m_lastKeys.value(row));
}

bool ChatList::hasMore(qsizetype row) const
{
    if (row < 0 || row >= qsizetype(m_geo.size()))
        return false;
    const Geo &g = m_geo[size_t(row)];
    return isCollapsed(row) || (g.exact && g.cut && g.parts == m_expanded.value(m_lastKeys.value(row), 0));
}

int ChatList::bodyLength(qsizetype row) const
{
    if (row < 0 || row >= qsizetype(m_geo.size()) || !m_geo[size_t(row)].body)
        return 0;
    return m_geo[size_t(row)].body->length();
}

QString ChatList::bodyShown(qsizetype row) const
{
    if (row < 0 || row >= qsizetype(m_geo.size()) || !m_geo[size_t(row)].body)
        return {};
    return m_geo[size_t(row)].body->textBetween(0, bodyLength(row));
}

bool ChatList::isLaidOut(qsizetype row) const
{
    return row >= 0 && row < qsizetype(m_geo.size()) && m_geo[size_t(row)].exact;
}

std::pair<qsizetype, qsizetype> ChatList::visibleRows() const
{
    if (m_geo.empty())
        return {0, -1};
    const int value = verticalScrollBar()->value();
    const int bottom = value + viewport()->height();
    const qsizetype first = rowAtY(value);
    // rowAtY answers the last row for any point below it: with live rows filling the view,
    // that row is above it, and no row is in view.
    if (rowTop(first) + m_geo[size_t(first)].height <= value || rowTop(first) >= bottom)
        return {first + 1, first};
    qsizetype last = first;
    while (last + 1 < qsizetype(m_geo.size()) && rowTop(last + 1) < bottom)
        ++last;
    return {first, last};
}

void ChatList::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    place();
}

void ChatList::scrollContentsBy(int, int)
{
    // A value set while placing keeps the rows where they were on screen; what placed them
    // repaints what changed.
    if (!m_placing) {
        // The person scrolled: follow the end again only when they went back to it.
        const int value = verticalScrollBar()->value();
        if (value != m_lastValue)
            m_direction = value > m_lastValue ? 1 : -1;
        m_pinned = value >= verticalScrollBar()->maximum();
        // Rows not made yet come before the reader reaches the top of those there are.
        if (m_moreHead && m_stream && !m_stream->complete() && value < viewport()->height()) {
            m_toTop = value == 0;
            m_moreHead();
            m_toTop = false;
        }
        place();
    }
    updateDots();
    checkBottom();
}

void ChatList::showEvent(QShowEvent *e)
{
    QAbstractScrollArea::showEvent(e);
    place();
}

void ChatList::hideEvent(QHideEvent *e)
{
    m_dots.stop();
    QAbstractScrollArea::hideEvent(e);
}
