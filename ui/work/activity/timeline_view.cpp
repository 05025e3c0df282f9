/*
 * Shows the model's rows in a scroll area that lays out only what it needs: m_rows and m_heights
 * run parallel to the model's rows, a new row starts with an estimated height, and measure
 * replaces it with the real one when the row comes into view. m_top, in content pixels, is the
 * scroll position the painting uses; the scroll bar is kept in step with it. A change to a row
 * clears its valid flag, then measureVisible lays out the visible part and holds the top row in
 * place. What was opened is also kept by entry id, so it survives a rebuild.
 */
#include "ui/work/activity/timeline_view.h"

#include "core/model/dashboard_state.h"
#include "core/text/i18n.h"
#include "ui/kit/style.h"
#include "ui/work/activity/style_activity.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace {
constexpr int kMargin = 8;
constexpr int kNearEnd = 80;
} // namespace

TimelineView::TimelineView(QWidget *parent)
    : QAbstractScrollArea(parent), m_dragScroll([this](int dy) {
          // The view scrolls (laying out the rows it brings in) and the selection follows.
          setScrollOffset(m_top + dy);
          // The pointer may rest beyond the edge without sending moves, so the last known position
          // is used again.
          setFocusPoint(m_dragPos);
      })
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Without tracking, moves arrive only while a button is held, and the hover cursor would not
    // change.
    viewport()->setMouseTracking(true);
    // paintEvent fills its whole area itself, so Qt need not clear it first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    m_heights.clear();
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] {
        invalidateAll();
    });
}

void TimelineView::setState(std::shared_ptr<const DashboardState> state)
{
    m_state = std::move(state);
    // Header rows name the agents: only they depend on the state, and only when a name, a
    // role or the list of agents changed do they lay out again.
    QString key;
    // The separators keep fields and agents apart, so that text moving from a name to a role still
    // changes the key.
    if (m_state)
        for (const Slot &s : m_state->slots())
            key += QString::number(s.id()) + QLatin1Char('\x1f') + s.name() + QLatin1Char('\x1f')
                + s.json().value(QLatin1String("role")).toString() + QLatin1Char('\x1e');
    if (key == m_slotsKey)
        return;
    m_slotsKey = key;
    for (int i = 0; i < int(m_rows.size()); ++i)
        if (m_model.rows()[i].type == TimelineRow::Type::Header)
            m_rows[size_t(i)].valid = false;
    measureVisible();
    viewport()->update();
}

// An entry without an id gives none; what is opened on it then lasts only until the rows are
// rebuilt.
std::optional<qint64> TimelineView::idOf(int row) const
{
    const ActivityEntry &e = m_model.entries()[m_model.rows()[row].entry];
    if (!e.json().contains(QLatin1String("id")))
        return std::nullopt;
    return e.id();
}

// Guesses a height without laying the row out. For a step it may read the row's expanded flag, so
// the RowState must already be in m_rows.
int TimelineView::estimate(int row) const
{
    const TimelineRow &r = m_model.rows()[row];
    if (r.type == TimelineRow::Type::Header)
        return 34;
    if (m_model.facts(r.entry).kind == TimelineModel::Facts::Kind::Text)
        return 60;
    return m_rows[size_t(row)].expanded ? 120 : 26;
}

// Adds states for the model's rows from this index on, restoring by entry id what was opened
// before. With a vector given, the estimates go there for one assign; without, each is appended to
// m_heights.
void TimelineView::addRows(int from, std::vector<int> *heights)
{
    const QList<TimelineRow> &rows = m_model.rows();
    m_rows.reserve(std::size_t(rows.size()));
    for (int i = from; i < rows.size(); ++i) {
        RowState state;
        if (rows[i].type == TimelineRow::Type::Step) {
            using Kind = TimelineModel::Facts::Kind;
            const Kind kind = m_model.facts(rows[i].entry).kind;
            bool byDefault = false;
            // Only edits and file changes start open; the rest need not look at their JSON.
            if (kind == Kind::ToolCall || kind == Kind::Other) {
                const ActivityEntry &e = m_model.entries()[rows[i].entry];
                byDefault = stepOpensByDefault(entryKind(e), e.data().value(QLatin1String("tool")).toString());
            }
            state.expanded = byDefault;
            // With nothing remembered, the entry's JSON is not searched for an id.
            if (!m_expandedById.isEmpty() || !m_openDiffsById.isEmpty() || !m_textPartsById.isEmpty()) {
                const ActivityEntry &e = m_model.entries()[rows[i].entry];
                if (e.json().contains(QLatin1String("id"))) {
                    state.expanded = m_expandedById.value(e.id(), byDefault);
                    state.openDiffs = m_openDiffsById.value(e.id());
                    state.textParts = m_textPartsById.value(e.id(), 1);
                }
            }
        }
        m_rows.push_back(std::move(state));
        if (heights)
            heights->push_back(estimate(i));
        else
            m_heights.append(estimate(i));
    }
}

// Old row indices mean nothing after a rebuild, so the current row is dropped and the selection is
// found again by its keys. The heights must be in place before m_top is held to the new total.
void TimelineView::rebuildRows()
{
    m_rows.clear();
    m_current = -1;
    std::vector<int> heights;
    heights.reserve(std::size_t(m_model.rows().size()));
    addRows(0, &heights);
    remapSelection();
    m_heights.assign(std::move(heights));
    m_top = qBound(0LL, m_top, qMax(0LL, m_heights.total() - viewport()->height()));
    syncScrollBar();
    measureVisible();
    viewport()->update();
}

void TimelineView::resetEntries(const QList<ActivityEntry> &entries)
{
    m_model.reset(entries);
    // The new log uses the same entry indices again, so old selection keys would match unrelated
    // entries; the selection has to go before rebuildRows tries to remap it.
    m_sel.clear();
    m_selecting = false;
    m_dragScroll.stop();
    m_top = 0;
    m_stick = false;
    rebuildRows();
}

void TimelineView::setFilter(const TimelineFilter &filter)
{
    if (filter == m_model.filter())
        return;
    m_model.setFilter(filter);
    rebuildRows();
}

void TimelineView::appendEntries(const QList<ActivityEntry> &entries)
{
    if (entries.isEmpty())
        return;
    const TimelineModel::Update u = m_model.append(entries);
    if (u.rebuilt) {
        rebuildRows();
    } else {
        // These steps took in results, so their layouts are out of date though their indices still
        // stand.
        for (int row : u.changedRows)
            invalidate(row);
        addRows(u.firstNewRow);
        syncScrollBar();
        measureVisible();
    }
    viewport()->update();
}

int TimelineView::rowWidth() const { return qMax(120, viewport()->width() - 2 * kMargin); }

void TimelineView::measure(int row)
{
    RowState &s = m_rows[size_t(row)];
    const int width = rowWidth();
    // valid is tested first because a new row has no layout yet. Open diffs are not compared here,
    // so whoever changes them must clear valid, as showDiff does.
    if (s.valid && s.layout->width == width && s.layout->generation == themeGeneration() && s.layout->expanded == s.expanded
        && s.layout->textParts == s.textParts)
        return;
    s.layout = std::make_unique<StepLayout>(layoutStep(inputsOf(row), width));
    s.valid = true;
    ++m_layouts;
    m_heights.set(row, s.layout->height);
}

StepInputs TimelineView::inputsOf(int row) const
{
    const RowState &s = m_rows[size_t(row)];
    StepInputs in;
    in.model = &m_model;
    in.row = row;
    in.state = m_state.get();
    in.expanded = s.expanded;
    in.openDiffs = s.openDiffs;
    in.textParts = s.textParts;
    return in;
}

const StepLayout &TimelineView::rowLayout(int row)
{
    measure(row);
    return *m_rows[size_t(row)].layout;
}

void TimelineView::invalidate(int row)
{
    m_rows[size_t(row)].valid = false;
}

void TimelineView::invalidateAll()
{
    for (RowState &s : m_rows)
        s.valid = false;
    // A view stuck to the end must stay there although the heights change; otherwise the top row
    // is the one to hold.
    if (m_stick)
        scrollToEnd();
    else
        measureVisible();
    viewport()->update();
}

void TimelineView::measureVisible()
{
    if (m_rows.empty()) {
        syncScrollBar();
        return;
    }
    // Keep the row at the top of the viewport where it is while the rows at and below it learn
    // their real heights; rows above it are not touched.
    const int anchor = m_heights.rowAt(m_top);
    const long long offset = m_top - m_heights.top(anchor);
    const int vh = viewport()->height();
    for (int row = anchor; row < int(m_rows.size()); ++row) {
        measure(row);
        // Only as many rows as fill the viewport are measured; the part of the anchor row above
        // the viewport does not count.
        if (m_heights.top(row + 1) - m_heights.top(anchor) - offset >= vh)
            break;
    }
    // If the anchor row shrank, the offset is cut to its new height: 90 pixels into a row folded
    // from 120 to 26 becomes 26, the start of the next row.
    m_top = m_heights.top(anchor) + qMin<long long>(offset, m_heights.height(anchor));
    // Near the end the rows below may have shrunk: do not leave empty space under the last row.
    m_top = qBound(0LL, m_top, qMax(0LL, m_heights.total() - vh));
    syncScrollBar();
}

void TimelineView::scrollToEnd()
{
    m_stick = true;
    const int vh = viewport()->height();
    long long filled = 0;
    // Measures from the last row upward until a viewport is filled, so the rows about to be shown
    // have real heights; those further up keep the heights they have.
    for (int row = int(m_rows.size()) - 1; row >= 0 && filled < vh; --row) {
        measure(row);
        filled += m_heights.height(row);
    }
    m_top = qMax(0LL, m_heights.total() - vh);
    syncScrollBar();
    viewport()->update();
    Q_EMIT scrolled();
}

void TimelineView::setScrollOffset(long long y)
{
    m_top = qBound(0LL, y, qMax(0LL, m_heights.total() - viewport()->height()));
    // An explicit offset ends the sticking, even one that lands at the end; scrollToEnd sets it
    // again.
    m_stick = false;
    measureVisible();
    viewport()->update();
    Q_EMIT scrolled();
}

bool TimelineView::atEnd() const
{
    // With 1000 pixels of rows and a viewport of 400, m_top 530 leaves 70 below and counts as the
    // end; 520 leaves 80 and does not.
    return m_heights.total() - (m_top + viewport()->height()) < kNearEnd;
}

void TimelineView::syncScrollBar()
{
    // Setting the range or value can make Qt call scrollContentsBy at once; the flag keeps that
    // from being taken for a real scroll and measuring again.
    m_syncing = true;
    const int vh = viewport()->height();
    verticalScrollBar()->setRange(0, int(qMax(0LL, m_heights.total() - vh)));
    verticalScrollBar()->setPageStep(vh);
    verticalScrollBar()->setSingleStep(26);
    verticalScrollBar()->setValue(int(m_top));
    m_syncing = false;
}

void TimelineView::scrollContentsBy(int, int)
{
    if (m_syncing)
        return;
    m_top = verticalScrollBar()->value();
    // Scrolling by the bar or the wheel can end the sticking but not begin it.
    m_stick = atEnd() && m_stick;
    measureVisible();
    viewport()->update();
    Q_EMIT scrolled();
}

void TimelineView::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    if (m_stick)
        scrollToEnd();
    else
        measureVisible();
}

// Gives -1 above the first row and below the last, so that a click on empty space hits no row.
int TimelineView::rowAtViewport(int y) const
{
    if (m_rows.empty())
        return -1;
    const long long at = m_top + y;
    if (at < 0 || at >= m_heights.total())
        return -1;
    return m_heights.rowAt(at);
}

void TimelineView::paintEvent(QPaintEvent *e)
{
    QPainter p(viewport());
    p.fillRect(e->rect(), theme().surface);
    m_lastPainted = 0;
    if (m_rows.empty())
        return;
    const QRect area = e->rect();
    int row = rowAtViewport(qMax(0, area.top()));
    if (row < 0)
        return;
    for (; row < int(m_rows.size()); ++row) {
        // A row may come into view with only an estimate. Measuring it here moves the rows after
        // it but not its own top, so the position read next holds while it is painted.
        measure(row);
        const long long y = m_heights.top(row) - m_top;
        if (y > area.bottom())
            break;
        const StepLayout &layout = *m_rows[size_t(row)].layout;
        if (row == m_current && hasFocus())
            p.fillRect(QRectF(kMargin / 2.0, double(y), viewport()->width() - kMargin, layout.height), ActivityStyle::currentRow());
        SelPoint from, to;
        StepSelection selected;
        const bool inSelection = m_sel.rowRange(row, &from, &to);
        if (inSelection)
            selected = {from.part, from.offset, to.part, to.offset};
        p.save();
        // Keeps a row's painting within its own height and the area to repaint.
        p.setClipRect(QRect(0, int(y), viewport()->width(), layout.height).intersected(area));
        paintStep(p, layout, QPointF(kMargin, double(y)), &m_rows[size_t(row)].diffOffsets, inSelection ? &selected : nullptr);
        p.restore();
        ++m_lastPainted;
    }
}

bool TimelineView::isExpanded(int row) const
{
    return row >= 0 && row < int(m_rows.size()) && m_rows[size_t(row)].expanded;
}

void TimelineView::setExpanded(int row, bool open)
{
    if (row < 0 || row >= int(m_rows.size()) || !stepExpandable(m_model, row))
        return;
    RowState &s = m_rows[size_t(row)];
    if (s.expanded == open)
        return;
    s.expanded = open;
    s.valid = false;
    if (const auto id = idOf(row))
        m_expandedById.insert(*id, open);
    // measureVisible starts at the top visible row, so a row above that would keep its old height
    // without this call.
    measure(row);
    measureVisible();
    viewport()->update();
}

void TimelineView::toggle(int row) { setExpanded(row, !isExpanded(row)); }

void TimelineView::showDiff(int row, int diffIndex)
{
    RowState &s = m_rows[size_t(row)];
    s.openDiffs.insert(diffIndex);
    s.valid = false;
    if (const auto id = idOf(row))
        m_openDiffsById[*id].insert(diffIndex);
    measure(row);
    measureVisible();
    viewport()->update();
}

bool TimelineView::hasMore(int row)
{
    if (row < 0 || row >= int(m_rows.size()))
        return false;
    // The row is laid out if needed: whether text is left over shows only in its pieces.
    const QList<StepPiece> &pieces = rowLayout(row).pieces;
    return std::any_of(pieces.begin(), pieces.end(), [](const StepPiece &p) { return p.kind == StepPiece::Kind::ShowMore; });
}

void TimelineView::showMore(int row)
{
    if (!hasMore(row))
        return;
    RowState &s = m_rows[size_t(row)];
    ++s.textParts;
    s.valid = false;
    if (const auto id = idOf(row))
        m_textPartsById.insert(*id, s.textParts);
    measure(row);
    measureVisible();
    viewport()->update();
}

void TimelineView::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    const QPoint pos = e->position().toPoint();
    m_dragPos = pos;
    // With no pressed row the release is no click, and it stays so when Shift only extends the
    // selection.
    m_pressRow = -1;
    m_pressHit = {};
    // Shift extends the selection there is to the point pressed.
    if ((e->modifiers() & Qt::ShiftModifier) && m_sel.active()) {
        m_selecting = true;
        setFocusPoint(pos);
        return;
    }
    clearSelection();
    const int row = rowAtViewport(pos.y());
    if (row >= 0) {
        m_current = row;
        m_pressRow = row;
        const QPointF at = e->position() - QPointF(kMargin, double(m_heights.top(row) - m_top));
        m_pressHit = hitStep(rowLayout(row), at);
    }
    // Both ends start at the same point, so a press without a drag selects nothing and the release
    // can still count as a click.
    m_sel.anchor = m_sel.focus = pointAt(pos);
    m_sel.anchorKey = m_sel.focusKey = selKey(int(m_sel.anchor.row));
    m_selecting = m_sel.active();
    viewport()->update();
}

void TimelineView::mouseMoveEvent(QMouseEvent *e)
{
    if (m_selecting) {
        m_dragPos = e->position().toPoint();
        setFocusPoint(m_dragPos);
        // Beyond the top or bottom edge the view scrolls, and the selection with it.
        m_dragScroll.follow(m_dragPos, viewport()->height());
        return;
    }
    const int row = rowAtViewport(int(e->position().y()));
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (row >= 0) {
        const QPointF at = e->position() - QPointF(kMargin, double(m_heights.top(row) - m_top));
        const StepLayout &layout = rowLayout(row);
        if (hitStep(layout, at).action != StepHit::Action::None)
            shape = Qt::PointingHandCursor;
        else if (std::any_of(layout.pieces.begin(), layout.pieces.end(),
                             [&](const StepPiece &p) { return selectablePiece(p) && p.rect.contains(at); }))
            shape = Qt::IBeamCursor;
    }
    viewport()->setCursor(shape);
}

void TimelineView::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(e);
        return;
    }
    m_selecting = false;
    m_dragScroll.stop();
    // A drag that selected something is not a click on what it began over.
    const int row = m_pressRow;
    m_pressRow = -1;
    // A click needs the release in the row that was pressed, over the same kind of action. The
    // row's range is checked again since the rows may have been rebuilt in between.
    if (!m_sel.isEmpty() || row < 0 || row >= int(m_rows.size()) || rowAtViewport(int(e->position().y())) != row)
        return;
    const QPointF at = e->position() - QPointF(kMargin, double(m_heights.top(row) - m_top));
    const StepHit hit = hitStep(rowLayout(row), at);
    if (hit.action != m_pressHit.action)
        return;
    switch (hit.action) {
    case StepHit::Action::Toggle: toggle(row); break;
    case StepHit::Action::OpenPath:
        if (m_openPath)
            m_openPath(hit.path);
        break;
    case StepHit::Action::ShowDiff: showDiff(row, hit.diffIndex); break;
    case StepHit::Action::ShowMore: showMore(row); break;
    case StepHit::Action::None: break;
    }
    viewport()->update();
}

void TimelineView::wheelEvent(QWheelEvent *e)
{
    // Sideways over a diff whose rows are wider than its box: scroll that diff alone.
    const QPoint d = e->angleDelta();
    const bool sideways = qAbs(d.x()) > qAbs(d.y()) || (e->modifiers() & Qt::ShiftModifier);
    const int row = rowAtViewport(int(e->position().y()));
    if (sideways && row >= 0) {
        const QPointF at = e->position() - QPointF(kMargin, double(m_heights.top(row) - m_top));
        if (const StepPiece *diff = diffAt(rowLayout(row), at); diff && diff->contentWidth > diff->rect.width()) {
            // With Shift held the movement may still come in y, so x is used only when it is not
            // zero.
            const int step = d.x() != 0 ? d.x() : d.y();
            int &offset = m_rows[size_t(row)].diffOffsets[diff->diffIndex];
            // A wheel step of -120 moves the diff by 60 pixels, held between 0 and the hidden
            // width: content 500 wide in a box of 400 stops at 100, so a second step gains only
            // 40.
            offset = qBound(0, offset - step / 2, int(diff->contentWidth - diff->rect.width()));
            viewport()->update();
            e->accept();
            return;
        }
    }
    QAbstractScrollArea::wheelEvent(e);
}

// Scrolls as little as needed, but a row taller than the viewport is aligned at its top: with top
// 100, bottom 700 and a viewport of 400, the smaller of 100 and 300 wins.
void TimelineView::ensureRowVisible(int row)
{
    const long long top = m_heights.top(row);
    const long long bottom = top + m_heights.height(row);
    const int vh = viewport()->height();
    if (top < m_top)
        setScrollOffset(top);
    else if (bottom > m_top + vh)
        setScrollOffset(qMin(top, bottom - vh));
}

void TimelineView::moveCurrent(int delta)
{
    if (m_rows.empty())
        return;
    // With no current row the search starts one row outside the visible part, so the first move
    // lands on the row at that edge; headers are passed over.
    int row = m_current < 0 ? (delta > 0 ? m_heights.rowAt(m_top) - 1 : m_heights.rowAt(m_top + viewport()->height()) + 1) : m_current;
    do {
        row += delta;
    } while (row >= 0 && row < int(m_rows.size()) && m_model.rows()[row].type == TimelineRow::Type::Header);
    if (row < 0 || row >= int(m_rows.size()))
        return;
    m_current = row;
    measure(row);
    ensureRowVisible(row);
    viewport()->update();
}

// Copies only from a layout that is already valid; being const, it does not lay the row out
// itself.
void TimelineView::copyRow(int row) const
{
    if (row >= 0 && row < int(m_rows.size()) && m_rows[size_t(row)].valid)
        QApplication::clipboard()->setText(m_rows[size_t(row)].layout->plainText);
}

void TimelineView::keyPressEvent(QKeyEvent *e)
{
    const auto copy = [this] {
        if (hasSelection())
            QApplication::clipboard()->setText(selectedText());
        else
            copyRow(m_current);
    };
    if (selectionKey(e, hasSelection(), copy, [this] { selectAll(); }, [this] { clearSelection(); }))
        return;
    switch (e->key()) {
    case Qt::Key_Down: moveCurrent(1); return;
    case Qt::Key_Up: moveCurrent(-1); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // A long text is shown part by part to its end before the same key folds the step.
        if (m_current >= 0 && hasMore(m_current))
            showMore(m_current);
        else if (m_current >= 0)
            toggle(m_current);
        return;
    case Qt::Key_Home: setScrollOffset(0); return;
    case Qt::Key_End: scrollToEnd(); return;
    case Qt::Key_PageDown: setScrollOffset(m_top + viewport()->height()); return;
    case Qt::Key_PageUp: setScrollOffset(m_top - viewport()->height()); return;
    default: break;
    }
    QAbstractScrollArea::keyPressEvent(e);
}

void TimelineView::focusInEvent(QFocusEvent *e)
{
    QAbstractScrollArea::focusInEvent(e);
    viewport()->update();
}

void TimelineView::contextMenuEvent(QContextMenuEvent *e)
{
    const int row = rowAtViewport(viewport()->mapFrom(this, e->pos()).y());
    if (row < 0)
        return;
    m_current = row;
    viewport()->update();
    // The selection's text is taken now: the rows may change while the menu is open.
    const QString selection = selectedText();
    QMenu menu(this);
    if (!selection.isEmpty())
        menu.addAction(::tr(QStringLiteral("Copy")), [selection] { QApplication::clipboard()->setText(selection); });
    QAction *copy = menu.addAction(::tr(QStringLiteral("Copy step")));
    if (menu.exec(e->globalPos()) == copy)
        copyRow(row);
    setFocus(Qt::OtherFocusReason);
}
