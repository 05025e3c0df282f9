/*
 * Finds the start of each line once, in the constructor; painting, hit testing and copying then go
 * through those offsets and decode the lines they need. Mouse and key handlers move two positions,
 * the anchor and the cursor, and ask for a repaint; the two are put in order when read, so a
 * selection may run backwards. The scroll bars hold pixel offsets, which paintEvent subtracts and
 * posAt adds back, so both must use the same padding, gutter and row height.
 */
#include "ui/project/files/code_view.h"

#include "core/text/i18n.h"
#include "ui/kit/style.h"
#include "ui/project/files/style_files.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <cstring>

namespace {
constexpr int gapAfterGutter = 12;
// Columns past the content width are never visible; painting stops there.
constexpr qsizetype paintedColumns = 480;

QFont codeFont()
{
    return AppFonts::mono(12.5);
}
} // namespace

CodeView::CodeView(const QString &text, std::optional<int> focusLine, QWidget *parent)
    : CodeView(text.toUtf8(), focusLine, parent)
{
}

CodeView::CodeView(const QByteArray &utf8, std::optional<int> focusLine, QWidget *parent)
    : QAbstractScrollArea(parent), m_bytes(utf8), m_focus(focusLine)
{
    setObjectName(QStringLiteral("codeView"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    // Room for lines of about 40 bytes; a wrong guess costs a reallocation or some spare memory,
    // nothing else.
    m_starts.reserve(m_bytes.size() / 40 + 1);
    m_starts.append(0);
    const char *d = m_bytes.constData();
    const char *end = d + m_bytes.size();
    // A newline opens a new line even at the very end: "a\nb\n" gives the starts 0, 2 and 4, the
    // last one an empty line. An empty text still has the start 0, so there is at least one line,
    // which posAt and selectAll rely on.
    for (const char *p = d; p < end;) {
        const void *nl = std::memchr(p, '\n', size_t(end - p));
        if (!nl)
            break;
        p = static_cast<const char *>(nl) + 1;
        m_starts.append(p - d);
    }
    // Column arithmetic multiplies by this one width, so it holds only while the code font is
    // monospaced.
    m_charWidth = QFontMetricsF(codeFont()).horizontalAdvance(QLatin1Char('M'));
    verticalScrollBar()->setSingleStep(rowHeight);
    horizontalScrollBar()->setSingleStep(int(m_charWidth * 4));
    updateScrollBars();
}

QString CodeView::lineText(qsizetype index) const
{
    if (index < 0 || index >= m_starts.size())
        return {};
    const qsizetype start = m_starts.at(index);
    // One less than the next start leaves the newline out; a carriage return before it stays in
    // the text.
    const qsizetype end = index + 1 < m_starts.size() ? m_starts.at(index + 1) - 1 : m_bytes.size();
    return QString::fromUtf8(m_bytes.constData() + start, end - start);
}

int CodeView::gutterWidthFor(qsizetype lines)
{
    // The gutter is as wide as the largest line number needs: 1234 lines have 4 digits, so 4 * 8 +
    // 16 = 48 pixels.
    int digits = 1;
    for (qsizetype n = lines; n >= 10; n /= 10)
        ++digits;
    return digits * 8 + 16;
}

int CodeView::gutterWidth() const { return gutterWidthFor(m_starts.size()); }

void CodeView::setFocusLine(std::optional<int> line)
{
    if (line == m_focus)
        return;
    m_focus = line;
    viewport()->update();
}

int CodeView::scrollOffset() const { return verticalScrollBar()->value(); }
int CodeView::maxScrollOffset() const { return verticalScrollBar()->maximum(); }

void CodeView::updateScrollBars()
{
    // For 100 lines this is 1816 pixels, so in a viewport 600 high the range ends at 1216.
    const qint64 total = qint64(m_starts.size()) * rowHeight + 2 * padding;
    // A scroll bar holds an int; files beyond two billion pixels of rows cannot exist here
    // (the text itself would be larger than a QString holds).
    verticalScrollBar()->setRange(0, int(qBound<qint64>(qint64(0), total - viewport()->height(), qint64(INT_MAX))));
    verticalScrollBar()->setPageStep(viewport()->height());
    horizontalScrollBar()->setRange(0, qMax(0, contentWidth - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void CodeView::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    updateScrollBars();
}

void CodeView::showEvent(QShowEvent *e)
{
    QAbstractScrollArea::showEvent(e);
    if (m_revealed || !m_focus)
        return;
    // Set once and kept, so hiding and showing the view again does not take the person back to the
    // focus line.
    m_revealed = true;
    // After the first frame, when the viewport has its size.
    QTimer::singleShot(0, this, [this] { revealFocusLine(); });
}

void CodeView::revealFocusLine()
{
    if (!m_focus)
        return;
    // The range has to be current first, because the value set below is limited to its maximum.
    updateScrollBars();
    const qint64 target = (qint64(*m_focus) - 5) * rowHeight;
    verticalScrollBar()->setValue(int(qBound<qint64>(qint64(0), target, qint64(verticalScrollBar()->maximum()))));
}

double CodeView::xOfColumn(const QString &line, qsizetype column) const
{
    // Monospace with tabs to the next multiple of four columns.
    qsizetype cells = 0;
    // The column can lie past the end, since paintEvent passes lines cut to paintedColumns; the
    // result is then the end of the cut line.
    const qsizetype n = qMin(column, line.size());
    // In "a\tb" the letter a fills cell 0, the tab runs on to cell 4 and b ends at 5. columnAt and
    // the painter's tab stops use the same four cells.
    for (qsizetype i = 0; i < n; ++i)
        cells = line.at(i) == QLatin1Char('\t') ? (cells / 4 + 1) * 4 : cells + 1;
    return double(cells) * m_charWidth;
}

qsizetype CodeView::columnAt(const QString &line, double x) const
{
    qsizetype cells = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const qsizetype next = line.at(i) == QLatin1Char('\t') ? (cells / 4 + 1) * 4 : cells + 1;
        // The middle of a character decides on which side of it the position falls: with cells 8
        // pixels wide, x = 3 gives column 0 and x = 5 gives column 1.
        const double mid = (double(cells) + double(next - cells) / 2) * m_charWidth;
        if (x < mid)
            return i;
        cells = next;
    }
    return line.size();
}

CodeView::Pos CodeView::posAt(const QPoint &p) const
{
    const qint64 y = qint64(p.y()) + verticalScrollBar()->value() - padding;
    Pos pos;
    pos.line = qBound<qint64>(qint64(0), y / rowHeight, qint64(m_starts.size() - 1));
    if (y < 0) {
        pos.line = 0;
        pos.column = 0;
        return pos;
    }
    const QString line = lineText(pos.line);
    // The reverse of textX in paintEvent; a point in the gutter comes out negative and means
    // column 0.
    const double x = p.x() + horizontalScrollBar()->value() - gutterWidth() - gapAfterGutter;
    pos.column = x <= 0 ? 0 : columnAt(line, x);
    return pos;
}

void CodeView::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    const Theme &t = theme();
    p.fillRect(viewport()->rect(), t.surface);
    const QFont font = codeFont();
    p.setFont(font);
    const int gutter = gutterWidth();
    const int sx = horizontalScrollBar()->value();
    const qint64 sy = verticalScrollBar()->value();
    // Scrolled to 100 in a viewport 300 high, the rows run from 92 / 18 = 5 to 392 / 18 = 21, both
    // partly visible ones included.
    const qint64 first = qMax<qint64>(0, (sy - padding) / rowHeight);
    const qint64 last = qMin<qint64>(m_starts.size() - 1, (sy - padding + viewport()->height()) / rowHeight);
    const Pos selFrom = qMin(m_anchor, m_cursor), selTo = qMax(m_anchor, m_cursor);
    const bool hasSel = !(m_anchor == m_cursor);
    QTextOption opt;
    opt.setWrapMode(QTextOption::NoWrap);
    opt.setTabStopDistance(m_charWidth * 4);
    const double textX = gutter + gapAfterGutter - sx;
    m_paintedRows = 0;
    for (qint64 i = first; i <= last; ++i) {
        const int y = int(padding + i * rowHeight - sy);
        const QRect row(0, y, viewport()->width(), rowHeight);
        if (m_focus && *m_focus == i + 1)
            p.fillRect(row, FilesStyle::focusLine());
        const QString full = lineText(i);
        const QString line = full.left(paintedColumns);
        if (hasSel && i >= selFrom.line && i <= selTo.line) {
            const double x0 = i == selFrom.line ? xOfColumn(line, selFrom.column) : 0;
            // A line whose newline is selected too gets one more cell of colour, so even an empty
            // line shows as selected.
            const double x1 = i == selTo.line ? xOfColumn(line, selTo.column) : xOfColumn(line, line.size()) + m_charWidth;
            p.fillRect(QRectF(textX + x0, y, qMax(0.0, x1 - x0), rowHeight), t.selection);
        }
        p.setPen(t.text);
        p.drawText(QRectF(textX, y, contentWidth, rowHeight), line, opt);
        ++m_paintedRows;
    }
    // The gutter stays put while the text scrolls sideways.
    p.fillRect(QRect(0, 0, gutter, viewport()->height()), t.surface);
    p.setPen(t.hint);
    // A second pass, because filling the gutter after the text also wiped the focus colour there.
    for (qint64 i = first; i <= last; ++i) {
        const int y = int(padding + i * rowHeight - sy);
        if (m_focus && *m_focus == i + 1)
            p.fillRect(QRect(0, y, gutter, rowHeight), FilesStyle::focusLine());
        p.drawText(QRect(0, y, gutter - 4, rowHeight), Qt::AlignRight | Qt::AlignVCenter, QString::number(i + 1));
    }
}

void CodeView::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const Pos p = posAt(e->position().toPoint());
    m_cursor = p;
    // With Shift held the anchor stays, so the click extends the selection from where it began.
    if (!(e->modifiers() & Qt::ShiftModifier))
        m_anchor = p;
    m_selecting = true;
    viewport()->update();
}

void CodeView::mouseMoveEvent(QMouseEvent *e)
{
    if (!m_selecting)
        return;
    m_cursor = posAt(e->position().toPoint());
    viewport()->update();
}

void CodeView::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        m_selecting = false;
}

void CodeView::mouseDoubleClickEvent(QMouseEvent *e)
{
    // Qt sends this event in place of the second press, so m_selecting stays false and moving the
    // mouse before the release leaves the word selected.
    const Pos p = posAt(e->position().toPoint());
    const QString line = lineText(p.line);
    qsizetype a = p.column, b = p.column;
    auto word = [&](qsizetype i) { return i >= 0 && i < line.size() && (line.at(i).isLetterOrNumber() || line.at(i) == QLatin1Char('_')); };
    // Both ends grow until word() refuses, which it also does outside the line: column 3 in
    // "foo_bar(1)" selects 0 to 7. Between two non-word characters the ends stay equal and nothing
    // is selected.
    while (word(a - 1))
        --a;
    while (word(b))
        ++b;
    m_anchor = {p.line, a};
    m_cursor = {p.line, b};
    viewport()->update();
}

QString CodeView::selectedText() const
{
    if (m_anchor == m_cursor)
        return {};
    const Pos from = qMin(m_anchor, m_cursor), to = qMax(m_anchor, m_cursor);
    if (from.line == to.line)
        return lineText(from.line).mid(from.column, to.column - from.column);
    // Columns count UTF-16 units of a decoded line; the lines between are taken whole.
    const QString first = lineText(from.line);
    const QString last = lineText(to.line);
    // The whole lines between bring their own newlines, so just the one after the first line is
    // added by hand. For two adjacent lines both offsets are equal and this part is empty.
    const qsizetype midStart = m_starts.at(from.line + 1);
    const qsizetype midEnd = m_starts.at(to.line);
    return first.mid(from.column) + QLatin1Char('\n') +
           QString::fromUtf8(m_bytes.constData() + midStart, midEnd - midStart) + last.left(to.column);
}

void CodeView::selectAll()
{
    m_anchor = {0, 0};
    m_cursor = {m_starts.size() - 1, lineText(m_starts.size() - 1).size()};
    viewport()->update();
}

void CodeView::copy() const
{
    const QString s = selectedText();
    // Copying without a selection leaves the clipboard as it was.
    if (!s.isEmpty())
        QApplication::clipboard()->setText(s);
}

void CodeView::keyPressEvent(QKeyEvent *e)
{
    if (e->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    if (e->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    if (e->matches(QKeySequence::MoveToStartOfDocument)) {
        verticalScrollBar()->setValue(0);
        return;
    }
    if (e->matches(QKeySequence::MoveToEndOfDocument)) {
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        return;
    }
    // The base class scrolls for the arrow and page keys.
    QAbstractScrollArea::keyPressEvent(e);
}

void CodeView::contextMenuEvent(QContextMenuEvent *e)
{
    QMenu menu(this);
    QAction *copyAct = menu.addAction(::tr(QStringLiteral("Copy")), this, [this] { copy(); });
    copyAct->setEnabled(!(m_anchor == m_cursor));
    menu.addAction(::tr(QStringLiteral("Select all")), this, [this] { selectAll(); });
    menu.exec(e->globalPos());
}

void CodeView::changeEvent(QEvent *e)
{
    QAbstractScrollArea::changeEvent(e);
    // Selection and hit testing depend on this width, so it is measured again when the font or
    // style may have changed.
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
        m_charWidth = QFontMetricsF(codeFont()).horizontalAdvance(QLatin1Char('M'));
}
