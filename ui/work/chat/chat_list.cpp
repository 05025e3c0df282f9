#include "ui/work/chat/chat_list.h"

#include "core/model/json_coerce.h"
#include "core/text/clock.h"
#include "core/text/format.h"
#include "core/text/i18n.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/rich_md.h"
#include "ui/kit/style.h"
#include "ui/kit/widgets.h"
#include "ui/work/chat/style_chat.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int padSide = 16, padTop = 8, padBottom = 16;
constexpr int avatarColumn = 46;       // 36 px column and the 10 px gap
constexpr int collapsedBody = 280;
constexpr int bandHeight = 58;         // 30 px of fade above the 28 px "Show more" strip
constexpr int nearEnd = 80;
constexpr double bodySize = 13.5;
constexpr int liveBoxExpanded = 260, liveBoxCollapsed = 60;
constexpr int keepAround = 30;         // rows either side of the view that keep their layout
constexpr int aheadBudgetMs = 4;       // idle layout works in slices this long, then yields
constexpr int estimatedBody = 60;      // a body not laid out yet: three lines
constexpr int dotsCycleMs = 1200;      // the lit dot walks across the three once per cycle
constexpr int dotsFrameMs = dotsCycleMs / 3;
constexpr int dotsWidth = 3 * 8;
// A live row's parts, from its top: the 12 px gap, the name line, 4 px, then the bubble, whose
// status strip (8 px, the 20 px label line, 8 px) comes first.
constexpr int liveBubbleTop = 12 + 20 + 4;
constexpr int liveStatusHeight = 8 + 20 + 8;

int ceilInt(double v)
{
    return int(std::ceil(v));
}

QString elapsedSince(const LiveActivity &a)
{
    const auto since = a.since();
    if (!since)
        return QString();
    return fmtDuration(std::max<qint64>(0, currentMsSinceEpoch() - *since));
}

bool showsLiveText(const LiveActivity &a)
{
    const QString phase = a.phase();
    return !a.text().isEmpty() && (phase == QLatin1String("thinking") || phase == QLatin1String("writing"));
}

QColor linkInk()
{
    return AppButtons::themeText().color;
}

} // namespace

struct ChatList::HeaderPiece {
    enum class Kind { Text, Badge } kind = Kind::Text;
    QPoint at;        // relative to the header's top left
    QString text;
    QFont font;
    QColor color;
    QPixmap badge;
    int width = 0;
};

ChatList::ChatList(LinkHost *links, QWidget *parent) : QAbstractScrollArea(parent), m_links(links)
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

// ---------------------------------------------------------------- geometry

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
            p.text = QFontMetricsF(p.font).elidedText(p.text, Qt::ElideRight, width);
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
    const bool collapsed = r.kind == ChatRow::Kind::Message && !m_expanded.contains(r.key);
    const bool bodyMissing = r.kind == ChatRow::Kind::Message && !g.body;
    if (g.exact && g.width == width && g.generation == themeGeneration() && g.systemOpen == systemOpen
        && g.collapsed == (g.longText && collapsed) && !bodyMissing)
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
        const QString text = messageText(row);
        const int cw = width - avatarColumn;
        const int bodyWidth = std::max(40, cw - 24);
        g.body = MdCache::instance().get(text, bodyWidth, bodySize);
        if (std::find(m_held.begin(), m_held.end(), row) == m_held.end())
            m_held.push_back(row);
        g.longText = isLongText(text);
        g.collapsed = collapsed && g.longText;
        const int full = ceilInt(g.body->height());
        g.bodyHeight = g.collapsed ? collapsedBody : full;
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

void ChatList::layoutLive(int index)
{
    LiveGeo &g = m_liveGeo[size_t(index)];
    const LiveRowData &d = m_live.at(index);
    const LiveActivity &a = d.activity;
    // The status line's texts are measured here, once per change of the row, not at each frame.
    g.label = livePhaseLabel(a.phase(), a.tool());
    g.labelWidth = ceilInt(QFontMetricsF(uiFont(12.5)).horizontalAdvance(g.label));
    g.nameWidth = ceilInt(QFontMetricsF(uiFont(13.5, 600)).horizontalAdvance(d.name));
    const int cw = contentWidth() - avatarColumn;
    const QString text = showsLiveText(a) ? a.text() : QString();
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
            auto layout = std::make_shared<QTextLayout>(text, uiFont(12.5));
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

// ---------------------------------------------------------------- updates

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
        m_selRow = -1;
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
        if (m_selRow >= from)
            m_selRow = -1;
        recomputeTops(from);
    }
    place();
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
    if (m_selRow >= 0)
        m_selRow += count;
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
    m_expanded.insert(key);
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

// ---------------------------------------------------------------- queries

QRect ChatList::rowRect(qsizetype row) const
{
    if (row < 0 || row >= qsizetype(m_geo.size()))
        return {};
    const int y = rowTop(row) - verticalScrollBar()->value();
    return QRect(0, y, viewport()->width(), m_geo[size_t(row)].height);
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
    if (!isCollapsed(row))
        return {};
    const QRect body = bodyRect(row);
    return QRect(body.left(), body.bottom() - 26, 120, 26);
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

bool ChatList::isCollapsed(qsizetype row) const
{
    if (row < 0 || row >= qsizetype(m_geo.size()))
        return false;
    const Geo &g = m_geo[size_t(row)];
    return g.exact && g.collapsed && !m_expanded.contains(m_lastKeys.value(row));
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

QString ChatList::rowText(qsizetype row) const
{
    if (!m_stream || row < 0 || row >= qsizetype(m_stream->rows().size()))
        return {};
    const ChatRow &r = m_stream->rows()[size_t(row)];
    switch (r.kind) {
    case ChatRow::Kind::Day:
        return fmtDay(r.time);
    case ChatRow::Kind::System:
        return r.to;
    case ChatRow::Kind::Message:
        return messageText(row);
    }
    return {};
}

QString ChatList::selectedText() const
{
    if (m_selRow < 0 || m_selRow >= qsizetype(m_geo.size()) || m_selAnchor == m_selPos)
        return {};
    const Geo &g = m_geo[size_t(m_selRow)];
    if (!g.body)
        return {};
    QTextCursor c(g.body->document());
    c.setPosition(std::min(m_selAnchor, m_selPos));
    c.setPosition(std::max(m_selAnchor, m_selPos), QTextCursor::KeepAnchor);
    return c.selectedText()
        .replace(QChar::ParagraphSeparator, QLatin1Char('\n'))
        .replace(QChar::LineSeparator, QLatin1Char('\n'));
}

void ChatList::copyRowText(qsizetype row) const
{
    QApplication::clipboard()->setText(rowText(row));
}

// ---------------------------------------------------------------- painting

QPixmap ChatList::slotAvatarPixmap(qint64 slotId, const QString &name, const std::optional<QString> &agentType) const
{
    const QString key = QStringLiteral("slot|") + QString::number(slotId) + u'|' + name + u'|'
        + agentType.value_or(QString());
    if (m_pixmapGeneration != themeGeneration()) {
        m_pixmaps.clear();
        m_pixmapGeneration = themeGeneration();
    }
    auto it = m_pixmaps.constFind(key);
    if (it != m_pixmaps.cend())
        return *it;
    std::unique_ptr<Avatar> avatar(Avatar::slot(name, slotId, agentType, 32));
    const qreal dpr = devicePixelRatioF();
    QPixmap pm(avatar->size() * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    avatar->render(&pm, QPoint(), QRegion(), QWidget::DrawChildren);
    m_pixmaps.insert(key, pm);
    return pm;
}

QPixmap ChatList::avatarPixmap(const ChatRow &row) const
{
    const ChatSender &s = row.sender;
    if (s.slot)
        return slotAvatarPixmap(s.slot->id(), s.name, optText(s.slot->json(), QLatin1String("agent_type")));
    const QString key = (s.isHuman ? QStringLiteral("human") : QStringLiteral("name|") + s.name + u'|' + s.color.name());
    if (m_pixmapGeneration != themeGeneration()) {
        m_pixmaps.clear();
        m_pixmapGeneration = themeGeneration();
    }
    auto it = m_pixmaps.constFind(key);
    if (it != m_pixmaps.cend())
        return *it;
    std::unique_ptr<QWidget> w;
    if (s.isHuman)
        w = std::make_unique<HumanAvatar>();
    else
        w = std::make_unique<Avatar>(s.name, s.color, 32);
    w->resize(w->sizeHint());
    const qreal dpr = devicePixelRatioF();
    QPixmap pm(w->size() * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    w->render(&pm, QPoint(), QRegion(), QWidget::DrawChildren);
    m_pixmaps.insert(key, pm);
    return pm;
}

QPixmap ChatList::badgePixmap(const QString &type) const
{
    const QString key = QStringLiteral("badge|") + type + u'|' + appLang();
    if (m_pixmapGeneration != themeGeneration()) {
        m_pixmaps.clear();
        m_pixmapGeneration = themeGeneration();
    }
    auto it = m_pixmaps.constFind(key);
    if (it != m_pixmaps.cend())
        return *it;
    QString label = type;
    label.replace(u'_', u' ');
    PillBadge badge(::tr(label), ChatColors::kindBadge(type));
    badge.resize(badge.sizeHint());
    const qreal dpr = devicePixelRatioF();
    QPixmap pm(badge.size() * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    badge.render(&pm, QPoint(), QRegion(), QWidget::DrawChildren);
    m_pixmaps.insert(key, pm);
    return pm;
}

void ChatList::paintEvent(QPaintEvent *e)
{
    QPainter p(viewport());
    const Theme &t = theme();
    p.fillRect(e->rect(), t.surface);
    if (!m_stream)
        return;
    // A row that came into view without being laid out (a list shown or resized since) is laid
    // out before anything is painted. That paints what it laid out and asks for no further
    // paint, unless rows moved outside the part being painted.
    const auto [first, last] = visibleRows();
    for (qsizetype i = first; i <= last; ++i) {
        if (needsLayout(i)) {
            if (place(Repaint::Never) && e->rect() != viewport()->rect())
                viewport()->update();
            break;
        }
    }
    p.setRenderHint(QPainter::Antialiasing);
    const int value = verticalScrollBar()->value();
    const int bottom = value + viewport()->height();
    if (!m_geo.empty()) {
        for (qsizetype i = rowAtY(value + e->rect().top()); i < qsizetype(m_geo.size()) && rowTop(i) < bottom; ++i) {
            const int y = rowTop(i) - value;
            if (y + m_geo[size_t(i)].height < e->rect().top())
                continue;
            if (y > e->rect().bottom())
                break;
            switch (m_stream->rows()[size_t(i)].kind) {
            case ChatRow::Kind::Day:
                paintDay(p, i, y);
                break;
            case ChatRow::Kind::System:
                paintSystem(p, i, y);
                break;
            case ChatRow::Kind::Message:
                paintMessage(p, i, y);
                break;
            }
        }
    }
    int y = liveTop() - value;
    for (int i = 0; i < m_live.size(); ++i) {
        const int h = m_liveGeo[size_t(i)].height;
        if (y <= e->rect().bottom() && y + h > e->rect().top())
            paintLive(p, i, y, e->rect());
        y += h;
    }
    // Work left for idle time comes after this frame, not before it.
    if (std::exchange(m_aheadWanted, false))
        m_ahead.start();
    Q_EMIT painted();
}

void ChatList::paintDay(QPainter &p, qsizetype row, int y)
{
    const Theme &t = theme();
    const ChatRow &r = m_stream->rows()[size_t(row)];
    const QString label = fmtDay(r.time);
    const QFont f = uiFont(11.5);
    const int w = ceilInt(QFontMetricsF(f).horizontalAdvance(label));
    const int width = viewport()->width() - 2 * padSide;
    const int rule = std::max(0, (width - w - 20) / 2);
    const int mid = y + 18;
    p.setPen(QPen(t.border, 1));
    p.drawLine(QPointF(padSide, mid + 0.5), QPointF(padSide + rule, mid + 0.5));
    p.drawLine(QPointF(padSide + rule + w + 20, mid + 0.5), QPointF(padSide + width, mid + 0.5));
    p.setFont(f);
    p.setPen(t.hint);
    p.drawText(QRect(padSide + rule + 10, y + 10, w, 16), Qt::AlignCenter, label);
}

void ChatList::paintSystem(QPainter &p, qsizetype row, int y)
{
    const Theme &t = theme();
    const ChatRow &r = m_stream->rows()[size_t(row)];
    const Geo &g = m_geo[size_t(row)];
    const QRect box(padSide, y, viewport()->width() - 2 * padSide, g.height);
    if (row == m_hoverRow) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(t.accent, 0.10));
        p.drawRoundedRect(QRectF(box), 6, 6);
    }
    p.setFont(uiFont(12));
    p.setPen(t.hint);
    const QRect text = box.adjusted(24, 4, -24, -4);
    if (g.systemOpen)
        p.drawText(text, Qt::TextWordWrap | Qt::AlignHCenter | Qt::AlignTop, r.to);
    else
        p.drawText(text, Qt::AlignHCenter | Qt::AlignTop,
                   QFontMetrics(p.font()).elidedText(r.to, Qt::ElideRight, text.width()));
}

void ChatList::paintMessage(QPainter &p, qsizetype row, int y)
{
    const Theme &t = theme();
    const ChatRow &r = m_stream->rows()[size_t(row)];
    const Geo &g = m_geo[size_t(row)];
    const int top = y + (r.continuation ? 2 : 12);
    const int x = padSide + avatarColumn;
    if (!r.continuation) {
        p.drawPixmap(QPoint(padSide, top - 1), avatarPixmap(r));
        int h = 0;
        const QList<HeaderPiece> pieces = header(r, contentWidth() - avatarColumn, &h);
        for (const HeaderPiece &piece : pieces) {
            if (piece.kind == HeaderPiece::Kind::Badge) {
                const double bh = piece.badge.height() / piece.badge.devicePixelRatio();
                p.drawPixmap(QPointF(x + piece.at.x(), top + piece.at.y() + (20 - bh) / 2), piece.badge);
                continue;
            }
            p.setFont(piece.font);
            p.setPen(piece.color);
            p.drawText(QRect(x + piece.at.x(), top + piece.at.y(), piece.width + 2, 20),
                       Qt::AlignLeft | Qt::AlignVCenter, piece.text);
        }
    }
    const QRectF bubble(x, top + g.headerHeight, g.bubbleWidth, g.bodyHeight + 16);
    const QColor fill = r.sender.isHuman ? ChatColors::humanBubble() : ChatColors::otherBubble();
    QPainterPath shape;
    shape.addRoundedRect(bubble, 10, 10);
    p.setPen(Qt::NoPen);
    p.fillPath(shape, fill);
    const QString type = m_stream->items().at(r.item).message.type();
    if (const auto accent = ChatColors::kind(type)) {
        p.save();
        p.setClipPath(shape);
        p.fillRect(QRectF(bubble.left(), bubble.top(), 3, bubble.height()), *accent);
        p.restore();
    }
    if (!g.body)
        return;
    const QRect body = bodyRect(row);
    p.save();
    p.setClipRect(body.adjusted(-2, 0, 2, 0));
    const bool selected = row == m_selRow && m_selAnchor != m_selPos;
    g.body->paint(p, body.topLeft(), selected ? std::min(m_selAnchor, m_selPos) : -1,
                  selected ? std::max(m_selAnchor, m_selPos) : -1);
    p.restore();
    if (g.collapsed && !m_expanded.contains(r.key)) {
        p.save();
        p.setClipPath(shape);
        const QRectF band(bubble.left(), body.bottom() + 1 - bandHeight, bubble.width(),
                          bubble.bottom() - (body.bottom() + 1 - bandHeight));
        QLinearGradient fade(band.topLeft(), QPointF(band.left(), band.top() + 30));
        fade.setColorAt(0, withAlpha(fill, 0));
        fade.setColorAt(1, t.surface);
        p.fillRect(QRectF(band.left(), band.top(), band.width(), 30), fade);
        p.fillRect(QRectF(band.left(), band.top() + 30, band.width(), band.height() - 30), t.surface);
        p.restore();
        p.setFont(uiFont(13, 600));
        p.setPen(linkInk());
        p.drawText(showMoreRect(row), Qt::AlignLeft | Qt::AlignVCenter, ::tr(QStringLiteral("Show more")));
    }
}

void ChatList::paintLive(QPainter &p, int index, int y, const QRect &exposed)
{
    const Theme &t = theme();
    const LiveRowData &d = m_live.at(index);
    LiveGeo &g = m_liveGeo[size_t(index)];
    const int top = y + 12;
    const int x = padSide + avatarColumn;
    // A frame of the dots exposes only their strip: the rest of the row is left as it is.
    const QRect head(0, y, viewport()->width(), liveBubbleTop);
    if (exposed.intersects(head)) {
        p.drawPixmap(QPoint(padSide, top - 1), slotAvatarPixmap(d.slotId, d.name, d.agentType));
        p.setFont(uiFont(13.5, 600));
        p.setPen(t.text);
        p.drawText(QRect(x, top, g.nameWidth + 2, 20), Qt::AlignLeft | Qt::AlignVCenter, d.name);
        if (d.role && !d.role->isEmpty()) {
            p.setFont(uiFont(12));
            p.setPen(t.hint);
            p.drawText(QRect(x + g.nameWidth + 8, top, g.width - g.nameWidth - 8, 20), Qt::AlignLeft | Qt::AlignVCenter,
                       *d.role);
        }
    }
    const LiveActivity &a = d.activity;
    const QString elapsed = elapsedSince(a);
    const QFont timeFont = uiFont(11.5);
    const int timeWidth = elapsed.isEmpty() ? 0 : 8 + ceilInt(QFontMetricsF(timeFont).horizontalAdvance(elapsed));
    const int rowWidth = g.labelWidth + 8 + dotsWidth + timeWidth;
    const int bubbleWidth = g.layout ? g.width : std::min(g.width, rowWidth + 24);
    const QRectF bubble(x, y + liveBubbleTop, bubbleWidth, g.height - liveBubbleTop);
    p.setPen(Qt::NoPen);
    p.setBrush(ChatColors::otherBubble());
    p.drawRoundedRect(bubble, 10, 10);
    const int rowTopY = int(bubble.top()) + 8;
    if (exposed.intersects(QRect(x, rowTopY, g.width, 20))) {
        g.elapsedShown = elapsed;
        p.setFont(uiFont(12.5));
        p.setPen(t.hint);
        p.drawText(QRect(x + 12, rowTopY, g.labelWidth + 2, 20), Qt::AlignLeft | Qt::AlignVCenter, g.label);
        // The lit dot walks from left to right, one step per frame: a frame the timer brings a
        // little early still moves it on.
        const int lit = int(m_dotFrames % 3);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 3; ++i) {
            p.setBrush(withAlpha(t.hint, i == lit ? 1.0 : 0.3));
            p.drawEllipse(QRectF(x + 12 + g.labelWidth + 8 + i * 8 + 1.5, rowTopY + 7.5, 5, 5));
        }
        if (!elapsed.isEmpty()) {
            p.setFont(timeFont);
            p.setPen(t.hint);
            p.drawText(QRect(x + 12 + g.labelWidth + 8 + dotsWidth + 8, rowTopY, timeWidth, 20),
                       Qt::AlignLeft | Qt::AlignVCenter, elapsed);
        }
    }
    if (!g.layout)
        return;
    const int headTop = rowTopY + 20 + 6;
    const int box = std::min(ceilInt(g.textHeight), m_liveExpanded ? liveBoxExpanded : liveBoxCollapsed);
    const QRect boxRect(x + 12, headTop + 18, g.width - 24, box);
    if (!exposed.intersects(QRect(x, headTop, g.width, boxRect.bottom() - headTop + 1)))
        return;
    p.setPen(t.hint);
    p.setFont(uiFont(11, 600));
    p.drawText(QRect(x + 12, headTop, g.width - 120, 18), Qt::AlignLeft | Qt::AlignVCenter,
               a.phase() == QLatin1String("thinking") ? ::tr(QStringLiteral("Thinking"))
                                                      : ::tr(QStringLiteral("Reply so far")));
    p.setFont(uiFont(12));
    p.setPen(linkInk());
    p.drawText(liveToggleRect(index), Qt::AlignRight | Qt::AlignVCenter,
               m_liveExpanded ? ::tr(QStringLiteral("Collapse")) : ::tr(QStringLiteral("Expand")));
    // The box shows the end of the text; lines outside it are not drawn at all.
    p.save();
    p.setClipRect(boxRect);
    p.setPen(t.hint);
    g.layout->draw(&p, QPointF(boxRect.left(), boxRect.top() - (g.textHeight - box)), {}, QRectF(boxRect));
    p.restore();
}

// ---------------------------------------------------------------- events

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

bool ChatList::viewportEvent(QEvent *e)
{
    if (e->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(e);
        const qsizetype row = rowAtY(help->pos().y() + verticalScrollBar()->value());
        if (row >= 0 && rowRect(row).contains(help->pos())
            && m_stream->rows()[size_t(row)].kind == ChatRow::Kind::System) {
            const ChatRow &r = m_stream->rows()[size_t(row)];
            setToolTip(plainToolTip(fmtTime(r.time) + QStringLiteral(" · ") + m_stream->items().at(r.item).message.type()));
        } else {
            setToolTip(QString());
        }
    }
    return QAbstractScrollArea::viewportEvent(e);
}

void ChatList::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton || !m_stream)
        return QAbstractScrollArea::mousePressEvent(e);
    const QPoint pos = e->position().toPoint();
    const qsizetype row = rowAtY(pos.y() + verticalScrollBar()->value());
    m_pressAnchor.clear();
    if (m_selRow >= 0) {
        const qsizetype old = m_selRow;
        m_selRow = -1;
        viewport()->update(rowRect(old));
    }
    if (row < 0 || !rowRect(row).contains(pos) || m_stream->rows()[size_t(row)].kind != ChatRow::Kind::Message
        || !m_geo[size_t(row)].body)
        return;
    const QRect body = bodyRect(row);
    if (!body.contains(pos) || showMoreRect(row).contains(pos))
        return;
    const QPointF at = pos - body.topLeft();
    m_pressAnchor = m_geo[size_t(row)].body->anchorAt(at);
    m_selRow = row;
    m_selAnchor = m_selPos = m_geo[size_t(row)].body->hitTest(at);
    m_selecting = true;
}

void ChatList::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    if (m_selecting && m_selRow >= 0 && m_geo[size_t(m_selRow)].body) {
        m_selPos = m_geo[size_t(m_selRow)].body->hitTest(pos - bodyRect(m_selRow).topLeft());
        viewport()->update(rowRect(m_selRow));
        return;
    }
    const qsizetype row = rowAtY(pos.y() + verticalScrollBar()->value());
    qsizetype hover = -1;
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (row >= 0 && rowRect(row).contains(pos)) {
        const ChatRow &r = m_stream->rows()[size_t(row)];
        if (r.kind == ChatRow::Kind::System) {
            hover = row;
            shape = Qt::PointingHandCursor;
        } else if (r.kind == ChatRow::Kind::Message && m_geo[size_t(row)].body) {
            const QRect body = bodyRect(row);
            if (showMoreRect(row).contains(pos)
                || (body.contains(pos) && !m_geo[size_t(row)].body->anchorAt(pos - body.topLeft()).isEmpty()))
                shape = Qt::PointingHandCursor;
            else if (body.contains(pos))
                shape = Qt::IBeamCursor;
        }
    }
    for (int i = 0; i < m_live.size(); ++i) {
        if (liveToggleRect(i).contains(pos))
            shape = Qt::PointingHandCursor;
    }
    viewport()->setCursor(shape);
    if (hover != m_hoverRow) {
        const qsizetype old = m_hoverRow;
        m_hoverRow = hover;
        viewport()->update(rowRect(old));
        viewport()->update(rowRect(hover));
    }
}

void ChatList::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton || !m_stream)
        return QAbstractScrollArea::mouseReleaseEvent(e);
    const QPoint pos = e->position().toPoint();
    const bool selecting = m_selecting;
    m_selecting = false;
    for (int i = 0; i < m_live.size(); ++i) {
        if (liveToggleRect(i).contains(pos)) {
            Q_EMIT liveToggleRequested();
            return;
        }
    }
    const qsizetype row = rowAtY(pos.y() + verticalScrollBar()->value());
    if (row < 0 || !rowRect(row).contains(pos))
        return;
    const ChatRow &r = m_stream->rows()[size_t(row)];
    if (r.kind == ChatRow::Kind::System) {
        toggleSystem(r.key);
        return;
    }
    if (r.kind != ChatRow::Kind::Message)
        return;
    if (showMoreRect(row).contains(pos)) {
        expand(r.key);
        return;
    }
    if (selecting && row == m_selRow && m_selAnchor == m_selPos && !m_pressAnchor.isEmpty() && m_geo[size_t(row)].body
        && m_geo[size_t(row)].body->anchorAt(pos - bodyRect(row).topLeft()) == m_pressAnchor) {
        const QString target = m_pressAnchor;
        m_pressAnchor.clear();
        handleLink(m_links, target);
    }
}

void ChatList::leaveEvent(QEvent *e)
{
    if (m_hoverRow >= 0) {
        const qsizetype old = m_hoverRow;
        m_hoverRow = -1;
        viewport()->update(rowRect(old));
    }
    QAbstractScrollArea::leaveEvent(e);
}

void ChatList::keyPressEvent(QKeyEvent *e)
{
    if (e->matches(QKeySequence::Copy)) {
        const QString s = selectedText();
        if (!s.isEmpty())
            QApplication::clipboard()->setText(s);
        return;
    }
    QAbstractScrollArea::keyPressEvent(e);
}

void ChatList::contextMenuEvent(QContextMenuEvent *e)
{
    if (!m_stream)
        return;
    // Mouse events come through the viewport, in its coordinates.
    QPoint pos = e->pos();
    if (e->reason() == QContextMenuEvent::Keyboard)
        pos = QPoint(viewport()->width() / 2, viewport()->height() / 2);
    const qsizetype row = rowAtY(pos.y() + verticalScrollBar()->value());
    if (row < 0 || !rowRect(row).contains(pos) || m_stream->rows()[size_t(row)].kind == ChatRow::Kind::Day)
        return;
    // The row is captured now: the list may change while the menu is open.
    const QString text = rowText(row);
    const QString selection = row == m_selRow ? selectedText() : QString();
    QString link;
    if (m_stream->rows()[size_t(row)].kind == ChatRow::Kind::Message && m_geo[size_t(row)].body
        && bodyRect(row).contains(pos))
        link = m_geo[size_t(row)].body->anchorAt(pos - bodyRect(row).topLeft());
    QMenu menu(this);
    if (!selection.isEmpty())
        menu.addAction(::tr(QStringLiteral("Copy")), [selection] { QApplication::clipboard()->setText(selection); });
    menu.addAction(::tr(QStringLiteral("Copy text")), [text] { QApplication::clipboard()->setText(text); });
    const LinkTarget target = parseLinkTarget(link);
    if (target.kind == LinkTarget::Kind::Web)
        menu.addAction(::tr(QStringLiteral("Copy link")),
                       [url = target.url.toString()] { QApplication::clipboard()->setText(url); });
    else if (target.kind == LinkTarget::Kind::File)
        menu.addAction(::tr(QStringLiteral("Copy path")), [path = target.path] { QApplication::clipboard()->setText(path); });
    if (isCollapsed(row)) {
        const QString key = m_lastKeys.value(row);
        menu.addAction(::tr(QStringLiteral("Show more")), this, [this, key] { expand(key); });
    }
    QPointer<ChatList> self(this);
    menu.exec(e->globalPos());
    if (self)
        self->setFocus(Qt::PopupFocusReason);
}
