/*
 * Draws the chat list into its viewport: the stream's rows first, then the live rows stacked under
 * them, limited to the part being repainted. Heights and body layouts are read from m_geo and
 * m_liveGeo, so place() runs before drawing when a visible row still lacks its layout. Avatars and
 * badges are rendered from widgets into a keyed pixmap cache. The selection comes from m_sel and
 * is laid over the same geometry that hit testing uses, so a change of spacing has to be made in
 * both.
 */
#include "ui/work/chat/chat_list.h"

#include "core/model/json_coerce.h"
#include "core/text/format.h"
#include "core/text/i18n.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/rich_md.h"
#include "ui/kit/style.h"
#include "ui/kit/widgets.h"
#include "ui/work/chat/chat_list_metrics.h"
#include "ui/work/chat/style_chat.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextLayout>

// Painting: rows, live rows and the pixmaps of avatars and badges.

using namespace ChatListMetrics;

// On a miss, make() builds a widget that is rendered once and then thrown away; on a hit it is not
// called. The key therefore has to hold whatever changes the picture, apart from the theme, which
// is handled by emptying the cache.
QPixmap ChatList::cachedPixmap(const QString &key,
                               const std::function<std::unique_ptr<QWidget>()> &make) const
{
    // The theme's colours are baked into the pixmaps, so a new generation drops them before the
    // lookup.
    if (m_pixmapGeneration != themeGeneration()) {
        m_pixmaps.clear();
        m_pixmapGeneration = themeGeneration();
    }
    auto it = m_pixmaps.constFind(key);
    if (it != m_pixmaps.cend())
        return *it;
    const std::unique_ptr<QWidget> w = make();
    const qreal dpr = devicePixelRatioF();
    // Sized in device pixels: a 32 px widget at a ratio of 2 gets 64 px, and the ratio set next
    // makes it draw as 32 again.
    QPixmap pm(w->size() * dpr);
    pm.setDevicePixelRatio(dpr);
    // A new pixmap's content is undefined, and DrawChildren alone leaves out the widget's
    // background, so the clear corners depend on this fill.
    pm.fill(Qt::transparent);
    w->render(&pm, QPoint(), QRegion(), QWidget::DrawChildren);
    m_pixmaps.insert(key, pm);
    return pm;
}

QPixmap ChatList::slotAvatarPixmap(qint64 slotId, const QString &name, const std::optional<QString> &agentType) const
{
    const QString key = QStringLiteral("slot|") + QString::number(slotId) + u'|' + name + u'|'
        + agentType.value_or(QString());
    return cachedPixmap(key,
                        [&] { return std::unique_ptr<QWidget>(Avatar::slot(name, slotId, agentType, 32)); });
}

QPixmap ChatList::avatarPixmap(const ChatRow &row) const
{
    const ChatSender &s = row.sender;
    if (s.slot)
        return slotAvatarPixmap(s.slot->id(), s.written, optText(s.slot->json(), QLatin1String("agent_type")));
    const QString key = (s.isHuman ? QStringLiteral("human") : QStringLiteral("name|") + s.written + u'|' + s.color.name());
    return cachedPixmap(key, [&] {
        std::unique_ptr<QWidget> w;
        if (s.isHuman)
            w = std::make_unique<HumanAvatar>();
        else
            w = std::make_unique<Avatar>(s.written, s.color, 32);
        w->resize(w->sizeHint());
        return w;
    });
}

QPixmap ChatList::badgePixmap(const QString &type) const
{
    // The label is translated, so the language is part of the key and a switch makes new badges.
    const QString key = QStringLiteral("badge|") + type + u'|' + appLang();
    return cachedPixmap(key, [&] {
        QString label = type;
        label.replace(u'_', u' ');
        auto badge = std::make_unique<PillBadge>(::tr(label), ChatColors::kindBadge(type));
        badge->resize(badge->sizeHint());
        return std::unique_ptr<QWidget>(std::move(badge));
    });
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
            // One call is enough for the view, hence the break. A partial paint cannot show rows
            // that moved outside its rectangle, so only then is a full update queued.
            if (place(Repaint::Never) && e->rect() != viewport()->rect())
                viewport()->update();
            break;
        }
    }
    p.setRenderHint(QPainter::Antialiasing);
    const int value = verticalScrollBar()->value();
    const int bottom = value + viewport()->height();
    if (!m_geo.empty()) {
        // Rows are placed in content coordinates: with the bar at 500 and an exposed top of 20,
        // the walk starts at the row holding y 520.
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
    // m_liveGeo runs parallel to m_live. y moves on past a live row that is not exposed too, or
    // the rows after it would be drawn too high.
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
    // The label and a 10 px gap either side sit between two equal rules. In a 432 px viewport with
    // an 80 px label, width is 400 and each rule 150, so the label starts at 176 and the right
    // rule at 266. dayLabelRect() repeats this sum for hit testing, and the two have to agree.
    const int rule = std::max(0, (width - w - 20) / 2);
    const int mid = y + 18;
    p.setPen(QPen(t.border, 1));
    p.drawLine(QPointF(padSide, mid + 0.5), QPointF(padSide + rule, mid + 0.5));
    p.drawLine(QPointF(padSide + rule + w + 20, mid + 0.5), QPointF(padSide + width, mid + 0.5));
    SelPoint from, to;
    if (m_sel.rowRange(row, &from, &to)) {
        // A day's label counts as part 1, with offsets in its characters; the band is filled
        // before the text is drawn so that the text stays on top.
        const auto [a, b] = RowSelection::partSpan(from, to, 1, int(label.size()));
        const QFontMetricsF fm(f);
        if (b > a)
            p.fillRect(QRectF(padSide + rule + 10 + fm.horizontalAdvance(label.left(a)), y + 10,
                              fm.horizontalAdvance(label.mid(a, b - a)), 16),
                       t.selection);
    }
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
    SelPoint from, to;
    if (m_sel.rowRange(row, &from, &to)) {
        // Selected: drawn from the layout that places the selection.
        const auto layout = systemLayout(row, text);
        const int shown = int(layout->text().size());
        const auto [a, b] = RowSelection::partSpan(from, to, 1, int(r.to.size()));
        QTextLayout::FormatRange range;
        // The span counts characters of the whole text, but a closed row may show a cut one. With
        // 50 characters shown and 30 to 120 selected, the range starts at 30 and is 20 long.
        range.start = std::min(a, shown);
        range.length = std::min(b, shown) - range.start;
        range.format.setBackground(t.selection);
        layout->draw(&p, text.topLeft(), {range});
        return;
    }
    if (g.systemOpen)
        p.drawText(text, Qt::TextWordWrap | Qt::AlignHCenter | Qt::AlignTop, r.to);
    else
        p.drawText(text, Qt::AlignHCenter | Qt::AlignTop,
                   elidedLine(r.to, QFontMetrics(p.font()), text.width()));
}

void ChatList::paintMessage(QPainter &p, qsizetype row, int y)
{
    const Theme &t = theme();
    const ChatRow &r = m_stream->rows()[size_t(row)];
    const Geo &g = m_geo[size_t(row)];
    // pointAt() uses the same 2 and 12 px gaps to find where a row's content starts.
    const int top = y + (r.continuation ? 2 : 12);
    const int x = padSide + avatarColumn;
    if (!r.continuation) {
        p.drawPixmap(QPoint(padSide, top - 1), avatarPixmap(r));
        int h = 0;
        const QList<HeaderPiece> pieces = header(r, contentWidth() - avatarColumn, &h);
        paintHeaderSelection(p, row, pieces, QPoint(x, top));
        for (const HeaderPiece &piece : pieces) {
            if (piece.kind == HeaderPiece::Kind::Badge) {
                // The pixmap's height is in device pixels; divided by its ratio, a 16 px badge
                // gets 2 px above and below in the 20 px line.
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
        // Without the clip, the square ends of the 3 px strip would stick out of the bubble's
        // rounded corners.
        p.setClipPath(shape);
        p.fillRect(QRectF(bubble.left(), bubble.top(), 3, bubble.height()), *accent);
        p.restore();
    }
    if (!g.body)
        return;
    const QRect body = bodyRect(row);
    p.save();
    p.setClipRect(body.adjusted(-2, 0, 2, 0));
    SelPoint from, to;
    int selStart = -1, selEnd = -1;
    if (m_sel.rowRange(row, &from, &to)) {
        const auto [a, b] = RowSelection::partSpan(from, to, 1, g.body->length());
        if (b > a) {
            selStart = a;
            selEnd = b;
        }
    }
    g.body->paint(p, body.topLeft(), selStart, selEnd);
    p.restore();
    if (g.cut && hasMore(row))
        paintShowMore(p, showMoreRect(row));
    // An entry in m_expanded means the row has been opened, so the fade is left out even if the
    // geometry still says collapsed.
    if (g.collapsed && !m_expanded.contains(r.key)) {
        p.save();
        p.setClipPath(shape);
        // QRect::bottom() is the last pixel inside, hence the + 1. A body at y 100 and 280 px tall
        // ends at 380, so the band starts at 322, fades until 352 and is solid from there to the
        // bubble's end.
        const QRectF band(bubble.left(), body.bottom() + 1 - bandHeight, bubble.width(),
                          bubble.bottom() - (body.bottom() + 1 - bandHeight));
        QLinearGradient fade(band.topLeft(), QPointF(band.left(), band.top() + 30));
        fade.setColorAt(0, withAlpha(fill, 0));
        fade.setColorAt(1, t.surface);
        p.fillRect(QRectF(band.left(), band.top(), band.width(), 30), fade);
        p.fillRect(QRectF(band.left(), band.top() + 30, band.width(), band.height() - 30), t.surface);
        p.restore();
        paintShowMore(p, showMoreRect(row));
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
    // paintEvent() clears only the exposed rectangle, so the pixels of a head left out here are
    // still on screen.
    if (exposed.intersects(head)) {
        p.drawPixmap(QPoint(padSide, top - 1), slotAvatarPixmap(d.slotId, d.name, d.agentType));
        p.setFont(uiFont(13.5, 600));
        p.setPen(t.text);
        p.drawText(QRect(x, top, g.nameWidth + 2, 20), Qt::AlignLeft | Qt::AlignVCenter, g.name);
        if (!g.role.isEmpty()) {
            p.setFont(uiFont(12));
            p.setPen(t.hint);
            p.drawText(QRect(x + g.nameWidth + 8, top, g.width - g.nameWidth - 8, 20), Qt::AlignLeft | Qt::AlignVCenter,
                       g.role);
        }
    }
    const LiveActivity &a = d.activity;
    const QString elapsed = elapsedSince(a);
    const QFont timeFont = uiFont(11.5);
    const int timeWidth = elapsed.isEmpty() ? 0 : 8 + ceilInt(QFontMetricsF(timeFont).horizontalAdvance(elapsed));
    const int rowWidth = g.labelWidth + 8 + dotsWidth + timeWidth;
    // With no text, the bubble shrinks to its status line: a 60 px label, 8, 24 of dots and a time
    // of 38 make 130, and 24 px of padding gives 154, unless the row is narrower.
    const int bubbleWidth = g.layout ? g.width : std::min(g.width, rowWidth + 24);
    const QRectF bubble(x, y + liveBubbleTop, bubbleWidth, g.height - liveBubbleTop);
    p.setPen(Qt::NoPen);
    p.setBrush(ChatColors::otherBubble());
    p.drawRoundedRect(bubble, 10, 10);
    const int rowTopY = int(bubble.top()) + 8;
    if (exposed.intersects(QRect(x, rowTopY, g.width, 20))) {
        // Noted only when the line is painted, so it holds the time last put on screen.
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
            // Each dot has an 8 px cell: 5 px across with 1.5 px either side, and 7.5 px above and
            // below in the 20 px line.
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
    // Text 300 px high gets a box of 60, or 260 when expanded; text of 45 px gets a box of its own
    // height.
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
    // Shifted up by what does not fit: 300 px of text in a 60 px box starts 240 px above it, which
    // leaves the last 60 in view.
    g.layout->draw(&p, QPointF(boxRect.left(), boxRect.top() - (g.textHeight - box)), {}, QRectF(boxRect));
    p.restore();
}
