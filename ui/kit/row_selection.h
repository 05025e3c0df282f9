#pragma once

// One text selection across the rows of a painted list. Its ends are points (row, part of the
// row, offset in that part), so a selection costs nothing per row it spans: the rows between
// its ends are wholly selected, and only the two end rows are cut. Each end also keeps the key
// of its row, so that a list whose rows move (history joining above, a push re-making the last
// rows) finds the same rows again.

#include <QKeyEvent>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QTimer>

#include <climits>
#include <compare>
#include <functional>
#include <utility>

struct SelPoint {
    qsizetype row = -1;
    int part = 0;
    int offset = 0;
    friend auto operator<=>(const SelPoint &, const SelPoint &) = default;
};

// An offset past the end of any part: "to the end of it".
inline constexpr int selPartEnd = INT_MAX;

struct RowSelection {
    SelPoint anchor, focus;
    QString anchorKey, focusKey;

    bool active() const { return anchor.row >= 0; }
    bool isEmpty() const { return !active() || anchor == focus; }
    void clear() { *this = RowSelection(); }
    SelPoint first() const { return std::min(anchor, focus); }
    SelPoint last() const { return std::max(anchor, focus); }
    qsizetype firstRow() const { return first().row; }
    qsizetype lastRow() const { return last().row; }
    // The selected range of one row, from (part, offset) to (part, offset); rows between the
    // ends run from the start of their first part to the end of their last. False when the row
    // holds nothing of the selection.
    bool rowRange(qsizetype row, SelPoint *from, SelPoint *to) const
    {
        if (isEmpty() || row < firstRow() || row > lastRow())
            return false;
        *from = row == firstRow() ? first() : SelPoint{row, 0, 0};
        *to = row == lastRow() ? last() : SelPoint{row, INT_MAX, selPartEnd};
        return *from < *to;
    }
    // The offsets of a row's part that the selection covers, clipped to [0, length]; empty
    // (first >= second) when it covers none of it.
    static std::pair<int, int> partSpan(const SelPoint &from, const SelPoint &to, int part, int length)
    {
        if (part < from.part || part > to.part)
            return {0, 0};
        const int a = part == from.part ? std::min(from.offset, length) : 0;
        const int b = part == to.part ? std::min(to.offset, length) : length;
        return {a, b};
    }
    // Every row of a list of `rows`, whose first and last rows have these keys.
    void selectAll(qsizetype rows, QString firstKey, QString lastKey)
    {
        anchor = {0, 0, 0};
        focus = {rows - 1, INT_MAX, selPartEnd};
        anchorKey = std::move(firstKey);
        focusKey = std::move(lastKey);
    }
    // Forgets the selection; true when it showed something (the view repaints).
    bool reset()
    {
        const bool shown = !isEmpty();
        clear();
        return shown;
    }
    // The selected text: each row's part (`slice(row, from, to)`) in row order, a row per line.
    template <class Slice>
    QString text(qsizetype rowCount, Slice &&slice) const
    {
        QString out;
        if (isEmpty())
            return out;
        const qsizetype end = std::min(lastRow(), rowCount - 1);
        for (qsizetype row = firstRow(); row <= end; ++row) {
            SelPoint from, to;
            if (!rowRange(row, &from, &to))
                continue;
            if (row > firstRow())
                out += QLatin1Char('\n');
            out += slice(row, from, to);
        }
        return out;
    }
};

// The keys a selecting list shares: the copy shortcut copies the selection (or what `copy`
// copies without one), select-all selects every row, Escape drops a selection. True when the
// key was one of them.
bool selectionKey(const QKeyEvent *e, bool hasSelection, const std::function<void()> &copy,
                  const std::function<void()> &selectAll, const std::function<void()> &clear);

// While a drag selects with the pointer beyond the top or bottom edge of the view, scrolls the
// view a step at a time (further the further out the pointer is) and lets the selection follow.
class DragScroller : public QObject
{
    Q_OBJECT

public:
    // `step` scrolls by the given pixels and moves the selection's end to the pointer.
    explicit DragScroller(std::function<void(int dy)> step, QObject *parent = nullptr);
    // The pointer, in viewport coordinates, and the viewport's height.
    void follow(const QPoint &pos, int viewportHeight);
    void stop();
    bool running() const { return m_timer.isActive(); }

private:
    int speed() const;

    std::function<void(int)> m_step;
    QTimer m_timer;
    QPoint m_pos;
    int m_height = 0;
};
