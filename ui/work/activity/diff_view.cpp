/*
 * Paints diff rows of one fixed height and lets the user scroll, select and copy them. Positions
 * in a selection are a row and a column in the original text: hit turns a mouse point into one,
 * paintEvent turns it back into pixels through prefixWidth, and selectedText cuts the original
 * rows with it. The widest row is measured once and kept in m_width, so whatever changes the rows,
 * the number shown or the font must set it to -1 before calling syncScrollBars. After that come
 * updateGeometry, for the host's layout, and a repaint. Vertical scrolling is either the view's
 * own or left to the host, as m_scrolls says.
 */
#include "ui/work/activity/diff_view.h"

#include "core/text/i18n.h"
#include "ui/kit/style.h"
#include "ui/work/activity/style_activity.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace {
// Rows are drawn as diffRowText shows them; selection columns still count the original characters.
bool plainAscii(const QString &text)
{
    // Tabs would fail this test, but lineWidth passes text in which diffRowText has already
    // replaced them.
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    return true;
}

QString moreLinesText(int n)
{
    return ::tr(n == 1 ? QStringLiteral("+{n} more line") : QStringLiteral("+{n} more lines"), {{QStringLiteral("n"), n}});
}
} // namespace

DiffView::DiffView(QList<DiffLine> lines, int maxLines, QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With a fixed vertical policy the height comes from sizeHint, which is the full content
    // height while the host does the scrolling.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(false);
    // Tracking delivers move events with no button held, which mouseMoveEvent needs to change the
    // cursor over the footer.
    viewport()->setMouseTracking(true);
    setLines(std::move(lines), maxLines);
    // A theme change can alter the font and so each measured width; restyle measures again.
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, &DiffView::restyle);
}

void DiffView::setLines(QList<DiffLine> lines, int maxLines)
{
    m_lines = std::move(lines);
    // A negative limit becomes 0: no rows show and the footer stands for all of them.
    m_maxLines = qMax(0, maxLines);
    m_all = false;
    // This has to come before syncScrollBars, which reads contentWidth and would otherwise take
    // the range from the old rows.
    m_width = -1;
    // Old positions could point past the end of the new rows, so the selection and any drag in
    // progress end here.
    m_anchor = m_caret = Pos{};
    m_selecting = false;
    syncScrollBars();
    updateGeometry();
    viewport()->update();
}

int DiffView::shownRows() const
{
    return m_all ? int(m_lines.size()) : qMin(int(m_lines.size()), m_maxLines);
}

void DiffView::showAll()
{
    // Returning early means allShown is emitted only when hidden rows really came into view.
    if (m_all || hiddenRows() == 0)
        return;
    m_all = true;
    // The rows just revealed were not part of the last measurement and may be wider.
    m_width = -1;
    syncScrollBars();
    updateGeometry();
    viewport()->update();
    Q_EMIT allShown();
}

void DiffView::setVerticalScrolling(bool on)
{
    m_scrolls = on;
    setVerticalScrollBarPolicy(on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, on ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    syncScrollBars();
    updateGeometry();
}

int DiffView::rowHeight() const { return ActivityStyle::diffRowHeight(); }

// The 6 extra pixels are split around the text: paintEvent draws it 3 pixels lower than in a
// normal row.
int DiffView::footerHeight() const { return hiddenRows() > 0 ? rowHeight() + 6 : 0; }

int DiffView::contentHeight() const { return shownRows() * rowHeight() + footerHeight(); }

double DiffView::lineWidth(const QString &text) const
{
    const QFontMetricsF fm(ActivityStyle::diffFont());
    const QString shown = diffRowText(text);
    // In a fixed-pitch font, printable ASCII has one width per character, so a multiplication
    // replaces shaping the text. QFontInfo describes the font really in use, not the one asked
    // for. A cut row ends in "…", which is not ASCII, and is measured in full.
    if (QFontInfo(ActivityStyle::diffFont()).fixedPitch() && plainAscii(shown))
        return shown.size() * fm.horizontalAdvance(QLatin1Char('M'));
    return fm.horizontalAdvance(shown);
}

// Columns past the cut all sit at the end of the drawn row, after its "…".
double DiffView::prefixWidth(const QString &text, int col) const { return lineWidth(text.left(qMin(col, diffRowChars + 1))); }

int DiffView::contentWidth() const
{
    // Measuring visits every shown row, so it runs only when the cache is -1. Hidden rows do not
    // count, but the footer text does, since it too must be reachable by scrolling sideways.
    if (m_width < 0) {
        double widest = 0;
        const int n = shownRows();
        for (int i = 0; i < n; ++i)
            widest = qMax(widest, lineWidth(m_lines[i].text));
        if (hiddenRows() > 0)
            widest = qMax(widest, QFontMetricsF(ActivityStyle::diffFont()).horizontalAdvance(moreLinesText(hiddenRows())));
        m_width = int(std::ceil(widest)) + 2 * ActivityStyle::diffInset;
    }
    return m_width;
}

void DiffView::syncScrollBars()
{
    const int w = contentWidth();
    // When the content is narrower than the viewport the maximum is 0, and the as-needed policy
    // hides the bar.
    horizontalScrollBar()->setRange(0, qMax(0, w - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(20);
    if (m_scrolls) {
        verticalScrollBar()->setRange(0, qMax(0, contentHeight() - viewport()->height()));
        verticalScrollBar()->setPageStep(viewport()->height());
        verticalScrollBar()->setSingleStep(rowHeight());
    } else {
        // An empty range also keeps the value at 0, so no old offset survives when the view stops
        // scrolling by itself.
        verticalScrollBar()->setRange(0, 0);
    }
}

void DiffView::restyle()
{
    m_width = -1;
    syncScrollBars();
    updateGeometry();
    viewport()->update();
}

QSize DiffView::sizeHint() const
{
    // A horizontal bar takes its height from the viewport, so it is added here; otherwise it would
    // take the place of the last row.
    const int bar = contentWidth() > width() ? horizontalScrollBar()->sizeHint().height() : 0;
    if (m_scrolls)
        return {qMin(contentWidth(), 800), qMin(contentHeight() + bar, 600)};
    return {qMin(contentWidth(), 800), contentHeight() + bar};
}

QSize DiffView::minimumSizeHint() const
{
    if (m_scrolls)
        return {60, rowHeight() * 3};
    // Without its own vertical scrolling, rows squeezed out by a layout could not be reached, so
    // the minimum is the full height.
    return {60, sizeHint().height()};
}

void DiffView::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    // The old range must be read before syncScrollBars replaces it, or the comparison below would
    // never see a change.
    const bool hadBar = horizontalScrollBar()->maximum() > 0;
    syncScrollBars();
    // Whether a horizontal bar is needed depends on the width: let the host make room for it.
    if (!m_scrolls && hadBar != (horizontalScrollBar()->maximum() > 0))
        updateGeometry();
}

// paintEvent works out each position from the scroll bar values, so a repaint is all that a scroll
// needs.
void DiffView::scrollContentsBy(int, int) { viewport()->update(); }

void DiffView::paintEvent(QPaintEvent *e)
{
    QPainter p(viewport());
    const QRectF frame = QRectF(viewport()->rect());
    QPainterPath clip;
    clip.addRoundedRect(frame, ActivityStyle::diffRadius, ActivityStyle::diffRadius);
    p.setRenderHint(QPainter::Antialiasing);
    // The clip holds for everything drawn after it, so row colours and selection keep within the
    // rounded corners too.
    p.setClipPath(clip);
    p.fillRect(frame, ActivityStyle::blockFill());
    p.setRenderHint(QPainter::Antialiasing, false);

    const int rh = rowHeight();
    const int dx = horizontalScrollBar()->value();
    const int dy = m_scrolls ? verticalScrollBar()->value() : 0;
    const int n = shownRows();
    const QRect area = e->rect();
    // Only rows crossing the dirty area are drawn. With a row height of 20, dy at 50 and an area
    // from 0 to 99, first is 2 and last is 7. With no rows last is -1 and the loop does not run.
    const int first = qMax(0, (area.top() + dy) / rh);
    const int last = qMin(n - 1, (area.bottom() + dy) / rh);
    // Row colours must span the wider of viewport and content, as they start at -dx and would
    // otherwise end early once scrolled sideways.
    const int width = qMax(viewport()->width(), contentWidth());

    const QFont font = ActivityStyle::diffFont();
    p.setFont(font);
    const QFontMetricsF fm(font);
    const double baseline = (rh - fm.height()) / 2 + fm.ascent();
    const bool sel = hasSelection();
    // A drag upwards leaves the caret before the anchor, so the two are ordered before use.
    const Pos a = qMin(m_anchor, m_caret), b = qMax(m_anchor, m_caret);

    m_lastPainted = 0;
    m_lastPaintedTexts.clear();
    for (int i = first; i <= last; ++i) {
        const DiffLine &line = m_lines[i];
        const int y = i * rh - dy;
        const QColor bg = ActivityStyle::diffRow(line.kind);
        if (bg.alpha() > 0)
            p.fillRect(QRect(-dx, y, width, rh), bg);
        if (sel && i >= a.row && i <= b.row) {
            const double x0 = i == a.row ? prefixWidth(line.text, a.col) : 0;
            // Rows that the selection runs past get one extra blank of width, which stands for the
            // line break and keeps an empty row in the middle visible as selected.
            const double x1 = i == b.row ? prefixWidth(line.text, b.col) : lineWidth(line.text) + fm.horizontalAdvance(QLatin1Char(' '));
            p.fillRect(QRectF(ActivityStyle::diffInset - dx + x0, y, x1 - x0, rh), ActivityStyle::selection());
        }
        p.setPen(ActivityStyle::text());
        const QString text = diffRowText(line.text);
        p.drawText(QPointF(ActivityStyle::diffInset - dx, y + baseline), text);
        m_lastPaintedTexts.append(text);
        ++m_lastPainted;
    }
    if (hiddenRows() > 0) {
        const int y = n * rh - dy;
        // The footer is not in the row loop, so it needs its own test against the dirty area.
        if (y < area.bottom() + 1 && y + footerHeight() > area.top()) {
            p.setPen(ActivityStyle::link());
            p.drawText(QPointF(ActivityStyle::diffInset - dx, y + 3 + baseline), moreLinesText(hiddenRows()));
        }
    }
}

DiffView::Pos DiffView::hit(const QPoint &at) const
{
    const int n = shownRows();
    // The default Pos has row -1, which hasSelection and the mouse handlers read as "no position".
    if (n == 0)
        return {};
    const int dy = m_scrolls ? verticalScrollBar()->value() : 0;
    // Points above or below the rows go to the first or last one, so a drag may leave the view and
    // still give a valid row.
    const int row = qBound(0, (at.y() + dy) / rowHeight(), n - 1);
    const QString &text = m_lines[row].text;
    const double x = at.x() + horizontalScrollBar()->value() - ActivityStyle::diffInset;
    // Right of a cut row's "…": its end, so a drag there takes the whole row.
    if (text.size() > diffRowChars && x >= lineWidth(text))
        return {row, int(text.size())};
    // The column whose left edge is nearest: binary search over prefix widths.
    int lo = 0, hi = int(qMin<qsizetype>(text.size(), diffRowChars));
    while (lo < hi) {
        // Rounding up is what ends the loop: with lo 3 and hi 4, mid is 4, while rounding down
        // would give 3 and lo would never move.
        const int mid = (lo + hi + 1) / 2;
        // A column is passed once x reaches the middle of the character before it. With characters
        // 8 wide, the second one spans 8 to 16: x = 11 gives column 1 and x = 13 gives column 2.
        if (prefixWidth(text, mid) - (prefixWidth(text, mid) - prefixWidth(text, mid - 1)) / 2 <= x)
            lo = mid;
        else
            hi = mid - 1;
    }
    // A column between the halves of a surrogate pair would let a copy take half a character, so
    // it moves in front of the pair.
    if (lo > 0 && lo < text.size() && text.at(lo - 1).isHighSurrogate())
        --lo;
    return {row, lo};
}

bool DiffView::overFooter(const QPoint &at) const
{
    if (hiddenRows() == 0)
        return false;
    const int dy = m_scrolls ? verticalScrollBar()->value() : 0;
    // Everything below the last shown row counts, not just the footer's own height.
    return at.y() + dy >= shownRows() * rowHeight();
}

void DiffView::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    // This test comes before hit, which would turn a click on the footer into a position in the
    // last row.
    if (overFooter(e->position().toPoint())) {
        showAll();
        return;
    }
    const Pos at = hit(e->position().toPoint());
    // Shift keeps the old anchor so that the selection extends, but only if there is one; after
    // setLines or clearSelection the click has to set it.
    if (!(e->modifiers() & Qt::ShiftModifier) || m_anchor.row < 0)
        m_anchor = at;
    m_caret = at;
    m_selecting = true;
    viewport()->update();
}

void DiffView::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint at = e->position().toPoint();
    // The cursor is set before the early return, so it also changes while merely hovering.
    viewport()->setCursor(overFooter(at) ? Qt::PointingHandCursor : Qt::IBeamCursor);
    if (!m_selecting)
        return;
    m_caret = hit(at);
    // Dragging past an edge scrolls, so a selection can reach rows and columns out of sight.
    if (at.x() > viewport()->width())
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + 20);
    else if (at.x() < 0)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - 20);
    if (m_scrolls) {
        if (at.y() > viewport()->height())
            verticalScrollBar()->setValue(verticalScrollBar()->value() + rowHeight());
        else if (at.y() < 0)
            verticalScrollBar()->setValue(verticalScrollBar()->value() - rowHeight());
    }
    viewport()->update();
}

void DiffView::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        m_selecting = false;
}

void DiffView::mouseDoubleClickEvent(QMouseEvent *e)
{
    // A double click selects the whole row.
    const Pos at = hit(e->position().toPoint());
    if (at.row < 0 || overFooter(e->position().toPoint()))
        return;
    // m_selecting is not set here, so moving the mouse before the button is released leaves the
    // whole row selected.
    m_anchor = {at.row, 0};
    m_caret = {at.row, int(m_lines[at.row].text.size())};
    viewport()->update();
}

bool DiffView::hasSelection() const
{
    // A plain click puts both ends on the same position, which counts as no selection.
    return m_anchor.row >= 0 && m_caret.row >= 0 && !(m_anchor == m_caret);
}

QString DiffView::selectedText() const
{
    if (!hasSelection())
        return {};
    const Pos a = qMin(m_anchor, m_caret), b = qMax(m_anchor, m_caret);
    QStringList parts;
    for (int i = a.row; i <= b.row && i < m_lines.size(); ++i) {
        // The original row is read, not the drawn one, so tabs and characters past the cut are
        // copied. Going from column 2 of "+abc" to column 3 of "+def" gives "bc" and "+de",
        // markers included.
        const QString &t = m_lines[i].text;
        const int from = i == a.row ? a.col : 0;
        const int to = i == b.row ? b.col : int(t.size());
        parts.append(t.mid(from, to - from));
    }
    return parts.join(QLatin1Char('\n'));
}

void DiffView::selectAll()
{
    const int n = shownRows();
    if (n == 0)
        return;
    m_anchor = {0, 0};
    m_caret = {n - 1, int(m_lines[n - 1].text.size())};
    viewport()->update();
}

void DiffView::clearSelection()
{
    m_anchor = m_caret = Pos{};
    viewport()->update();
}

void DiffView::copy() const
{
    // With nothing selected the clipboard keeps what it had.
    if (hasSelection())
        QApplication::clipboard()->setText(selectedText());
}

void DiffView::keyPressEvent(QKeyEvent *e)
{
    if (e->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    if (e->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    // Once no rows are hidden, these keys go on to the base class like any other.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) && hiddenRows() > 0) {
        showAll();
        return;
    }
    // Escape is used up only when there is a selection to clear; otherwise it passes on, so a host
    // can still react to it.
    if (e->key() == Qt::Key_Escape && hasSelection()) {
        clearSelection();
        return;
    }
    if (!m_scrolls && (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down || e->key() == Qt::Key_PageUp
                       || e->key() == Qt::Key_PageDown || e->key() == Qt::Key_Home || e->key() == Qt::Key_End)) {
        // An ignored key event goes on to the parent widget. Left and Right are not in this test
        // and reach the base class, which scrolls sideways.
        e->ignore();   // the host scrolls vertically
        return;
    }
    QAbstractScrollArea::keyPressEvent(e);
}

void DiffView::wheelEvent(QWheelEvent *e)
{
    const QPoint d = e->angleDelta();
    const bool sideways = qAbs(d.x()) > qAbs(d.y()) || (e->modifiers() & Qt::ShiftModifier);
    if (sideways) {
        // Shift with an ordinary wheel may report only a vertical delta, so that one is used when
        // x is 0. A usual notch of 120 moves the view 60 pixels.
        const int step = d.x() != 0 ? d.x() : d.y();
        const int before = horizontalScrollBar()->value();
        horizontalScrollBar()->setValue(before - step / 2);
        // An unchanged value means the bar is at its end or there is nothing to scroll; the event
        // is then ignored so that the host may use it.
        if (horizontalScrollBar()->value() != before) {
            e->accept();
            return;
        }
        e->ignore();
        return;
    }
    if (!m_scrolls) {
        e->ignore();   // vertical wheel belongs to the host
        return;
    }
    QAbstractScrollArea::wheelEvent(e);
}

void DiffView::contextMenuEvent(QContextMenuEvent *e)
{
    QMenu menu(this);
    QAction *copyAction = menu.addAction(::tr(QStringLiteral("Copy")));
    copyAction->setEnabled(hasSelection());
    QAction *allAction = menu.addAction(::tr(QStringLiteral("Select all")));
    // exec waits until the menu closes and returns null when it is dismissed, which matches
    // neither action.
    QAction *chosen = menu.exec(e->globalPos());
    if (chosen == copyAction)
        copy();
    else if (chosen == allAction)
        selectAll();
    // Focus is taken after the menu has closed, so the keyboard shortcuts act on this view next.
    setFocus(Qt::OtherFocusReason);
}
