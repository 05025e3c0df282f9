/*
 * Paints one terminal row at a time on a fixed grid of cells. measure() derives the grid from the
 * font, and paintLine() then lays down backgrounds, selection, text with its lines and the cursor,
 * in that order, since each layer covers the one before. Neighbouring cells that look alike are
 * merged into one call, and fills_ and textCalls_ count background and selection fills and text
 * calls. Characters that might not keep to the cell width are drawn one by one, so they can't push
 * the rest of the row aside.
 */
#include "ui/terminal/terminal_painter.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

TerminalMetrics TerminalMetrics::measure(const QFont &font, qreal lineHeight)
{
    TerminalMetrics m;
    m.regular = font;
    m.bold = font;
    m.bold.setBold(true);
    m.italic = font;
    m.italic.setItalic(true);
    m.boldItalic = m.bold;
    m.boldItalic.setItalic(true);
    const QFontMetricsF fm(font);
    // A long run measures the advance the text engine really uses per glyph, rounding included.
    m.cellWidth = std::max<qreal>(1, fm.horizontalAdvance(QString(100, QLatin1Char('M'))) / 100);
    // A font sized in points reports -1 here, and its height stands in. For 13 pixels and a factor
    // of 1.2 the row becomes 15.6, rounded to 16.
    const qreal pixelSize = font.pixelSize() > 0 ? font.pixelSize() : fm.height();
    // The line height is the font size times the factor, in whole pixels so rows never blur.
    m.cellHeight = std::max(1, int(std::lround(pixelSize * lineHeight)));
    // Centres ascent plus descent in the row: a height of 16, ascent 12 and descent 3 leave 1
    // over, so the baseline is 0.5 + 12, rounded to 13.
    m.baseline = int(std::lround((m.cellHeight - fm.ascent() - fm.descent()) / 2 + fm.ascent()));
    m.lineWidth = std::max(1, int(std::lround(fm.lineWidth())));
    // Keeps a single underline inside the row: with height 16, baseline 13 and line width 1 the
    // offset is at most 2, which is the last pixel row, 15. The inner max keeps the upper bound
    // from falling below 1, as std::clamp needs ordered bounds.
    m.underlineOffset = std::clamp(int(std::lround(fm.underlinePos())), 1, std::max(1, m.cellHeight - m.baseline - m.lineWidth));
    m.strikeOffset = std::max(1, int(std::lround(fm.strikeOutPos())));
    return m;
}

const QFont &TerminalMetrics::fontFor(bool isBold, bool isItalic) const
{
    if (isBold)
        return isItalic ? boldItalic : bold;
    return isItalic ? italic : regular;
}

int TerminalMetrics::x(int col) const
{
    // Each edge is rounded from the column itself, so errors don't add up and a cell ends exactly
    // where the next begins. At a width of 7.8 the edges are 0, 8, 16 and 23.
    return int(std::lround(col * cellWidth));
}

TerminalPainter::TerminalPainter(const TerminalMetrics &metrics, const TerminalTheme &theme)
    : m_(metrics)
    , theme_(theme)
{
}

QColor TerminalPainter::resolve(const TermColor &c, bool isForeground, bool isBold) const
{
    switch (c.kind) {
    case TermColor::Default:
        return isForeground ? theme_.foreground : theme_.background;
    case TermColor::Indexed:
        if (c.index >= 0 && c.index < 16) {
            // Bold text in one of the eight base colours shows in its bright form.
            const int index = isForeground && isBold && c.index < 8 ? c.index + 8 : c.index;
            // Bold index 1 becomes 9; as a background, or at 8 and above, the index stays as it
            // is.
            return theme_.ansi[size_t(index)];
        }
        break;
    case TermColor::Rgb:
        break;
    }
    // Indexes outside 0 to 15 and true colours bypass the theme and use the value stored in the
    // colour.
    return QColor::fromRgba(c.argb);
}

// The reverse screen mode is already folded into each cell's reverse flag by the terminal
// model, so a cell's own flag alone decides.
QColor TerminalPainter::foreground(const TermCell &cell) const
{
    // Reverse swaps the two colours, but each is still resolved by the field it comes from. A
    // reversed cell with default colours thus gets the theme's background as ink; background() has
    // to mirror this choice.
    const QColor ink = cell.reverse ? resolve(cell.bg, false, false) : resolve(cell.fg, true, cell.bold);
    if (!cell.dim)
        return ink;
    // Faint text: halfway between its colour and the cell's background.
    const QColor paper = background(cell);
    // A channel of 204 on a background of 30 becomes 117. The alpha stays that of the ink.
    return QColor::fromRgbF((ink.redF() + paper.redF()) / 2, (ink.greenF() + paper.greenF()) / 2,
                            (ink.blueF() + paper.blueF()) / 2, ink.alphaF());
}

QColor TerminalPainter::background(const TermCell &cell) const
{
    return cell.reverse ? resolve(cell.fg, true, cell.bold) : resolve(cell.bg, false, false);
}

// Tells whether a cell may join a run drawn in one call: one column wide and either blank or a
// single UTF-16 unit the regular font has. A glyph from a fallback font may have another advance
// and would shift everything after it. An emoji stored as a surrogate pair has size 2 and is
// refused.
bool TerminalPainter::onGrid(const TermCell &cell) const
{
    if (cell.width != 1)
        return false;
    if (cell.text.isEmpty())
        return true;
    if (cell.text.size() != 1)
        return false;
    const char16_t c = cell.text.at(0).unicode();
    if (c >= 0x20 && c < 0x7f)
        return true;
    // The answer is kept per character, so the font is asked only the first time one turns up.
    auto it = m_.inFont.constFind(c);
    if (it == m_.inFont.cend())
        it = m_.inFont.insert(c, QFontMetrics(m_.regular).inFont(QChar(c)));
    return *it;
}

// The lines take the colour of the painter's current pen, not one worked out from the cell. For a
// double underline the second line leaves a gap of one line width below the first.
void TerminalPainter::decorate(QPainter &p, const TermCell &cell, int left, int right, int y) const
{
    if (!cell.underline && !cell.strike)
        return;
    const int base = y + m_.baseline;
    if (cell.underline) {
        const int uy = base + m_.underlineOffset;
        p.fillRect(QRect(left, uy, right - left, m_.lineWidth), p.pen().color());
        if (cell.underline == 2)
            p.fillRect(QRect(left, uy + 2 * m_.lineWidth, right - left, m_.lineWidth), p.pen().color());
    }
    if (cell.strike)
        p.fillRect(QRect(left, base - m_.strikeOffset, right - left, m_.lineWidth), p.pen().color());
}

void TerminalPainter::paintLine(QPainter &p, const QList<TermCell> &cells, int y, int from, int to,
                                const TerminalLineDecor &decor)
{
    const int count = int(cells.size());
    from = std::clamp(from, 0, count);
    to = std::clamp(to, from, count);
    // A range must not cut a wide character in half. With one in columns 4 and 5, a start at 5
    // moves back to 4, and an end at 5 moves on to 6 in the next step.
    if (from > 0 && from < count && cells[from].width == 0)
        --from;
    if (to > from && to < count && cells[to - 1].width == 2)
        ++to;
    if (from >= to)
        return;
    const int h = m_.cellHeight;

    // Backgrounds: one fill per run of equal colour.
    for (int col = from; col < to;) {
        const QColor bg = background(cells[col]);
        int end = col + 1;
        while (end < to && background(cells[end]) == bg)
            ++end;
        p.fillRect(QRect(m_.x(col), y, m_.x(end) - m_.x(col), h), bg);
        ++fills_;
        col = end;
    }

    const int selFrom = std::max(from, decor.selectionFrom);
    const int selTo = std::min(to, decor.selectionTo);
    // A negative selectionFrom means no selection; without this test the max above would turn it
    // into one that starts at the range's first column.
    if (decor.selectionFrom >= 0 && selFrom < selTo) {
        p.fillRect(QRect(m_.x(selFrom), y, m_.x(selTo) - m_.x(selFrom), h), theme_.selection);
        ++fills_;
    }

    // Text: one call per run of cells that look alike and sit on the grid.
    const int baseY = y + m_.baseline;
    QString run;
    for (int col = from; col < to;) {
        const TermCell &first = cells[col];
        // The second half of a wide character has nothing of its own to draw.
        if (first.width == 0) {
            ++col;
            continue;
        }
        const QColor fg = foreground(first);
        if (first.hidden) {
            // Concealed text keeps its cells and background only.
            col += std::max(1, first.width);
            continue;
        }
        // Placed at its own column and drawn alone, so an unusual advance affects this character
        // only.
        if (!onGrid(first)) {
            const int span = std::max(1, first.width);
            if (!first.text.isEmpty()) {
                p.setPen(fg);
                p.setFont(m_.fontFor(first.bold, first.italic));
                p.drawText(QPointF(m_.x(col), baseY), first.text);
                ++textCalls_;
            }
            decorate(p, first, m_.x(col), m_.x(col + span), y);
            col += span;
            continue;
        }
        int end = col + 1;
        // Underline and strike must match as well, because decorate() draws them once for the
        // whole run from its first cell.
        while (end < to) {
            const TermCell &c = cells[end];
            if (c.bold != first.bold || c.italic != first.italic || c.underline != first.underline || c.dim != first.dim
                || c.strike != first.strike || c.hidden || !onGrid(c) || foreground(c) != fg)
                break;
            ++end;
        }
        run.clear();
        int lastInk = -1;
        for (int i = col; i < end; ++i) {
            if (cells[i].text.isEmpty()) {
                // A blank inside the run holds its column, so the text after it stays in place.
                run += QLatin1Char(' ');
            } else {
                run += cells[i].text;
                lastInk = i;
            }
        }
        // Set even if the run is all blanks, since an underline below blanks is still drawn and
        // takes its colour from the pen.
        p.setPen(fg);
        // For "ab" and two blanks from column 3, lastInk is 4 and the text is cut to 4 - 3 + 1 = 2
        // characters.
        if (lastInk >= 0) {
            // Trailing blanks draw nothing; leaving them out keeps the call short.
            run.truncate(lastInk - col + 1);
            p.setFont(m_.fontFor(first.bold, first.italic));
            // Starts at the unrounded position because the glyphs inside the run advance by the
            // unrounded width too.
            p.drawText(QPointF(m_.cellWidth * col, baseY), run);
            ++textCalls_;
        }
        decorate(p, first, m_.x(col), m_.x(end), y);
        col = end;
    }

    // A cursor column outside the range, negative ones included, draws no cursor.
    if (decor.cursorCol >= from && decor.cursorCol < to) {
        const int col = decor.cursorCol;
        const TermCell &cell = cells[col];
        const int span = cell.width == 2 ? 2 : 1;
        const QRect box(m_.x(col), y, m_.x(col + span) - m_.x(col), h);
        if (!decor.cursorFocused) {
            p.setPen(QPen(theme_.cursor, 1));
            p.setBrush(Qt::NoBrush);
            // A one-pixel outline reaches one pixel past its rectangle to the right and below, so
            // the box is shrunk to stay inside the cell.
            p.drawRect(box.adjusted(0, 0, -1, -1));
        } else if (decor.cursorShape == 2) {
            // bottom() is the last pixel row inside the box, so starting one above it fills the
            // lowest two.
            p.fillRect(QRect(box.left(), box.bottom() - 1, box.width(), 2), theme_.cursor);
        } else if (decor.cursorShape == 3) {
            p.fillRect(QRect(box.left(), box.top(), 2, box.height()), theme_.cursor);
        } else {
            p.fillRect(box, theme_.cursor);
            if (!cell.text.isEmpty() && cell.width != 0 && !cell.hidden) {
                // The character under the block reads in the background colour.
                p.setPen(theme_.background);
                p.setFont(m_.fontFor(cell.bold, cell.italic));
                // Uses the same position as the text pass above, so the character does not jump
                // when the block moves over it.
                p.drawText(QPointF(onGrid(cell) ? m_.cellWidth * col : m_.x(col), baseY), cell.text);
                ++textCalls_;
            }
        }
    }
}
