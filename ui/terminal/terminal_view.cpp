/*
 * Shows a terminal session as a grid of cells and turns keys, mouse, input method and clipboard
 * into input for that session. Output arrives through onChanged, which starts two timers; flush
 * then takes the session's damage, adjusts the scroll offset and selection and requests repaints,
 * and paintEvent draws the affected rows through TerminalPainter. Scrolling rests on offset_, the
 * number of lines the view stands above the live screen, with 0 meaning the bottom. Selections are
 * stored as absolute line numbers (lines scrolled so far plus screen row), so they stay on their
 * text while output moves it. Size changes reach the session through fit, delayed by a settle
 * timer or by an explicit hold.
 */
#include "ui/terminal/terminal_view.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleHints>

#include <algorithm>
#include <cmath>

namespace {
constexpr QChar kEsc(0x1b);

TerminalKeyAction act(TerminalKeyAction::Kind kind, int amount = 0)
{
    TerminalKeyAction a;
    a.kind = kind;
    a.amount = amount;
    return a;
}

TerminalKeyAction textAct(const QString &text)
{
    TerminalKeyAction a;
    a.kind = TerminalKeyAction::Text;
    a.text = text;
    return a;
}

TerminalKeyAction keyAct(TermKey key, int modifiers)
{
    TerminalKeyAction a;
    a.kind = TerminalKeyAction::Key;
    a.key = key;
    a.modifiers = modifiers;
    return a;
}

// Control characters as xterm sends them for Ctrl with a letter or one of the punctuation keys
// that have one; -1 when the key has none.
int controlByte(int key)
{
    // Letters map to 1 through 26, so Ctrl+C gives 3. Shift plays no part here, so Ctrl+Shift+A
    // yields the same byte as Ctrl+A.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return key - Qt::Key_A + 1;
    switch (key) {
    case Qt::Key_Space:
    case Qt::Key_At:
    case Qt::Key_2:
        return 0x00;
    case Qt::Key_BracketLeft:
    case Qt::Key_3:
        return 0x1b;
    case Qt::Key_Backslash:
    case Qt::Key_4:
        return 0x1c;
    case Qt::Key_BracketRight:
    case Qt::Key_5:
        return 0x1d;
    case Qt::Key_AsciiCircum:
    case Qt::Key_6:
        return 0x1e;
    case Qt::Key_Underscore:
    case Qt::Key_Minus:
    case Qt::Key_Slash:
    case Qt::Key_7:
        return 0x1f;
    case Qt::Key_Question:
    case Qt::Key_8:
        return 0x7f;
    default:
        return -1;
    }
}

// Keys that are sent as a TermKey rather than as characters. An empty result tells
// terminalKeyAction to go on to control characters and plain text.
std::optional<TermKey> namedKey(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return TermKey::Enter;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return TermKey::Tab;
    case Qt::Key_Backspace: return TermKey::Backspace;
    case Qt::Key_Escape: return TermKey::Escape;
    case Qt::Key_Up: return TermKey::Up;
    case Qt::Key_Down: return TermKey::Down;
    case Qt::Key_Left: return TermKey::Left;
    case Qt::Key_Right: return TermKey::Right;
    case Qt::Key_Insert: return TermKey::Insert;
    case Qt::Key_Delete: return TermKey::Delete;
    case Qt::Key_Home: return TermKey::Home;
    case Qt::Key_End: return TermKey::End;
    case Qt::Key_PageUp: return TermKey::PageUp;
    case Qt::Key_PageDown: return TermKey::PageDown;
    default: break;
    }
    // Relies on F1 to F12 being consecutive in both enums: F5 is four past Qt::Key_F1 and so
    // becomes four past TermKey::F1.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return TermKey(int(TermKey::F1) + (key - Qt::Key_F1));
    return std::nullopt;
}

// Decides whether a cell belongs to a word for double-click selection. The first UTF-16 unit
// decides, so combining marks after it do not matter, and a high surrogate counts as a word
// character whatever the full character is. An empty cell is a gap between words.
bool isWordChar(const QString &text)
{
    if (text.isEmpty())
        return false;
    const QChar c = text.at(0);
    if (c.isLetterOrNumber() || c.isHighSurrogate())
        return true;
    // Paths, addresses and options select as one word.
    return QStringView(u"-_./~:@%+#?&=,").contains(c);
}
} // namespace

// Turns a key press into an action without touching the view, so event() can ask what a key would
// do before keyPressEvent does it. The order matters: the view's own shortcuts are tested first,
// then named keys, then control characters, then typed text. Without that order Ctrl+Shift+C would
// be sent as byte 3 instead of copying. An action left at its default means the terminal has no
// use for the key.
TerminalKeyAction terminalKeyAction(int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    TerminalKeyAction a;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool alt = modifiers & Qt::AltModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    if (modifiers & Qt::MetaModifier)
        return a;
    if (ctrl && shift && !alt && key == Qt::Key_C)
        return act(TerminalKeyAction::Copy);
    if ((ctrl && shift && !alt && key == Qt::Key_V) || (shift && !ctrl && !alt && key == Qt::Key_Insert))
        return act(TerminalKeyAction::Paste);
    // With Shift alone these keys scroll the view and never reach the program. Adding Ctrl or Alt
    // skips this block, and the key goes to the session with its modifiers. Positive amounts move
    // towards older lines.
    if (shift && !ctrl && !alt) {
        switch (key) {
        case Qt::Key_PageUp: return act(TerminalKeyAction::ScrollPages, 1);
        case Qt::Key_PageDown: return act(TerminalKeyAction::ScrollPages, -1);
        case Qt::Key_Home: return act(TerminalKeyAction::ScrollTop);
        case Qt::Key_End: return act(TerminalKeyAction::ScrollBottom);
        default: break;
        }
    }
    // Alt is expressed as an escape character in front of the text, so Alt+B sends ESC followed by
    // b. Named keys carry Alt in their modifier bits instead, except Ctrl+Backspace, which is sent
    // as text.
    const QString escape = alt ? QString(kEsc) : QString();
    if (const std::optional<TermKey> named = namedKey(key)) {
        int mods = (shift ? TermShift : 0) | (alt ? TermAlt : 0) | (ctrl ? TermCtrl : 0);
        switch (*named) {
        case TermKey::Enter:
            // Shells read the modified forms as stray characters; Enter is Enter.
            mods &= TermAlt;
            break;
        case TermKey::Backspace:
            if (ctrl)
                return textAct(escape + QChar(0x08));
            mods &= TermAlt;
            break;
        case TermKey::Tab:
            mods &= TermShift | TermAlt;
            // Qt reports Shift+Tab as its own key, Backtab. Both map to TermKey::Tab, so Shift is
            // set here even if the event did not carry it.
            if (key == Qt::Key_Backtab)
                mods |= TermShift;
            break;
        default:
            break;
        }
        return keyAct(*named, mods);
    }
    // Handled before the event's text because platforms differ in the text they supply while Ctrl
    // is held. Ctrl+Alt+A becomes ESC followed by byte 1.
    if (ctrl) {
        const int byte = controlByte(key);
        if (byte >= 0)
            return textAct(escape + QChar(byte));
    }
    QString typed = text;
    // The character is rebuilt from the key code, which equals the ASCII code for 0x20 to 0x7e.
    // Letter key codes are upper case, so without Shift they are moved to lower case: Key_B is
    // 0x42 and becomes 0x62, b. A key outside that range with no usable text, such as a lone
    // modifier, produces no action.
    if (typed.isEmpty() || (alt && (typed.at(0).unicode() < 0x20 || typed.at(0).unicode() == 0x7f))) {
        // Some platforms give no text, or a control character, while Alt is held.
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            typed = QChar(shift ? key : key - Qt::Key_A + 'a');
        else if (key >= 0x20 && key < 0x7f)
            typed = QChar(key);
        else
            return a;
    }
    if (ctrl && !alt && typed.at(0).unicode() >= 0x20)
        return a; // Ctrl with a key that has no control character: nothing to send
    return textAct(escape + typed);
}

// Prepares clipboard text for the session. Line ends of all three kinds become a single carriage
// return, the character Enter sends, so "a\r\nb\n" turns into "a\rb\r". Tabs stay, while other C0
// controls, DEL and the C1 range 0x80 to 0x9f are dropped; as ESC is among them, pasted text
// cannot carry escape sequences. Surrogates lie above these ranges, so characters made of two
// units pass whole.
QString terminalPasteText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\r') {
            out += QLatin1Char('\r');
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else if (c == u'\n') {
            out += QLatin1Char('\r');
        } else if (c == u'\t' || (c >= 0x20 && c != 0x7f && !(c >= 0x80 && c < 0xa0))) {
            out += QChar(c);
        }
    }
    return out;
}

TerminalView::TerminalView(TermSession *session, QWidget *parent)
    : QWidget(parent)
    , session_(session)
    , theme_(TerminalTheme::light())
    , metrics_(TerminalMetrics::measure(TerminalText::font(), TerminalText::lineHeight))
{
    // Qt does not clear the background of an opaque widget, so paintEvent has to cover every pixel
    // of its region, including the strips outside the cell grid.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_InputMethodEnabled);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
    setMinimumSize(int(std::ceil(metrics_.cellWidth * 4)) + style()->pixelMetric(QStyle::PM_ScrollBarExtent),
                   metrics_.cellHeight * 2);

    scrollBar_ = new QScrollBar(Qt::Vertical, this);
    scrollBar_->setCursor(Qt::ArrowCursor);
    scrollBar_->setFocusPolicy(Qt::NoFocus);
    QObject::connect(scrollBar_, &QScrollBar::valueChanged, this, &TerminalView::onScrollBar);

    quietTimer_.setSingleShot(true);
    quietTimer_.setInterval(quietMs);
    frameTimer_.setSingleShot(true);
    frameTimer_.setInterval(frameMs);
    QObject::connect(&quietTimer_, &QTimer::timeout, this, &TerminalView::onQuiet);
    QObject::connect(&frameTimer_, &QTimer::timeout, this, &TerminalView::flush);
    resizeTimer_.setSingleShot(true);
    resizeTimer_.setInterval(resizeSettleMs);
    QObject::connect(&resizeTimer_, &QTimer::timeout, this, &TerminalView::fit);

    if (session_) {
        QObject::connect(session_, &TermSession::changed, this, &TerminalView::onChanged);
        // The session announces a grown history just before changed(); one signal is enough.
        QObject::connect(session_, &QObject::destroyed, this, [this] { update(); });
        QObject::connect(session_, &TermSession::endedChanged, this, [this] { update(); });
        // Damage from before the view existed is discarded, since the first paint draws everything
        // anyway. The counters are recorded alongside it so that the first flush does not mistake
        // lines scrolled earlier for new output.
        session_->takeDamage();
        lastScrolled_ = session_->scrolledLines();
        lastCols_ = session_->columns();
        lastRows_ = session_->rows();
    }
    syncScrollBar();
}

// The pending hold calls back into this view, so it is cancelled on the clock that issued the
// handle. A handle of 0 means no hold is running.
TerminalView::~TerminalView()
{
    if (holdHandle_)
        holdClock_->cancel(holdHandle_);
}

void TerminalView::setTheme(const TerminalTheme &theme)
{
    theme_ = theme;
    update();
}

// The scroll bar's width is taken off even while the bar is hidden. The column count therefore
// stays the same when the first line of history makes the bar appear.
QRect TerminalView::gridRect() const
{
    return QRect(0, 0, std::max(0, width() - scrollBar_->width()), height());
}

QSize TerminalView::fittedSize() const
{
    const QRect grid = gridRect();
    // The small addition keeps a width of exactly N cells from losing a column when the division
    // lands just below N. With 8-pixel cells, a grid 645 pixels wide holds 80 columns and the
    // remaining 5 pixels are margin. Both dimensions are at least 1, whatever the widget's size.
    const int cols = std::max(1, int(std::floor(grid.width() / metrics_.cellWidth + 1e-6)));
    const int rows = std::max(1, grid.height() / metrics_.cellHeight);
    return {cols, rows};
}

QRect TerminalView::rowRect(int viewRow) const
{
    return QRect(0, viewRow * metrics_.cellHeight, gridRect().width(), metrics_.cellHeight);
}

// ---- output and repaint

void TerminalView::onChanged()
{
    if (!isVisible()) {
        dirtyWhileHidden_ = true;
        return;
    }
    // A flood of output repaints once per frame, not once per chunk. The pause after the last
    // chunk is measured when the quiet timer fires rather than by restarting it per chunk,
    // which would cost more than the chunk itself.
    lastOutput_.start();
    // The frame timer is not restarted while it runs, so under steady output it still fires and
    // bounds the delay. The quiet timer covers the other case, a short burst, which can be shown
    // as soon as the pause is long enough.
    if (!frameTimer_.isActive())
        frameTimer_.start();
    if (!quietTimer_.isActive())
        quietTimer_.start(quietMs);
}

void TerminalView::onQuiet()
{
    // If output came in after the timer was started, it is started again for just the rest of the
    // pause. Were quietMs 10 and the last chunk 4 ms old, it would wait another 6 ms.
    const qint64 since = lastOutput_.isValid() ? lastOutput_.elapsed() : quietMs;
    if (since < quietMs) {
        quietTimer_.start(int(quietMs - since));
        return;
    }
    flush();
}

// Brings the view up to date with the session in one step. Both timers are stopped first, so
// whichever asked for the flush, the other does not repeat it. The damage taken here is gone from
// the session, so each part of it has to end in an update() call below.
void TerminalView::flush()
{
    quietTimer_.stop();
    frameTimer_.stop();
    if (!session_)
        return;
    const QList<QRect> damage = session_->takeDamage();
    const qint64 scrolled = session_->scrolledLines();
    const int cols = session_->columns();
    const int rows = session_->rows();
    // After a change of size, or output that arrived while hidden, the whole widget is repainted
    // instead of the damaged parts.
    bool full = dirtyWhileHidden_ || cols != lastCols_ || rows != lastRows_;
    dirtyWhileHidden_ = false;
    const qint64 delta = scrolled - lastScrolled_;
    const int maxOffset = session_->altScreen() ? 0 : session_->scrollbackCount();
    // With the view 5 lines up and 3 new lines scrolled off, the offset becomes 8 and the same
    // text stays in view. The clamp limits this to the history that exists, so at its oldest end
    // the text does move. At offset 0 nothing is adjusted and the view follows the output.
    if (offset_ > 0 && delta != 0) {
        // Someone reading the scrollback keeps the lines they were reading in place.
        offset_ = int(std::clamp<qint64>(offset_ + delta, 0, maxOffset));
        full = true;
    } else if (offset_ > maxOffset) {
        offset_ = maxOffset;
        full = true;
    }
    lastScrolled_ = scrolled;
    lastCols_ = cols;
    lastRows_ = rows;

    if (selStart_ != selEnd_ && !selecting_) {
        // Text that changes under the selection is no longer what was selected.
        for (const QRect &r : damage) {
            if (scrolled + r.bottom() >= selStart_.line && scrolled + r.top() <= selEnd_.line) {
                clearSelection();
                break;
            }
        }
    }

    if (full) {
        update();
    } else {
        const int h = metrics_.cellHeight;
        for (const QRect &r : damage) {
            // QRect::right() is the last damaged column itself, hence the added 1 to reach its far
            // edge. The rectangle is a pixel wider on both sides than the cells. Adding offset_
            // turns screen rows into view rows, and the intersection drops damage that lies below
            // a scrolled-back view.
            const int left = std::max(0, metrics_.x(r.left()) - 1);
            const int right = metrics_.x(r.right() + 1) + 1;
            update(QRect(left, (r.top() + offset_) * h, right - left, r.height() * h).intersected(gridRect()));
        }
        // The unfinished text covers cells beyond the cursor's own, so its row is repainted whole
        // rather than just where cells changed.
        if (!preedit_.isEmpty())
            updateCursorArea();
    }
    syncScrollBar();
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
}

// The bar counts from the oldest line and offset_ from the newest, so one is the maximum minus the
// other: with 100 lines of history and an offset of 30 the bar stands at 70. The alternate screen
// has no range to scroll.
void TerminalView::syncScrollBar()
{
    const int maximum = session_ && !session_->altScreen() ? session_->scrollbackCount() : 0;
    // setRange and setValue can emit valueChanged, which would lead back into scrollTo halfway
    // through this update. The flag makes onScrollBar ignore those signals and react to the user's
    // alone.
    syncingScrollBar_ = true;
    scrollBar_->setRange(0, maximum);
    scrollBar_->setPageStep(session_ ? session_->rows() : 1);
    scrollBar_->setValue(maximum - offset_);
    // Without history there is nothing to scroll; the bar's room stays so columns do not jump.
    scrollBar_->setVisible(maximum > 0);
    syncingScrollBar_ = false;
}

void TerminalView::onScrollBar(int value)
{
    if (syncingScrollBar_)
        return;
    scrollTo(scrollBar_->maximum() - value);
}

void TerminalView::scrollTo(int offset)
{
    if (!session_)
        return;
    // Pending output is applied first. Otherwise the pixels moved below would be out of date, and
    // the limit and the damage would belong to different states of the session.
    if (quietTimer_.isActive() || frameTimer_.isActive())
        flush();
    const int maximum = session_->altScreen() ? 0 : session_->scrollbackCount();
    offset = std::clamp(offset, 0, maximum);
    const int delta = offset - offset_;
    if (delta == 0)
        return;
    offset_ = offset;
    const int h = metrics_.cellHeight;
    const int rows = session_->rows();
    // A larger offset shows older lines, so the picture moves down: 3 lines at a cell height of 16
    // shift it 48 pixels. Qt then asks for a repaint of the uncovered strip. A jump of a full
    // screen or more leaves nothing to reuse.
    if (std::abs(delta) < rows && isVisible()) {
        // Move the pixels that stay on screen and paint only the lines that come in.
        scroll(0, delta * h, QRect(0, 0, gridRect().width(), rows * h));
    } else {
        update();
    }
    syncScrollBar();
}

void TerminalView::snapToBottom()
{
    if (offset_ != 0)
        scrollTo(0);
}

void TerminalView::updateRows(int fromViewRow, int toViewRow)
{
    if (fromViewRow > toViewRow)
        std::swap(fromViewRow, toViewRow);
    const int h = metrics_.cellHeight;
    update(QRect(0, fromViewRow * h, gridRect().width(), (toViewRow - fromViewRow + 1) * h));
}

void TerminalView::updateLines(qint64 fromLine, qint64 toLine)
{
    const qint64 top = lastScrolled_ - offset_; // the line shown in view row 0
    const qint64 rows = session_ ? session_->rows() : 0;
    const qint64 from = std::max<qint64>(fromLine - top, 0);
    const qint64 to = std::min<qint64>(toLine - top, rows - 1);
    if (from <= to)
        updateRows(int(from), int(to));
}

// Repaints the cursor's whole row rather than one cell, because the input method's text drawn
// there may be many cells wide.
void TerminalView::updateCursorArea()
{
    if (!session_)
        return;
    updateRows(session_->cursor().row + offset_, session_->cursor().row + offset_);
}

void TerminalView::paintEvent(QPaintEvent *e)
{
    ++paintCount_;
    lastPaintRegion_ = e->region();
    QPainter p(this);
    const bool reverse = session_ && session_->reverseVideo();
    const QColor blank = reverse ? theme_.foreground : theme_.background;
    if (!session_) {
        p.fillRect(e->rect(), blank);
        return;
    }
    const int cols = session_->columns();
    const int rows = session_->rows();
    const int h = metrics_.cellHeight;
    const QRect cellsArea(0, 0, metrics_.x(cols), rows * h);
    // Fills what lies right of the last column and below the last row. Reverse video swaps the
    // colour here too, so the margin matches the blank cells.
    for (const QRect &r : e->region() - QRegion(cellsArea))
        p.fillRect(r, blank);

    TerminalPainter painter(metrics_, theme_);
    const TermCursor cursor = session_->cursor();
    const QRegion region = e->region() & cellsArea;
    const QRect bounds = region.boundingRect();
    // If just the margin needs painting, the cell region is empty and its bounding rectangle has a
    // bottom of -1. The division truncates that to 0, so the loop looks at row 0 once and leaves
    // it at the empty band.
    const int firstRow = std::max(0, bounds.top() / h);
    const int lastRow = std::min(rows - 1, bounds.bottom() / h);
    for (int v = firstRow; v <= lastRow; ++v) {
        // Columns are worked out for each row separately, so a narrow change in one row does not
        // widen the painting in another.
        const QRegion band = region & QRect(0, v * h, cellsArea.width(), h);
        if (band.isEmpty())
            continue;
        const QRect b = band.boundingRect();
        // Rounded outwards so that partly exposed cells are painted whole. With 8-pixel cells,
        // pixels 10 to 20 give from 1 and to 3, which is columns 1 and 2.
        const int from = std::max(0, int(std::floor(b.left() / metrics_.cellWidth)));
        const int to = std::min(cols, int(std::ceil((b.right() + 1) / metrics_.cellWidth)));
        const int row = modelRow(v);
        TerminalLineDecor decor;
        // Rows are turned into absolute lines with lastScrolled_, the count as of the last flush,
        // which is also what posAt uses to create selection positions.
        std::tie(decor.selectionFrom, decor.selectionTo) = selectedColumns(lastScrolled_ + row);
        // An ended session takes no more input: no cursor invites typing.
        if (cursor.visible && !session_->ended() && cursor.row == row && preedit_.isEmpty())
            decor.cursorCol = cursor.col;
        decor.cursorShape = cursor.shape;
        decor.cursorFocused = hasFocus();
        painter.paintLine(p, session_->line(row), v * h, from, to, decor);
    }

    // Drawn after the rows so that it lies on top of them. When the view is scrolled back the
    // cursor may be below it: with 24 rows, a cursor in row 20 and an offset of 5 make 25, and
    // nothing is drawn. The cell cursor is left out meanwhile, and the bar at the end of the text
    // takes its place.
    if (!preedit_.isEmpty() && cursor.row + offset_ < rows) {
        // The input method's unfinished text sits at the cursor, underlined, over the cells.
        const QFontMetrics fm(metrics_.regular);
        const int x = metrics_.x(cursor.col);
        const int y = (cursor.row + offset_) * h;
        const QRect box(x, y, fm.horizontalAdvance(preedit_), h);
        p.fillRect(box, theme_.background);
        p.setPen(theme_.foreground);
        p.setFont(metrics_.regular);
        p.drawText(QPointF(x, y + metrics_.baseline), preedit_);
        p.fillRect(QRect(box.left(), y + metrics_.baseline + metrics_.underlineOffset, box.width(), metrics_.lineWidth),
                   theme_.foreground);
        p.fillRect(QRect(box.right() + 1, y, 2, h), theme_.cursor);
    }
}

// ---- size

namespace {
// Shared by all views. While it is null, holdFit uses the system clock.
Clock *g_holdClock = nullptr;
} // namespace

void TerminalView::setHoldClock(Clock *clock) { g_holdClock = clock; }

// Postpones fitting for holdMs, whatever resize events come in between. Calling it again restarts
// the wait. The clock is remembered with the handle, so a later setHoldClock does not send the
// cancel to a clock that never issued it.
void TerminalView::holdFit()
{
    if (holdHandle_)
        holdClock_->cancel(holdHandle_);
    resizeTimer_.stop();
    resizePending_.invalidate();
    holdClock_ = g_holdClock ? g_holdClock : &Clock::system();
    holdHandle_ = holdClock_->after(holdMs, this, [this] {
        // Cleared before fitting, so that later resize events use the settle timer again and the
        // destructor does not cancel a finished hold.
        holdHandle_ = 0;
        fit();
    });
}

void TerminalView::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    scrollBar_->setGeometry(width() - bar, 0, bar, height());
    if (holdHandle_)
        return;   // the size is taken when the hold ends
    // A window being dragged resizes many times a second; the shell hears the size once it
    // settles (and now and then while the drag goes on).
    if (!resizePending_.isValid())
        resizePending_.start();
    if (resizePending_.elapsed() >= resizeMaxMs)
        fit();
    else
        resizeTimer_.start();
}

void TerminalView::fit()
{
    resizeTimer_.stop();
    resizePending_.invalidate();
    // A widget squeezed below one cell would still be reported as 1 by 1, because fittedSize never
    // goes lower. Returning here lets the session keep its last usable size.
    if (!session_ || gridRect().width() < metrics_.cellWidth || height() < metrics_.cellHeight)
        return;
    const QSize size = fittedSize();
    session_->resize(size.width(), size.height());
}

void TerminalView::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Focus is taken on the first showing alone, so coming back to the view later does not pull
    // focus from another widget.
    if (!shownOnce_) {
        shownOnce_ = true;
        setFocus(Qt::OtherFocusReason);
    }
    if (dirtyWhileHidden_)
        flush();
}

void TerminalView::hideEvent(QHideEvent *e)
{
    QWidget::hideEvent(e);
    // Output still waiting for a timer is marked as dirty instead of flushed. The damage stays in
    // the session until showEvent flushes it with a full repaint.
    if (quietTimer_.isActive() || frameTimer_.isActive()) {
        quietTimer_.stop();
        frameTimer_.stop();
        dirtyWhileHidden_ = true;
    }
}

void TerminalView::focusInEvent(QFocusEvent *e)
{
    QWidget::focusInEvent(e);
    // The block cursor is solid with focus and an outline without it, so the row has to be drawn
    // again.
    updateCursorArea();
}

void TerminalView::focusOutEvent(QFocusEvent *e)
{
    QWidget::focusOutEvent(e);
    updateCursorArea();
}

// ---- keyboard and input method

bool TerminalView::event(QEvent *e)
{
    // Qt sends this event before it looks for a matching shortcut. Accepting it makes Qt deliver
    // the key as an ordinary key press instead, which then reaches keyPressEvent.
    if (e->type() == QEvent::ShortcutOverride) {
        // The terminal keeps its keys: Ctrl+W erases a word in the shell rather than closing
        // something in the window. Ctrl+Shift combinations other than copy and paste, and the
        // Super key, stay with the window.
        auto *k = static_cast<QKeyEvent *>(e);
        const Qt::KeyboardModifiers mods = k->modifiers();
        // These have to be excluded explicitly because terminalKeyAction ignores Shift for control
        // characters: Ctrl+Shift+T would count as byte 0x14 and the window's shortcut would not
        // fire.
        const bool windowKey = (mods & Qt::MetaModifier)
            || ((mods & Qt::ControlModifier) && (mods & Qt::ShiftModifier) && k->key() != Qt::Key_C && k->key() != Qt::Key_V);
        if (!windowKey && terminalKeyAction(k->key(), mods, k->text()).kind != TerminalKeyAction::None) {
            k->accept();
            return true;
        }
    }
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            // Tab belongs to the shell, not to focus navigation.
            keyPressEvent(k);
            return true;
        }
    }
    return QWidget::event(e);
}

void TerminalView::keyPressEvent(QKeyEvent *e)
{
    const TerminalKeyAction action = terminalKeyAction(e->key(), e->modifiers(), e->text());
    // The base class ignores the event, which passes the key on to the parent widget.
    if (action.kind == TerminalKeyAction::None || !session_) {
        QWidget::keyPressEvent(e);
        return;
    }
    e->accept();
    applyKey(action);
}

// Carries out what terminalKeyAction decided. It uses session_ without a check, so callers must
// have made sure there is one, as keyPressEvent does. Input for the program first returns the view
// to the bottom, so the reply to it is visible; copying leaves the scroll position alone.
void TerminalView::applyKey(const TerminalKeyAction &action)
{
    switch (action.kind) {
    case TerminalKeyAction::None:
        break;
    case TerminalKeyAction::Text:
        snapToBottom();
        session_->sendText(action.text);
        break;
    case TerminalKeyAction::Key:
        snapToBottom();
        session_->sendKey(action.key, action.modifiers);
        break;
    case TerminalKeyAction::Copy:
        copySelection();
        break;
    case TerminalKeyAction::Paste:
        pasteClipboard();
        break;
    case TerminalKeyAction::ScrollPages:
        // A page is one line less than the screen, so one line stays visible as a guide: 24 rows
        // scroll by 23. The session may have a single row, hence the minimum of 1. scrollTo clamps
        // the result to the history.
        scrollTo(offset_ + action.amount * std::max(1, session_->rows() - 1));
        break;
    case TerminalKeyAction::ScrollTop:
        scrollTo(session_->scrollbackCount());
        break;
    case TerminalKeyAction::ScrollBottom:
        scrollTo(0);
        break;
    }
}

void TerminalView::inputMethodEvent(QInputMethodEvent *e)
{
    if (!session_) {
        e->ignore();
        return;
    }
    // One event can both commit text and change the unfinished part, so the two are handled
    // independently. Committed text goes to the session, while unfinished text is kept in preedit_
    // and merely drawn.
    if (!e->commitString().isEmpty()) {
        snapToBottom();
        session_->sendText(e->commitString());
    }
    if (e->preeditString() != preedit_) {
        preedit_ = e->preeditString();
        updateCursorArea();
    }
    e->accept();
}

QVariant TerminalView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
    case Qt::ImAnchorRectangle: {
        if (!session_)
            return QRect();
        const TermCursor c = session_->cursor();
        const QFontMetrics fm(metrics_.regular);
        // Lies at the right end of the unfinished text, where paintEvent draws its caret, so the
        // input method's popup follows the typing.
        return QRect(metrics_.x(c.col) + fm.horizontalAdvance(preedit_), (c.row + offset_) * metrics_.cellHeight,
                     std::max(1, int(metrics_.cellWidth)), metrics_.cellHeight);
    }
    case Qt::ImFont:
        return metrics_.regular;
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
        return 0;
    // The view has no editable text to offer: what was typed belongs to the program. Empty answers
    // agree with the cursor position of 0 above.
    case Qt::ImSurroundingText:
    case Qt::ImCurrentSelection:
    case Qt::ImTextBeforeCursor:
    case Qt::ImTextAfterCursor:
        return QString();
    case Qt::ImHints:
        return int(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText | Qt::ImhMultiLine);
    default:
        return QWidget::inputMethodQuery(query);
    }
}

// ---- clipboard

void TerminalView::paste(const QString &text)
{
    if (!session_ || session_->ended())
        return;
    // The check for emptiness comes after filtering, so a clipboard holding nothing but control
    // characters neither scrolls the view nor reaches the session.
    const QString clean = terminalPasteText(text);
    if (clean.isEmpty())
        return;
    snapToBottom();
    session_->paste(clean);
}

void TerminalView::pasteClipboard()
{
    paste(QGuiApplication::clipboard()->text(QClipboard::Clipboard));
}

void TerminalView::copySelection()
{
    const QString text = selectedText();
    // Returning early keeps the clipboard's content when nothing is selected, or when the
    // selection is blanks on a single line, which selectedText trims away.
    if (text.isEmpty())
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(text, QClipboard::Clipboard);
    if (clipboard->supportsSelection())
        clipboard->setText(text, QClipboard::Selection);
    Q_EMIT selectionCopied(text);
}

// ---- selection

bool TerminalView::hasSelection() const
{
    return selStart_ != selEnd_;
}

std::pair<int, int> TerminalView::selectedColumns(qint64 line) const
{
    if (selStart_ == selEnd_ || line < selStart_.line || line > selEnd_.line)
        return {-1, -1};
    const int cols = session_ ? session_->columns() : 0;
    const int from = line == selStart_.line ? selStart_.col : 0;
    const int to = line == selEnd_.line ? selEnd_.col : cols;
    return {from, to};
}

// Reads the cells anew from the session, with negative rows reaching into the history. Every grid
// line becomes a line of text without its trailing blanks, and blank cells inside it become
// spaces.
QString TerminalView::selectedText() const
{
    if (!session_ || selStart_ == selEnd_)
        return {};
    const qint64 scrolled = session_->scrolledLines();
    QStringList lines;
    for (qint64 line = selStart_.line; line <= selEnd_.line; ++line) {
        const qint64 row = line - scrolled;
        // A line that has left the history still yields an empty line, so the remaining lines keep
        // their number and order.
        if (row < -session_->scrollbackCount() || row >= session_->rows()) {
            lines.append(QString());
            continue;
        }
        const QList<TermCell> cells = session_->line(int(row));
        auto [from, to] = selectedColumns(line);
        from = std::clamp(from, 0, int(cells.size()));
        to = std::clamp(to, from, int(cells.size()));
        // A selection edge inside a wide character takes the whole character.
        if (from > 0 && from < cells.size() && cells[from].width == 0)
            --from;
        QString text;
        for (int col = from; col < to; ++col) {
            const TermCell &c = cells[col];
            if (c.width == 0)
                continue;
            text += c.text.isEmpty() ? QStringLiteral(" ") : c.text;
        }
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        lines.append(text);
    }
    return lines.join(QLatin1Char('\n'));
}

// Keeps selStart_ at or before selEnd_, which selectedColumns, selectedText and flush rely on.
// Equal ends mean there is no selection, and that is how clearSelection empties it.
void TerminalView::setSelection(const Pos &start, const Pos &end)
{
    const Pos s = std::min(start, end);
    const Pos e = std::max(start, end);
    if (s == selStart_ && e == selEnd_)
        return;
    // Repaint the lines of the old and the new selection.
    if (selStart_ != selEnd_)
        updateLines(selStart_.line, selEnd_.line);
    selStart_ = s;
    selEnd_ = e;
    if (s != e)
        updateLines(s.line, e.line);
}

void TerminalView::selectCells(int fromRow, int fromCol, int toRow, int toCol)
{
    const qint64 top = lastScrolled_ - offset_;
    Pos a{top + fromRow, fromCol};
    Pos b{top + toRow, toCol};
    if (b < a)
        std::swap(a, b);
    // The caller names the last cell to include, while the stored end is exclusive: columns 2 to 4
    // are kept as 2 to 5. This comes after the swap so that it is added to the later end.
    b.col += 1;
    selecting_ = false;
    setSelection(a, b);
}

void TerminalView::clearSelection()
{
    setSelection(Pos{}, Pos{});
}

// Turns a point into an absolute line and a column from 0 to cols inclusive, where cols is the
// edge after the last cell. With nearestBoundary the column is rounded: at 8 pixels a cell, x 13
// gives 2 rather than 1, so a drag takes in a character once it passes its middle. A point above
// the grid counts as the start of the top line, one below it as the end of the bottom line.
TerminalView::Pos TerminalView::posAt(const QPoint &pt, bool nearestBoundary) const
{
    const int rows = session_ ? session_->rows() : 1;
    const int cols = session_ ? session_->columns() : 1;
    const int viewRow = std::clamp(int(std::floor(qreal(pt.y()) / metrics_.cellHeight)), 0, rows - 1);
    const qreal x = pt.x() / metrics_.cellWidth;
    int col = nearestBoundary ? int(std::lround(x)) : int(std::floor(x));
    if (pt.y() < 0)
        col = 0;
    else if (pt.y() >= rows * metrics_.cellHeight)
        col = cols;
    return Pos{lastScrolled_ + modelRow(viewRow), std::clamp(col, 0, cols)};
}

// The view cell for mouse reports. Unlike posAt it always names an existing cell, so a drag that
// leaves the widget is reported at the nearest edge.
QPoint TerminalView::cellAt(const QPoint &pt) const
{
    const int rows = session_ ? session_->rows() : 1;
    const int cols = session_ ? session_->columns() : 1;
    return QPoint(std::clamp(int(std::floor(pt.x() / metrics_.cellWidth)), 0, cols - 1),
                  std::clamp(pt.y() / metrics_.cellHeight, 0, rows - 1));
}

// The range a click or drag covers at a point, by cell, word or line, with an exclusive end. Cell
// mode gives an empty range at the nearest boundary, so a plain click selects nothing. The other
// modes read session_ unchecked; the mouse handlers test it first.
std::pair<TerminalView::Pos, TerminalView::Pos> TerminalView::unitAt(const QPoint &pt) const
{
    if (unit_ == SelectUnit::Cell) {
        const Pos p = posAt(pt, true);
        return {p, p};
    }
    Pos p = posAt(pt, false);
    const int cols = session_->columns();
    if (unit_ == SelectUnit::Line)
        return {Pos{p.line, 0}, Pos{p.line, cols}};
    const QList<TermCell> cells = session_->line(int(p.line - session_->scrolledLines()));
    int col = std::min(p.col, cols - 1);
    // The second half of a wide character has width 0 and no text worth testing, so the column
    // moves to the half that holds the character.
    if (col > 0 && cells[col].width == 0)
        --col;
    if (!isWordChar(cells[col].text))
        return {Pos{p.line, col}, Pos{p.line, col + std::max(1, cells[col].width)}};
    int from = col;
    // Going left, a cell of width 0 is judged by the character before it, and both are taken in
    // one step of 2. Going right, such cells are accepted as they come, since their character was
    // already accepted. In "ls /tmp" a double click on t selects columns 3 to 7. A word ends at
    // the line's edge.
    while (from > 0 && (cells[from - 1].width == 0 ? from - 2 >= 0 && isWordChar(cells[from - 2].text)
                                                     : isWordChar(cells[from - 1].text)))
        from -= cells[from - 1].width == 0 ? 2 : 1;
    int to = col + 1;
    while (to < cols && (cells[to].width == 0 || isWordChar(cells[to].text)))
        ++to;
    return {Pos{p.line, from}, Pos{p.line, to}};
}

// ---- mouse

int TerminalView::termModifiers(Qt::KeyboardModifiers mods)
{
    return (mods & Qt::ShiftModifier ? TermShift : 0) | (mods & Qt::AltModifier ? TermAlt : 0)
        | (mods & Qt::ControlModifier ? TermCtrl : 0);
}

bool TerminalView::mouseReporting(Qt::KeyboardModifiers mods) const
{
    // Shift lets the person select text even while the program reads the mouse.
    return session_ && !session_->ended() && session_->mouseMode() > 0 && !(mods & Qt::ShiftModifier) && offset_ == 0;
}

namespace {
int buttonNumber(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::MiddleButton: return 2;
    case Qt::RightButton: return 3;
    default: return 0;
    }
}
} // namespace

void TerminalView::mousePressEvent(QMouseEvent *e)
{
    if (!session_)
        return;
    const QPoint pt = e->position().toPoint();
    if (mouseReporting(e->modifiers())) {
        const int button = buttonNumber(e->button());
        if (button) {
            const QPoint cell = cellAt(pt);
            // The button call carries no position, so the pointer is moved to the cell first.
            session_->mouseMove(cell.y(), cell.x(), termModifiers(e->modifiers()));
            session_->mouseButton(button, true, termModifiers(e->modifiers()));
            // Remembers which presses the program has seen, as one bit for each button: left is 2,
            // right is 8. The matching moves and release then go to the program too, even if Shift
            // is pressed or the view scrolls in between.
            reportedButtons_ |= 1 << button;
        }
        e->accept();
        return;
    }
    if (e->button() == Qt::LeftButton) {
        // A press soon after a double click counts as the third click and selects the line. The
        // time is used up at once, so a fourth press starts again with cells.
        const bool triple = lastDoubleClick_.isValid()
            && lastDoubleClick_.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval();
        lastDoubleClick_.invalidate();
        unit_ = triple ? SelectUnit::Line : SelectUnit::Cell;
        selecting_ = true;
        // The unit first clicked is kept as the anchor for dragging. In cell mode it is empty, so
        // a single click also removes the old selection.
        anchorRange_ = unitAt(pt);
        setSelection(anchorRange_.first, anchorRange_.second);
    } else if (e->button() == Qt::MiddleButton) {
        QClipboard *clipboard = QGuiApplication::clipboard();
        // Uses the primary selection where the platform has one and the ordinary clipboard
        // elsewhere.
        paste(clipboard->text(clipboard->supportsSelection() ? QClipboard::Selection : QClipboard::Clipboard));
    }
    e->accept();
}

void TerminalView::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (!session_)
        return;
    if (mouseReporting(e->modifiers())) {
        // Qt sends this event in place of the second press, so a program that reads the mouse gets
        // it as a normal press.
        mousePressEvent(e);
        return;
    }
    if (e->button() != Qt::LeftButton) {
        e->accept();
        return;
    }
    unit_ = SelectUnit::Word;
    selecting_ = true;
    lastDoubleClick_.start();
    anchorRange_ = unitAt(e->position().toPoint());
    setSelection(anchorRange_.first, anchorRange_.second);
    e->accept();
}

void TerminalView::mouseMoveEvent(QMouseEvent *e)
{
    if (!session_)
        return;
    const QPoint pt = e->position().toPoint();
    // Without a reported button held, motion is passed on from mouse mode 3 upwards.
    if (reportedButtons_ || (session_->mouseMode() >= 3 && mouseReporting(e->modifiers()))) {
        const QPoint cell = cellAt(pt);
        session_->mouseMove(cell.y(), cell.x(), termModifiers(e->modifiers()));
        e->accept();
        return;
    }
    if (!selecting_ || !(e->buttons() & Qt::LeftButton))
        return;
    // Dragging past an edge scrolls the history along.
    if (pt.y() < 0)
        scrollTo(offset_ + 1);
    else if (pt.y() >= gridRect().height())
        scrollTo(offset_ - 1);
    // Taken after the scrolling above, so the point refers to the lines now in view. The selection
    // spans anchor and head in either direction: with the word at columns 5 to 9 as anchor,
    // dragging back to one at 0 to 3 selects 0 to 9, and the first word stays whole.
    const std::pair<Pos, Pos> head = unitAt(pt);
    setSelection(std::min(anchorRange_.first, head.first), std::max(anchorRange_.second, head.second));
    e->accept();
}

void TerminalView::mouseReleaseEvent(QMouseEvent *e)
{
    if (!session_)
        return;
    const int button = buttonNumber(e->button());
    // Decided by the remembered press rather than by mouseReporting, so a program that saw a
    // button go down also sees it come up.
    if (button && (reportedButtons_ & (1 << button))) {
        reportedButtons_ &= ~(1 << button);
        const QPoint cell = cellAt(e->position().toPoint());
        session_->mouseMove(cell.y(), cell.x(), termModifiers(e->modifiers()));
        session_->mouseButton(button, false, termModifiers(e->modifiers()));
        e->accept();
        return;
    }
    if (e->button() == Qt::LeftButton && selecting_) {
        selecting_ = false;
        // Selecting is copying.
        if (hasSelection())
            copySelection();
    }
    e->accept();
}

void TerminalView::wheelEvent(QWheelEvent *e)
{
    if (!session_)
        return;
    // A wheel notch is 120 units. Finer devices send less at a time, and the division would make
    // that 0, so any smaller movement counts as one step: 240 gives 2 and 30 gives 1. Purely
    // horizontal scrolling gives 0 and is left to others.
    const int notches = e->angleDelta().y() / 120;
    const int steps = notches != 0 ? notches : (e->angleDelta().y() > 0 ? 1 : e->angleDelta().y() < 0 ? -1 : 0);
    if (steps == 0) {
        e->ignore();
        return;
    }
    if (mouseReporting(e->modifiers())) {
        const QPoint cell = cellAt(e->position().toPoint());
        session_->mouseMove(cell.y(), cell.x(), termModifiers(e->modifiers()));
        // Wheel steps are reported as presses of button 4 for up and 5 for down, one for each step
        // and without a release.
        for (int i = 0; i < std::abs(steps); ++i)
            session_->mouseButton(steps > 0 ? 4 : 5, true, termModifiers(e->modifiers()));
    } else if (session_->altScreen()) {
        // A full-screen program owns the whole screen and has no history of ours to scroll.
        e->ignore();
        return;
    } else {
        scrollTo(offset_ + steps * 3);
    }
    e->accept();
}
