/*
 * Translates between viewport points, selection points (row, piece, offset) and copied text.
 * pointAt lays out the row under the pointer and picks a piece in it; a drag moves the focus end
 * through setFocusPoint, and selectedText takes each row's share from rowSlice. Each end also
 * carries a key made from its entry, so that remapSelection can find its row again after the rows
 * were rebuilt under other indices.
 */
#include "ui/work/activity/timeline_view.h"

// The selection across the timeline's rows and the text it copies.

namespace {
// Must equal the margin timeline_view.cpp paints with, or points would fall beside the text they
// are meant to hit.
constexpr int kMargin = 8;
} // namespace

SelPoint TimelineView::pointAt(const QPoint &pos)
{
    if (m_rows.empty())
        return {};
    const long long y = m_top + pos.y();
    if (y < 0)
        return {0, 0, 0};
    const int last = int(m_rows.size()) - 1;
    if (y >= m_heights.total())
        return {last, INT_MAX, selPartEnd};
    const int row = m_heights.rowAt(y);
    const StepLayout &layout = rowLayout(row);
    const QPointF at = QPointF(pos) - QPointF(kMargin, double(m_heights.top(row) - m_top));
    // The first piece, in reading order, that the point stands before or inside.
    for (int i = 0; i < layout.pieces.size(); ++i) {
        const StepPiece &piece = layout.pieces.at(i);
        if (!selectablePiece(piece))
            continue;
        const QRectF &r = piece.rect;
        // A point in the gap above a piece snaps to its start; one to the right of a piece goes on
        // to the next piece beside or below it.
        if (at.y() < r.top())
            return {row, i, 0};
        if (at.y() >= r.bottom())
            continue;
        if (at.x() < r.left())
            return {row, i, 0};
        if (at.x() <= r.right())
            return {row, i, pieceOffsetAt(piece, at)};
    }
    return {row, INT_MAX, selPartEnd};
}

QString TimelineView::selKey(int row) const
{
    // Entries keep their index while the log grows; a header is known by the entry it heads.
    if (row < 0 || row >= m_model.rows().size())
        return {};
    const TimelineRow &r = m_model.rows()[row];
    // Entry 12 gives "12h" for its header and "12s" for its step.
    return QString::number(r.entry) + (r.type == TimelineRow::Type::Header ? u'h' : u's');
}

void TimelineView::remapSelection()
{
    if (!m_sel.active())
        return;
    const auto find = [&](const QString &key) {
        for (int i = 0; i < m_model.rows().size(); ++i)
            if (selKey(i) == key)
                return i;
        return -1;
    };
    const int anchor = find(m_sel.anchorKey), focus = find(m_sel.focusKey);
    // An end whose row is gone, for example filtered out, cannot be placed, so the whole selection
    // is dropped along with a running drag.
    if (anchor < 0 || focus < 0) {
        m_sel.clear();
        m_selecting = false;
        m_dragScroll.stop();
        return;
    }
    m_sel.anchor.row = anchor;
    m_sel.focus.row = focus;
}

void TimelineView::setFocusPoint(const QPoint &pos)
{
    const SelPoint at = pointAt(pos);
    if (at == m_sel.focus)
        return;
    m_sel.focus = at;
    m_sel.focusKey = selKey(int(at.row));
    viewport()->update();
}

void TimelineView::selectAll()
{
    if (m_rows.empty())
        return;
    const int n = int(m_rows.size());
    m_sel.selectAll(n, selKey(0), selKey(n - 1));
    viewport()->update();
}

void TimelineView::clearSelection()
{
    if (m_sel.reset())
        viewport()->update();
}

QString TimelineView::rowSlice(int row, const SelPoint &from, const SelPoint &to)
{
    // A whole row reads from its pieces' texts without being laid out.
    if (from.part == 0 && from.offset == 0 && to.part == INT_MAX)
        return stepText(inputsOf(row));
    const StepLayout &layout = rowLayout(row);
    QString out;
    const int last = std::min<int>(to.part, int(layout.pieces.size()) - 1);
    for (int i = std::max(0, from.part); i <= last; ++i) {
        const StepPiece &piece = layout.pieces.at(i);
        if (!selectablePiece(piece))
            continue;
        const int length = pieceLength(piece);
        // Only the pieces at the two ends are cut; an offset past the text is held to the piece's
        // length.
        const int a = i == from.part ? std::min(from.offset, length) : 0;
        const int b = i == to.part ? std::min(to.offset, length) : length;
        const QString text = pieceText(piece, a, b);
        if (text.isEmpty())
            continue;
        // The separator belongs to the piece that follows, so the slice never begins with one.
        if (!out.isEmpty())
            out += piece.sep;
        out += text;
    }
    return out;
}

QString TimelineView::selectedText()
{
    return m_sel.text(qsizetype(m_rows.size()),
                      [this](qsizetype row, const SelPoint &from, const SelPoint &to) { return rowSlice(int(row), from, to); });
}
