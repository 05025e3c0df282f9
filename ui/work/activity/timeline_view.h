#pragma once

// The activity timeline: one painted list of agent headers and step rows over a TimelineModel.
// Rows are laid out only when they cross the viewport, and each keeps its layout until the
// width, the theme generation, its own expansion or its results change; their heights live in
// a running-sum tree, so appending a page of entries costs the page plus what is visible,
// whatever the length of the log.

#include "ui/kit/row_selection.h"
#include "ui/work/activity/row_heights.h"
#include "ui/work/activity/step_layout.h"
#include "ui/work/activity/timeline_model.h"

#include <QAbstractScrollArea>
#include <QHash>

#include <functional>
#include <memory>
#include <vector>

class DashboardState;

class TimelineView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit TimelineView(QWidget *parent = nullptr);

    // Opens a file named by a file line (the preview pane); none ignores the clicks.
    void setOpenPath(std::function<void(const QString &)> open) { m_openPath = std::move(open); }
    // The state that names the agents of the header rows.
    void setState(std::shared_ptr<const DashboardState> state);

    void resetEntries(const QList<ActivityEntry> &entries);
    void appendEntries(const QList<ActivityEntry> &entries);
    void setFilter(const TimelineFilter &filter);
    const TimelineModel &model() const { return m_model; }

    // Within 80 px of the end (or nothing to scroll).
    bool atEnd() const;
    // Jumps to the end and keeps it there while the view is resized.
    void scrollToEnd();
    long long scrollOffset() const { return m_top; }
    void setScrollOffset(long long y);

    bool isExpanded(int row) const;
    // Whether a long text step has a part behind "Show more"; showMore lays out the next one.
    bool hasMore(int row);
    void showMore(int row);
    void setExpanded(int row, bool open);
    // The y of a row's top within the content, and its layout (laid out when needed).
    long long rowTop(int row) const { return m_heights.top(row); }
    const StepLayout &rowLayout(int row);
    // How far a diff of a step is scrolled sideways.
    int diffOffset(int row, int diffIndex) const { return m_rows[std::size_t(row)].diffOffsets.value(diffIndex, 0); }
    // Relays every row out lazily (language switch, fonts).
    void invalidateAll();

    // One selection across the rows: a press and drag (or Shift+click) selects from any point
    // of a row to any point of another, agent headers included; Ctrl+A selects every row. Its
    // text reads in row order, a row per line: a step as its title line ("title · time") and,
    // when open, its body.
    QString selectedText();
    bool hasSelection() const { return !m_sel.isEmpty(); }
    void selectAll();
    void clearSelection();
    // A drag beyond the view's edge is scrolling it.
    bool dragScrolling() const { return m_dragScroll.running(); }

    // Render-work counters for tests and benchmarks.
    quint64 layoutsBuilt() const { return m_layouts; }
    int lastPaintedRows() const { return m_lastPainted; }

Q_SIGNALS:
    // The offset moved (by the person or by a jump).
    void scrolled();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void contextMenuEvent(QContextMenuEvent *) override;
    void focusInEvent(QFocusEvent *) override;
    void wheelEvent(QWheelEvent *) override;

private:
    // Kept small: 30,000 of them are built when the tab opens; the layout only once visible.
    struct RowState {
        std::unique_ptr<StepLayout> layout;
        bool valid = false;
        bool expanded = false;
        qsizetype textParts = 1;       // parts of a long text shown
        QSet<int> openDiffs;
        QHash<int, int> diffOffsets;   // sideways scroll of each diff, by diff index
    };

    int rowWidth() const;
    int estimate(int row) const;
    void measure(int row);
    void measureVisible();
    void syncScrollBar();
    void rebuildRows();
    void addRows(int from, std::vector<int> *heights = nullptr);
    void invalidate(int row);
    void toggle(int row);
    void showDiff(int row, int diffIndex);
    int rowAtViewport(int y) const;
    void moveCurrent(int delta);
    void copyRow(int row) const;
    void ensureRowVisible(int row);
    std::optional<qint64> idOf(int row) const;
    StepInputs inputsOf(int row) const;
    // Selection: the point under a viewport position (laying its row out), a row's key and
    // finding it again after the rows were built anew, the text of a row between two points.
    SelPoint pointAt(const QPoint &pos);
    QString selKey(int row) const;
    void remapSelection();
    void setFocusPoint(const QPoint &pos);
    QString rowSlice(int row, const SelPoint &from, const SelPoint &to);

    TimelineModel m_model;
    RowHeights m_heights;
    std::vector<RowState> m_rows;
    std::shared_ptr<const DashboardState> m_state;
    QString m_slotsKey;
    // Expansion and opened diffs of entries that have an id survive rebuilds; entries without
    // one keep theirs on their row only, so two of them never share a state.
    QHash<qint64, bool> m_expandedById;
    QHash<qint64, QSet<int>> m_openDiffsById;
    QHash<qint64, qsizetype> m_textPartsById;
    std::function<void(const QString &)> m_openPath;
    long long m_top = 0;
    bool m_stick = false;
    bool m_syncing = false;
    int m_current = -1;
    // The selection's parts are the pieces of a row's layout.
    RowSelection m_sel;
    bool m_selecting = false;
    DragScroller m_dragScroll;
    QPoint m_dragPos;
    int m_pressRow = -1;
    StepHit m_pressHit;
    quint64 m_layouts = 0;
    int m_lastPainted = 0;
};
