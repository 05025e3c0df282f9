#include "ui/work/chat/chat_list.h"

#include "core/model/json_coerce.h"
#include "core/text/format.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/rich_md.h"
#include "ui/kit/style.h"
#include "ui/kit/text_bounds.h"
#include "ui/work/chat/chat_items.h"
#include "ui/work/chat/chat_list_metrics.h"

#include <QFontMetricsF>
#include <QScrollBar>

#include <algorithm>

// The row layout cache: estimates, laying out a row once per width and look, where rows stand, and placing the view over them.

using namespace ChatListMetrics;

int ChatList::contentWidth() const
{
    return std::max(120, viewport()->width() - 2 * padSide);
}

int ChatList::rowTop(qsizetype row) const
{
    return padTop + m_tops[size_t(row)];
}

int ChatList::liveTop() const
{
    return padTop + (m_tops.empty() ? 0 : m_tops.back());
}

int ChatList::contentHeight() const
{
    int h = liveTop();
    for (const LiveGeo &g : m_liveGeo)
        h += g.height;
    return h + padBottom;
}

qsizetype ChatList::rowAtY(int contentY) const
{
    if (m_geo.empty())
        return -1;
    const int y = contentY - padTop;
    auto it = std::upper_bound(m_tops.begin(), m_tops.end() - 1, y);
    const qsizetype row = qsizetype(it - m_tops.begin()) - 1;
    return std::clamp<qsizetype>(row, 0, qsizetype(m_geo.size()) - 1);
}

void ChatList::recomputeTops(qsizetype from)
{
    m_tops.resize(m_geo.size() + 1);
    m_tops[0] = 0;
    for (size_t i = size_t(std::max<qsizetype>(0, from)); i < m_geo.size(); ++i)
        m_tops[i + 1] = m_tops[i] + m_geo[i].height;
}

QString ChatList::messageText(qsizetype row) const
{
    const ChatRow &r = m_stream->rows()[size_t(row)];
    return textOr(m_stream->items().at(r.item).message.json(), QLatin1String("text"));
}

int ChatList::estimate(qsizetype row) const
{
    // Rows out of sight are never read: opening a long history costs what is shown, and each
    // row gets its real height when it first comes into view.
    const ChatRow &r = m_stream->rows()[size_t(row)];
    switch (r.kind) {
    case ChatRow::Kind::Day:
        return 36;
    case ChatRow::Kind::System:
        return 24;
    case ChatRow::Kind::Message:
        break;
    }
    return (r.continuation ? 2 : 36) + estimatedBody + 16;
}

bool ChatList::needsLayout(qsizetype row) const
{
    const Geo &g = m_geo[size_t(row)];
    return !g.exact || g.width != contentWidth() || g.generation != themeGeneration()
        || (!g.body && m_stream->rows()[size_t(row)].kind == ChatRow::Kind::Message);
}

bool ChatList::measured(qsizetype row) const
{
    const Geo &g = m_geo[size_t(row)];
    return g.width == contentWidth() && g.generation == themeGeneration();
}

QList<ChatList::HeaderPiece> ChatList::header(const ChatRow &row, int width, int *height) const
{
    QList<HeaderPiece> pieces;
    const Theme &t = theme();
    auto text = [&](const QString &s, const QFont &f, const QColor &c) {
        HeaderPiece piece;
        piece.text = s;
        piece.font = f;
        piece.color = c;
        piece.width = ceilInt(QFontMetricsF(f).horizontalAdvance(s));
        pieces.append(piece);
    };
    text(row.sender.name, uiFont(13.5, 600), t.text);
    if (row.sender.role && !row.sender.role->isEmpty())
        text(*row.sender.role, uiFont(12), t.hint);
    text(QStringLiteral("→ ") + row.to, uiFont(12), t.hint);
    const QString type = m_stream->items().at(row.item).message.type();
    if (type != QLatin1String("chat")) {
        HeaderPiece badge;
        badge.kind = HeaderPiece::Kind::Badge;
        badge.badge = badgePixmap(type);
        badge.width = ceilInt(badge.badge.width() / badge.badge.devicePixelRatio());
        pieces.append(badge);
    }
    text(fmtTime(row.time), uiFont(11.5), t.hint);
    // Wrapped with 8 px spacing; a piece wider than the line is elided to it.
    constexpr int lineHeight = 20;
    int x = 0, y = 0;
    for (HeaderPiece &p : pieces) {
        if (x > 0 && x + p.width > width) {
            x = 0;
            y += lineHeight;
        }
        if (p.width > width && p.kind == HeaderPiece::Kind::Text) {
            p.text = elidedLine(p.text, QFontMetricsF(p.font), width);
            p.width = width;
        }
        p.at = QPoint(x, y);
        x += p.width + 8;
    }
    *height = y + lineHeight;
    return pieces;
}

bool ChatList::ensureLaidOut(qsizetype row)
{
    Geo &g = m_geo[size_t(row)];
    const ChatRow &r = m_stream->rows()[size_t(row)];
    const int width = contentWidth();
    const bool systemOpen = m_expandedSystem.contains(r.key);
    const qsizetype parts = r.kind == ChatRow::Kind::Message ? m_expanded.value(r.key, 0) : 0;
    const bool bodyMissing = r.kind == ChatRow::Kind::Message && !g.body;
    if (g.exact && g.width == width && g.generation == themeGeneration() && g.systemOpen == systemOpen
        && (g.parts == parts || !g.longText) && !bodyMissing)
        return false;
    const int before = g.height;
    ++m_layoutsMade;
    g.exact = true;
    g.width = width;
    g.generation = themeGeneration();
    g.systemOpen = systemOpen;
    switch (r.kind) {
    case ChatRow::Kind::Day:
        g.height = 36;
        break;
    case ChatRow::Kind::System: {
        const QFontMetrics fm(uiFont(12));
        const int lineWidth = std::max(20, width - 48);
        const int textHeight = systemOpen
            ? fm.boundingRect(QRect(0, 0, lineWidth, 100000), Qt::TextWordWrap | Qt::AlignHCenter, r.to).height()
            : fm.height();
        g.height = textHeight + 8;
        break;
    }
    case ChatRow::Kind::Message: {
        const int cw = width - avatarColumn;
        const int bodyWidth = std::max(40, cw - 24);
        g.parts = parts;
        const TextExcerpt shown = shownBody(row, &g.collapsed);
        g.longText = g.collapsed || parts > 0 ? isLongText(messageText(row)) : false;
        g.cut = !g.collapsed && shown.cut;
        g.body = MdCache::instance().get(shown.text, bodyWidth, bodySize);
        if (std::find(m_held.begin(), m_held.end(), row) == m_held.end())
            m_held.push_back(row);
        const int full = ceilInt(g.body->height());
        g.bodyHeight = g.collapsed ? collapsedBody : full + (g.cut ? showMoreHeight : 0);
        g.bubbleWidth = g.collapsed ? cw : std::clamp(ceilInt(g.body->idealWidth()) + 24, 48, cw);
        g.headerHeight = 0;
        if (!r.continuation) {
            int h = 0;
            header(r, cw, &h);
            g.headerHeight = h + 4;
        }
        g.height = (r.continuation ? 2 : 12) + g.headerHeight + g.bodyHeight + 16;
        break;
    }
    }
    return g.height != before;
}

void ChatList::releaseFarLayouts(qsizetype first, qsizetype last)
{
    // Rows far from the view give back their documents (the cache may keep them); their
    // heights stay, so nothing moves when they come back.
    auto far = [&](qsizetype row) { return row < first - keepAround || row > last + keepAround; };
    auto it = std::remove_if(m_held.begin(), m_held.end(), [&](qsizetype row) {
        if (row >= qsizetype(m_geo.size()))
            return true;
        if (!far(row))
            return false;
        m_geo[size_t(row)].body.reset();
        return true;
    });
    m_held.erase(it, m_held.end());
}

void ChatList::updateRange()
{
    QScrollBar *bar = verticalScrollBar();
    const int vh = viewport()->height();
    bar->setPageStep(vh);
    bar->setRange(0, std::max(0, contentHeight() - vh));
}

void ChatList::setValueQuietly(int value)
{
    m_placing = true;
    verticalScrollBar()->setValue(value);
    m_placing = false;
}

// Lays out the rows in view and places the scroll bar: at the end while pinned, else so that
// the first visible row stays where the reader saw it.
bool ChatList::place(Repaint repaint)
{
    // A hidden list catches up when it is shown.
    if (!m_stream || !isVisible())
        return false;
    const int valueBefore = verticalScrollBar()->value();
    bool relaid = false;
    if (m_width != contentWidth() || m_generation != themeGeneration()) {
        m_width = contentWidth();
        m_generation = themeGeneration();
        for (int i = 0; i < m_live.size(); ++i)
            layoutLive(i);
        relaid = true;
    }
    const int vh = std::max(1, viewport()->height());
    const qsizetype n = qsizetype(m_geo.size());
    qsizetype first = 0, last = -1;
    if (m_pinned || n == 0) {
        qsizetype changedFrom = n;
        int covered = contentHeight() - liveTop();
        qsizetype i = n - 1;
        for (; i >= 0 && covered < vh + 100; --i) {
            if (ensureLaidOut(i))
                changedFrom = i;
            covered += m_geo[size_t(i)].height;
        }
        if (changedFrom < n) {
            recomputeTops(changedFrom);
            relaid = true;
        }
        updateRange();
        setValueQuietly(verticalScrollBar()->maximum());
        first = std::max<qsizetype>(0, i);
        last = n - 1;
    } else {
        // The anchor is the first row in view that already has its real height at this width
        // (else the first row in view): it stays where the reader sees it while rows coming
        // into view above it trade their estimates for real heights.
        const int value = verticalScrollBar()->value();
        const int bottom = value + vh;
        qsizetype anchor = rowAtY(value);
        for (qsizetype i = anchor; i < n && rowTop(i) < bottom; ++i) {
            if (measured(i)) {
                anchor = i;
                break;
            }
        }
        const int offset = value - rowTop(anchor);
        // Rows above the anchor that came out smaller than estimated bring more rows into view:
        // lay those out too, a few rounds at most.
        for (int round = 0; round < 8; ++round) {
            const int view = std::max(0, rowTop(anchor) + offset);
            qsizetype changedFrom = n;
            qsizetype i = rowAtY(view);
            first = i;
            int y = rowTop(i);
            for (; i < n && y < view + vh + 100; ++i) {
                if (ensureLaidOut(i))
                    changedFrom = std::min(changedFrom, i);
                y += m_geo[size_t(i)].height;
            }
            last = i;
            if (changedFrom >= n)
                break;
            recomputeTops(changedFrom);
            relaid = true;
        }
        updateRange();
        setValueQuietly(rowTop(anchor) + offset);
    }
    // Rows of the page ahead (either way) keep theirs too: idle time laid them out for a reason.
    const int value = verticalScrollBar()->value();
    releaseFarLayouts(std::min(first, rowAtY(value - vh - 100)), std::max(last, rowAtY(value + 2 * vh + 100)));
    const bool moved = relaid || value != valueBefore;
    m_lastValue = value;
    if (repaint == Repaint::All || (repaint == Repaint::IfMoved && moved))
        viewport()->update();
    updateDots();
    // Idle time lays out ahead once what is in view has been painted.
    m_aheadWanted = true;
    return moved;
}
