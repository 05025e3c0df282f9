/*
 * Turns points in the viewport into selection points, keeps those points on their rows when the
 * list changes, and reads the selected text back. A point is a row, a part and an offset: part 0
 * is a message's header, part 1 its body or the whole text of a day or system row. pointAt()
 * rebuilds the geometry the painting uses, remapSelection() finds rows again by the keys selKey()
 * made, and rowSlice() cuts one row's text for selectedText(). Header and system offsets count in
 * whole texts, so those on a shortened text are converted.
 */
#include "ui/work/chat/chat_list.h"

#include "core/text/format.h"
#include "ui/kit/md_text.h"
#include "ui/kit/rich_md.h"
#include "ui/work/chat/chat_items.h"
#include "ui/work/chat/chat_list_metrics.h"

#include <QApplication>
#include <QClipboard>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>

// The selection across rows, and the text a row or the selection copies.

using namespace ChatListMetrics;

namespace {

// The cursor position nearest to x in a one-line text.
int offsetAtX(const QString &text, const QFont &font, double x)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid())
        return 0;
    return line.xToCursor(x, QTextLine::CursorBetweenCharacters);
}

// Clamping k lets a caller pass an offset outside the text: -1, which shownOffset() gives for an
// empty shown text, measures as 0.
double advanceTo(const QString &text, const QFont &font, int k)
{
    return QFontMetricsF(font).horizontalAdvance(text.left(std::clamp<qsizetype>(k, 0, text.size())));
}

// An offset into a text as it shows (perhaps cut with "…") as one into the whole text.
int wholeOffset(const QString &shown, const QString &whole, int k)
{
    // With "Hello w…" shown for "Hello world", offset 3 stays 3, while 7 or 8, at or after the
    // "…", becomes 11, so the hidden end is taken along.
    if (shown == whole)
        return k;
    return k >= shown.size() - 1 ? int(whole.size()) : std::min<int>(k, int(whole.size()));
}

// The reverse, for painting: in the same example 11 becomes 8, and 9, a hidden character, becomes
// 7, just before the "…".
int shownOffset(const QString &shown, const QString &whole, int k)
{
    if (shown == whole)
        return k;
    return k >= whole.size() ? int(shown.size()) : std::min<int>(k, int(shown.size()) - 1);
}

} // namespace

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

void ChatList::copyRowText(qsizetype row) const
{
    QApplication::clipboard()->setText(rowText(row));
}

// Header offsets count in this text, not in what is painted: the full name, then three characters
// of separator, then the time. The nameEnd + 3 used elsewhere depends on that length.
QString ChatList::headerText(const ChatRow &row) const
{
    if (row.kind != ChatRow::Kind::Message || row.continuation)
        return {};
    return row.sender.name + QStringLiteral(" · ") + fmtTime(row.time);
}

TextExcerpt ChatList::shownBody(qsizetype row, bool *collapsed) const
{
    const ChatRow &r = m_stream->rows()[size_t(row)];
    const QString text = messageText(row);
    // No entry counts as 0 parts. A long text is then folded, and a short one still gets one part
    // through the max below; 3 parts allow 3 * mdPartChars.
    const qsizetype parts = m_expanded.value(r.key, 0);
    const bool folded = parts == 0 && isLongText(text);
    if (collapsed)
        *collapsed = folded;
    // A collapsed body shows its first lines, an expanded one the parts asked for: what is
    // laid out is bounded, whatever the text's size.
    return folded ? excerpt(text, collapsedChars, collapsedLines) : excerpt(text, mdPartChars * std::max<qsizetype>(1, parts));
}

// The width is the bubble's inside: the content less the avatar column and 24 px, so 600 gives
// 530, and never less than 40.
std::shared_ptr<const MdLayout> ChatList::bodyLayout(qsizetype row) const
{
    const Geo &g = m_geo[size_t(row)];
    if (g.body)
        return g.body;
    // Given back since it was selected: positions do not depend on the width, the cache may
    // still hold it.
    return MdCache::instance().get(shownBody(row).text, std::max(40, contentWidth() - avatarColumn - 24), bodySize);
}

QRect ChatList::headerRect(qsizetype row) const
{
    if (!m_stream || row < 0 || row >= qsizetype(m_geo.size()))
        return {};
    const ChatRow &r = m_stream->rows()[size_t(row)];
    const Geo &g = m_geo[size_t(row)];
    // Callers get an empty rectangle for rows without a header of their own, and also while the
    // row's geometry is not marked exact.
    if (r.kind != ChatRow::Kind::Message || r.continuation || !g.exact)
        return {};
    const QRect rr = rowRect(row);
    return QRect(padSide + avatarColumn, rr.top() + 12, contentWidth() - avatarColumn, g.headerHeight - 4);
}

QRect ChatList::systemTextRect(qsizetype row) const
{
    const QRect rr = rowRect(row);
    return QRect(padSide, rr.top(), viewport()->width() - 2 * padSide, rr.height()).adjusted(24, 4, -24, -4);
}

QRect ChatList::dayLabelRect(qsizetype row) const
{
    const QString label = fmtDay(m_stream->rows()[size_t(row)].time);
    const int w = ceilInt(QFontMetricsF(uiFont(11.5)).horizontalAdvance(label));
    const int width = viewport()->width() - 2 * padSide;
    const int rule = std::max(0, (width - w - 20) / 2);
    return QRect(padSide + rule + 10, rowRect(row).top() + 10, w, 16);
}

std::unique_ptr<QTextLayout> ChatList::systemLayout(qsizetype row, const QRect &text) const
{
    // As the row paints it: one line cut with "…", or every line when open.
    const ChatRow &r = m_stream->rows()[size_t(row)];
    const QFont font = uiFont(12);
    const bool open = m_geo[size_t(row)].systemOpen;
    const QString shown = open ? r.to : QFontMetrics(font).elidedText(r.to, Qt::ElideRight, text.width());
    auto layout = std::make_unique<QTextLayout>(shown, font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(open ? QTextOption::WordWrap : QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->beginLayout();
    double y = 0;
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        // The width has to be set before the next createLine(), as it decides where this line
        // breaks and the next begins.
        line.setLineWidth(text.width());
        line.setPosition(QPointF(0, y));
        y += QFontMetrics(font).height();
    }
    layout->endLayout();
    return layout;
}

int ChatList::headerOffsetAt(qsizetype row, const QPoint &pos) const
{
    // The header reads "name · time": the name's characters, then the pieces between (role,
    // recipients, badge) standing for " · ", then the time's characters.
    const ChatRow &r = m_stream->rows()[size_t(row)];
    int h = 0;
    const QList<HeaderPiece> pieces = header(r, contentWidth() - avatarColumn, &h);
    const QString time = fmtTime(r.time);
    // For the name "Ann" the name is 0 to 3, the separator 3 to 6, and the time starts at 6.
    // header() has to give the name first and the time last for this to hold.
    const int nameEnd = int(r.sender.name.size()), timeStart = nameEnd + 3;
    const QPoint at = pos - headerRect(row).topLeft();
    for (int i = 0; i < pieces.size(); ++i) {
        const HeaderPiece &piece = pieces.at(i);
        const bool isName = i == 0, isTime = i == pieces.size() - 1;
        const int start = isName ? 0 : isTime ? timeStart : nameEnd;
        const int end = isName ? nameEnd : isTime ? timeStart + int(time.size()) : timeStart;
        // Pieces are tried in reading order, so a point above this one, or left of it on its line,
        // lies in the gap before it and takes its start.
        if (at.y() < piece.at.y() || (at.y() < piece.at.y() + 20 && at.x() < piece.at.x()))
            return start;
        if (at.y() >= piece.at.y() + 20 || at.x() >= piece.at.x() + piece.width)
            continue;
        const double x = at.x() - piece.at.x();
        if (isName)
            return wholeOffset(piece.text, r.sender.name, offsetAtX(piece.text, piece.font, x));
        if (isTime)
            return timeStart + offsetAtX(piece.text, piece.font, x);
        // A piece between stands for the whole separator: its left half gives the name's end, its
        // right half the time's start.
        return x < piece.width / 2.0 ? start : end;
    }
    return timeStart + int(time.size());
}

SelPoint ChatList::pointAt(const QPoint &pos) const
{
    if (!m_stream || m_geo.empty())
        return {};
    const int y = pos.y() + verticalScrollBar()->value();
    if (y < padTop)
        return {0, 0, 0};
    const qsizetype row = rowAtY(y);
    const QRect rr = rowRect(row);
    // bottom() is the last pixel inside the row, so this is a point past its end, which selects
    // through to the end of the row.
    if (pos.y() >= rr.bottom() + 1)
        return {row, 1, selPartEnd};
    const ChatRow &r = m_stream->rows()[size_t(row)];
    const Geo &g = m_geo[size_t(row)];
    switch (r.kind) {
    case ChatRow::Kind::Day: {
        const QRect label = dayLabelRect(row);
        return {row, 1, offsetAtX(fmtDay(r.time), uiFont(11.5), pos.x() - label.left())};
    }
    case ChatRow::Kind::System: {
        const QRect text = systemTextRect(row);
        const auto layout = systemLayout(row, text);
        const QPointF at = pos - text.topLeft();
        int offset = int(r.to.size());
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            if (at.y() < line.y() + line.height()) {
                offset = line.xToCursor(at.x(), QTextLine::CursorBetweenCharacters);
                break;
            }
        }
        return {row, 1, wholeOffset(layout->text(), r.to, offset)};
    }
    case ChatRow::Kind::Message:
        break;
    }
    const int top = rr.top() + (r.continuation ? 2 : 12);
    if (pos.y() < top)
        return {row, 0, 0};
    if (!r.continuation && pos.y() < top + g.headerHeight)
        return {row, 0, headerOffsetAt(row, pos)};
    const QRect body = bodyRect(row);
    if (pos.y() > body.bottom() + 8)
        return {row, 1, selPartEnd};
    // With no layout to test against, the nearer end is taken: the start for the upper half, the
    // end for the lower.
    if (!g.body)
        return {row, 1, pos.y() < body.center().y() ? 0 : selPartEnd};
    return {row, 1, g.body->hitTest(pos - body.topLeft())};
}

QString ChatList::selKey(qsizetype row) const
{
    // A day separator is known by the row it stands above.
    const QString key = m_lastKeys.value(row);
    // m_lastKeys holds an empty key for a separator. If row 4 is one and row 5 has key "k", row 4
    // gets the mark followed by "k", which remapSelection() takes apart again.
    return key.isEmpty() ? QStringLiteral("\x1d") + m_lastKeys.value(row + 1) : key;
}

// Expects m_lastKeys to hold the new rows already. Ends above from keep their row number; the
// others are looked up by key.
void ChatList::remapSelection(qsizetype from)
{
    if (!m_sel.active())
        return;
    const qsizetype n = qsizetype(m_lastKeys.size());
    const auto find = [&](const QString &key) -> qsizetype {
        const bool day = key.startsWith(QLatin1Char('\x1d'));
        const QString wanted = day ? key.mid(1) : key;
        const qsizetype at = wanted.isEmpty() ? -1 : m_lastKeys.indexOf(wanted, from);
        if (at < 0 || !day)
            return at;
        // The separator may be gone (the day now follows on from the row above): the row then.
        return at > 0 && m_lastKeys.at(at - 1).isEmpty() ? at - 1 : at;
    };
    for (auto [point, key] : {std::pair{&m_sel.anchor, &m_sel.anchorKey}, std::pair{&m_sel.focus, &m_sel.focusKey}}) {
        if (point->row < from)
            continue;
        const qsizetype at = find(*key);
        // If either end has no row left, the whole selection goes, and a drag in progress ends
        // with it.
        if (at < 0 || at >= n) {
            m_sel.clear();
            m_selecting = false;
            m_dragScroll.stop();
            return;
        }
        point->row = at;
    }
}

void ChatList::selectAll()
{
    if (!m_stream || m_geo.empty())
        return;
    const qsizetype n = qsizetype(m_geo.size());
    m_sel.selectAll(n, selKey(0), selKey(n - 1));
    viewport()->update();
}

void ChatList::clearSelection()
{
    if (m_sel.reset())
        viewport()->update();
}

void ChatList::setFocusPoint(const QPoint &pos)
{
    const SelPoint at = pointAt(pos);
    // A drag that stays on the same character costs no repaint.
    if (at == m_sel.focus)
        return;
    m_sel.focus = at;
    m_sel.focusKey = selKey(at.row);
    viewport()->update();
}

QString ChatList::rowSlice(qsizetype row, const SelPoint &from, const SelPoint &to) const
{
    const ChatRow &r = m_stream->rows()[size_t(row)];
    if (r.kind != ChatRow::Kind::Message) {
        const QString text = r.kind == ChatRow::Kind::Day ? fmtDay(r.time) : r.to;
        const auto [a, b] = RowSelection::partSpan(from, to, 1, int(text.size()));
        return b > a ? text.mid(a, b - a) : QString();
    }
    QString out;
    const QString head = headerText(r);
    if (const auto [a, b] = RowSelection::partSpan(from, to, 0, int(head.size())); b > a)
        out = head.mid(a, b - a);
    // The body: as plain text when whole (no layout needed), else between two positions of
    // its layout.
    if (from.part > 1 || to.part < 1)
        return out;
    // A selection that starts in the header takes the body from 0, and one that runs past the body
    // takes it to selPartEnd.
    const int start = from.part == 1 ? from.offset : 0;
    const int end = to.part == 1 ? to.offset : selPartEnd;
    if (end <= start)
        return out;
    // Both ways read the body as it is shown, so a collapsed message yields its excerpt and not
    // the full text that rowText() returns.
    const QString body = start == 0 && end == selPartEnd ? mdVisibleText(shownBody(row).text, MdLineBreaks::Kept)
                                                         : bodyLayout(row)->textBetween(start, end);
    if (!out.isEmpty())
        out += QLatin1Char('\n');
    return out + body;
}

QString ChatList::selectedText() const
{
    if (!m_stream)
        return {};
    return m_sel.text(qsizetype(m_geo.size()),
                      [this](qsizetype row, const SelPoint &from, const SelPoint &to) { return rowSlice(row, from, to); });
}

void ChatList::paintHeaderSelection(QPainter &p, qsizetype row, const QList<HeaderPiece> &pieces, const QPoint &origin)
{
    SelPoint from, to;
    if (!m_sel.rowRange(row, &from, &to))
        return;
    const ChatRow &r = m_stream->rows()[size_t(row)];
    const QString head = headerText(r);
    const auto [a, b] = RowSelection::partSpan(from, to, 0, int(head.size()));
    if (b <= a)
        return;
    const int nameEnd = int(r.sender.name.size()), timeStart = nameEnd + 3;
    // Each piece's selected stretch; a stretch that reaches into the next piece bridges the gap.
    QList<std::pair<QRectF, bool>> bands;  // the band, and whether it runs on into the next piece
    for (int i = 0; i < pieces.size(); ++i) {
        const HeaderPiece &piece = pieces.at(i);
        const bool isName = i == 0, isTime = i == pieces.size() - 1;
        double x0 = 0, x1 = 0;
        bool onward = false;
        if (isName || isTime) {
            const int base = isName ? 0 : timeStart;
            const QString whole = isName ? r.sender.name : fmtTime(r.time);
            // The span moved into this piece's own characters: with "Ann" and 1 to 8 selected, the
            // name gets 1 to 3 and the time, based at 6, gets 0 to 2.
            const int s = std::clamp(a - base, 0, int(whole.size())), e = std::clamp(b - base, 0, int(whole.size()));
            if (e <= s)
                continue;
            x0 = advanceTo(piece.text, piece.font, shownOffset(piece.text, whole, s));
            x1 = advanceTo(piece.text, piece.font, shownOffset(piece.text, whole, e));
            onward = isName && b > nameEnd;
        } else {
            // A piece between is marked only when the separator it stands for is selected in full,
            // from the name's end to the time's start.
            if (a > nameEnd || b < timeStart)
                continue;
            x1 = piece.width;
            onward = true;
        }
        const QRectF band(origin.x() + piece.at.x() + x0, origin.y() + piece.at.y(), x1 - x0, 20);
        // The same top means the same header line: the earlier band is stretched to this one's
        // left edge. Where the header wraps, the gap stays open.
        if (!bands.isEmpty() && bands.last().second && qFuzzyCompare(bands.last().first.top(), band.top()))
            bands.last().first.setRight(band.left());
        bands.append({band, onward});
    }
    p.save();
    p.setPen(Qt::NoPen);
    for (const auto &band : std::as_const(bands))
        p.fillRect(band.first, theme().selection);
    p.restore();
}
