#pragma once

// DiffView: one painted view of diff rows (DiffLine, see diff_lines.h).
//
//   auto *view = new DiffView(unifiedDiff(text), 20000, parent);   // diff pane
//   view->setVerticalScrolling(true);                               // it scrolls itself
//
// - Paints only the rows that cross the visible area, so 20,000 rows cost what one screen costs.
// - Lines never wrap; long lines scroll sideways (scroll bar, Shift+wheel, Left/Right keys). A
//   row is drawn up to diffRowChars characters and then "…"; a copy still takes the whole row.
// - Rows past `maxLines` are not shown; a last row "+N more lines" says how many and shows
//   them all when clicked (or on Return/Space), so nothing is hidden without a word.
// - Text can be selected with the mouse (Shift+click extends); Ctrl+C and the context menu copy
//   it, Ctrl+A selects every shown row.
// - By default the view has its full height and leaves vertical scrolling to its host (timeline
//   cards, approval cards); setVerticalScrolling(true) makes it scroll by itself (diff pane).
//
// It only reads the rows it is given: no requests, no controller.

#include "ui/work/activity/diff_lines.h"

#include <QAbstractScrollArea>
#include <QList>
#include <QStringList>

class DiffView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit DiffView(QList<DiffLine> lines = {}, int maxLines = diffRowLimit, QWidget *parent = nullptr);

    // Replaces the rows; clears the selection and the "show all" choice, keeps nothing else.
    void setLines(QList<DiffLine> lines, int maxLines = diffRowLimit);
    const QList<DiffLine> &lines() const { return m_lines; }
    int maxLines() const { return m_maxLines; }
    // Rows shown now, and rows left out (0 once showAll ran).
    int shownRows() const;
    int hiddenRows() const { return int(m_lines.size()) - shownRows(); }
    // Shows every row, also those past maxLines.
    void showAll();

    void setVerticalScrolling(bool on);
    bool verticalScrolling() const { return m_scrolls; }

    // Selected text, rows joined by "\n"; empty when nothing is selected.
    QString selectedText() const;
    bool hasSelection() const;
    void selectAll();
    void clearSelection();
    void copy() const;

    // Height of one row in pixels, and the width of the widest shown row with its insets.
    int rowHeight() const;
    int contentWidth() const;
    // Rows painted by the last paint (a render-work counter for tests and benchmarks).
    int lastPaintedRows() const { return m_lastPainted; }
    // The texts the last paint drew, one per row (long rows cut, see diffRowText).
    const QStringList &lastPaintedTexts() const { return m_lastPaintedTexts; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // Every row is shown now: the host may want to lay out again.
    void allShown();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void mouseDoubleClickEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void wheelEvent(QWheelEvent *) override;
    void contextMenuEvent(QContextMenuEvent *) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Pos {
        int row = -1;
        int col = 0;
        friend bool operator<(const Pos &a, const Pos &b) { return a.row < b.row || (a.row == b.row && a.col < b.col); }
        friend bool operator==(const Pos &a, const Pos &b) { return a.row == b.row && a.col == b.col; }
    };

    int footerHeight() const;
    int contentHeight() const;
    double prefixWidth(const QString &text, int col) const;
    double lineWidth(const QString &text) const;
    Pos hit(const QPoint &viewportPos) const;
    bool overFooter(const QPoint &viewportPos) const;
    void syncScrollBars();
    void restyle();

    QList<DiffLine> m_lines;
    int m_maxLines = diffRowLimit;
    bool m_all = false;
    bool m_scrolls = false;
    mutable int m_width = -1;   // cached widest row, -1 until measured
    Pos m_anchor, m_caret;
    bool m_selecting = false;
    int m_lastPainted = 0;
    QStringList m_lastPaintedTexts;
};
