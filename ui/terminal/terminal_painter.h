#pragma once

#include "core/terminal/term_session.h"
#include "ui/terminal/style_terminal.h"

#include <QFont>
#include <QHash>
#include <QList>

class QPainter;

// The cell grid's geometry for one font: every cell is cellWidth wide (fractional, so long
// runs stay on the grid) and cellHeight high, with the text's baseline at `baseline`.
struct TerminalMetrics {
    QFont regular;
    QFont bold;
    QFont italic;
    QFont boldItalic;
    qreal cellWidth = 8;
    int cellHeight = 16;
    int baseline = 12;
    int underlineOffset = 2; // below the baseline
    int strikeOffset = 4; // above the baseline
    int lineWidth = 1;
    // Whether the regular face has a glyph of its own for a character; filled as characters
    // are met, since asking the font each time costs more than the drawing.
    mutable QHash<char32_t, bool> inFont;

    static TerminalMetrics measure(const QFont &font, qreal lineHeight);
    const QFont &fontFor(bool isBold, bool isItalic) const;
    // Whole-pixel left edge of a column: shared by every fill so neighbouring runs meet exactly.
    int x(int col) const;
};

// What lies on top of a line's cells while it is painted.
struct TerminalLineDecor {
    int selectionFrom = -1; // selected columns [selectionFrom, selectionTo)
    int selectionTo = -1;
    int cursorCol = -1; // -1 when the cursor is not on this line or hidden
    int cursorShape = 1; // 1 block, 2 underline, 3 bar
    bool cursorFocused = true; // an unfocused view shows the block as an outline
};

// Paints cells of one line with the active theme. Neighbouring cells of one background share
// one fill, neighbouring cells of one look share one text call; only wide characters and
// characters the main font lacks are drawn one by one, so that they stay on the grid.
class TerminalPainter {
public:
    TerminalPainter(const TerminalMetrics &metrics, const TerminalTheme &theme);

    // Paints columns [from, to) of a line whose top is at y, widened so that no wide
    // character is cut in half.
    void paintLine(QPainter &p, const QList<TermCell> &cells, int y, int from, int to,
                   const TerminalLineDecor &decor = {});

    QColor foreground(const TermCell &cell) const;
    QColor background(const TermCell &cell) const;

    // Work done by the last paintLine calls since the counters were reset, for tests that
    // check the grouping.
    int fills() const { return fills_; }
    int textCalls() const { return textCalls_; }
    void resetCounters() { fills_ = textCalls_ = 0; }

private:
    QColor resolve(const TermColor &c, bool isForeground, bool isBold) const;
    bool onGrid(const TermCell &cell) const;
    void decorate(QPainter &p, const TermCell &cell, int left, int right, int y) const;

    const TerminalMetrics &m_;
    const TerminalTheme &theme_;
    int fills_ = 0;
    int textCalls_ = 0;
};
