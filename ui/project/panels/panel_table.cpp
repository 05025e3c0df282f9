/*
 * Draws a list of rows as a table of columns. TableModel holds the rows and reports changes;
 * PanelTable derives its height from the row count and shares its width among the columns in
 * cellRects; TableDelegate paints the cells and the header paints the titles. Painting, clicks and
 * tooltips each ask cellRects for the geometry, so a change there moves them together. Clicks and
 * keys go out through the onCell and onKey callbacks. Colours are looked up while painting, which
 * is why a theme switch needs no more than a repaint.
 */
#include "ui/project/panels/panel_table.h"

#include "ui/kit/page_scroll.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/style.h"
#include "ui/kit/widgets.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QToolTip>

#include <cmath>

QColor toneColor(CellTone tone)
{
    const Theme &t = theme();
    switch (tone) {
    case CellTone::Text: return t.text;
    case CellTone::Hint: return t.hint;
    case CellTone::Primary: return t.dark ? t.accent : t.primary;
    case CellTone::Accent: return t.accent;
    case CellTone::Red: return StatusColor::red();
    case CellTone::Amber: return StatusColor::amber();
    case CellTone::Green: return StatusColor::green();
    case CellTone::Blue: return StatusColor::blue();
    case CellTone::Purple: return StatusColor::purple();
    case CellTone::Teal: return StatusColor::teal();
    case CellTone::Grey: return StatusColor::grey();
    }
    // Reached only by a value outside the tones listed above.
    return t.text;
}

QVariant TableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    // The delegate paints from the rows themselves; this is the row as one line of text for other
    // readers. Empty cells are skipped, so "a", "" and "b" give "a · b", and neither sub nor badge
    // is part of it.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        QStringList parts;
        for (const TableCell &c : m_rows.at(index.row()).cells)
            if (!c.text.isEmpty())
                parts.append(c.text);
        return parts.join(QStringLiteral(" · "));
    }
    return {};
}

// A linear search: the first row with the key wins, and -1 means there is none.
int TableModel::indexOfKey(const QString &key) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).key == key)
            return i;
    return -1;
}

// False means that nothing changed, either because the place does not exist or because the cell is
// already equal. An equal cell emits no signal, so setting the same value again and again costs no
// repaint. The column is checked against this row's own cells, since rows may differ in length.
bool TableModel::setCell(int row, int column, const TableCell &cell)
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_rows.at(row).cells.size())
        return false;
    if (m_rows.at(row).cells.at(column) == cell)
        return false;
    m_rows[row].cells[column] = cell;
    // The new cell is stored first, because views read the row again in answer to this signal.
    Q_EMIT dataChanged(index(row), index(row));
    noteTouched();
    return true;
}

namespace {

// Shared by the header, the cells, the row buttons and buttonColumnWidth; a different value in one
// of them would put titles out of line with their cells or cut button texts.
constexpr int cellPad = 8;

// A child of the table itself and not of its viewport: it sits in the strip that the viewport
// margin keeps free, and resizeEvent gives it its place.
class TableHeader : public QWidget
{
public:
    explicit TableHeader(PanelTable *table) : QWidget(table), m_table(table) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const Theme &t = theme();
        QFont f = uiFont(12, 700);
        p.setFont(f);
        p.setPen(t.hint);
        // Measured by the viewport, as the rows are, so that cellRects gives the titles the same
        // columns as the cells.
        const QRect line(0, 0, m_table->viewport()->width(), height());
        const QList<QRect> rects = m_table->cellRects(line);
        for (int i = 0; i < rects.size(); ++i) {
            const TableColumn &c = m_table->columns().at(i);
            const QRect r = rects.at(i).adjusted(cellPad, 0, -cellPad, 0);
            p.drawText(r, Qt::AlignVCenter | (c.numeric ? Qt::AlignRight : Qt::AlignLeft),
                       elidedLine(c.header, p.fontMetrics(), r.width()));
        }
        p.setPen(QPen(t.border, 1));
        p.drawLine(0, height() - 1, width(), height() - 1);
    }

private:
    PanelTable *m_table;
};

// A button in a row: outlined in its tone, as compact as the row's other texts.
ButtonStyle rowButtonStyle(CellTone tone)
{
    ButtonStyle style = AppButtons::outlined(toneColor(tone));
    style.fontSize = 13;
    style.padding = {12, 5, 12, 5};
    return style;
}

void paintButton(QPainter *p, const QRect &cell, const TableCell &c, bool hovered)
{
    const ButtonStyle style = rowButtonStyle(c.tone);
    const QSize size = AppButton::sizeFor(style, c.text, false);
    const int h = qMin(size.height(), 28);
    // Centred in height and cut to the cell: a button 28 high in a cell 44 high starts 8 below the
    // cell's top, and its width never exceeds the cell without its two pads.
    const QRect r(cell.left() + cellPad, cell.top() + (cell.height() - h) / 2, qMin(size.width(), cell.width() - 2 * cellPad), h);
    ButtonState state;
    state.hovered = hovered;
    state.disabled = c.busy;
    AppButton::paint(*p, r, style, state, c.text, {}, c.busy, 0);
}

} // namespace

PanelTable::PanelTable(const QList<TableColumn> &columns, int rowHeight, QWidget *parent)
    : QListView(parent), m_model(new TableModel(this)), m_columns(columns), m_rowHeight(rowHeight)
{
    setModel(m_model);
    setItemDelegate(new TableDelegate(this));
    // Lets the list measure one row and use that for the rest, which holds because the delegate
    // answers the same height for each row.
    setUniformItemSizes(true);
    // Rows are as wide as the table now, not as it was when they were first laid out.
    setResizeMode(QListView::Adjust);
    // Without tracking, moves would arrive only while a button is held, and mouseMoveEvent could
    // not keep the hover look current.
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // fitHeight makes the table as tall as its rows, so there is nothing to scroll vertically
    // inside it.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The card shows through: no fill of its own behind the rows.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    setPalette(pal);
    setFocusPolicy(Qt::StrongFocus);
    // Created before the margins and the height are set, since a resize ends in resizeEvent, which
    // uses the header.
    m_header = new TableHeader(this);
    setViewportMargins(0, m_headerHeight, 0, 0);
    // Runs on changes to the number of rows. A changed cell needs no refit, because rows have a
    // fixed height.
    auto refit = [this] { fitHeight(); };
    connect(m_model, &QAbstractItemModel::rowsInserted, this, refit);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, refit);
    connect(m_model, &QAbstractItemModel::modelReset, this, refit);
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] {
        viewport()->update();
        m_header->update();
    });
    fitHeight();
}

void PanelTable::setColumns(const QList<TableColumn> &columns)
{
    m_columns = columns;
    // The minimum width depends on the columns, so it is renewed here; the cells need just a
    // repaint, as cellRects reads the columns afresh on each call.
    setMinimumWidth(columnsMinWidth());
    m_header->update();
    viewport()->update();
}

int PanelTable::columnsWidth() const
{
    int w = 0;
    for (const TableColumn &c : m_columns)
        w += c.width;
    return w;
}

int PanelTable::buttonColumnWidth(const QString &text)
{
    // Adds the pads that paintButton takes off again: a button 70 wide asks for a column of 86,
    // which leaves it exactly 70.
    return AppButton::sizeFor(rowButtonStyle(CellTone::Grey), text, false).width() + 2 * cellPad;
}

int PanelTable::columnsMinWidth() const
{
    int w = 0;
    // A column without a minWidth cannot shrink and counts in full; a minWidth above the width
    // counts as the width. Columns of 200 (minimum 120) and 80 (no minimum) need 200 together.
    for (const TableColumn &c : m_columns)
        w += c.minWidth > 0 ? qMin(c.minWidth, c.width) : c.width;
    return w;
}

QSize PanelTable::sizeHint() const
{
    return {columnsWidth(), m_headerHeight + qMax(1, m_model->rowCount()) * m_rowHeight};
}

QSize PanelTable::minimumSizeHint() const
{
    return {columnsMinWidth(), sizeHint().height()};
}

void PanelTable::fitHeight()
{
    setMinimumWidth(columnsMinWidth());
    // With a header of 30 and three rows of 40 this is 150; an empty table is as high as its
    // header.
    setFixedHeight(m_headerHeight + m_model->rowCount() * m_rowHeight);
    updateGeometry();
}

void PanelTable::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    // No layout manages the header, so it has to follow the table's width by hand.
    m_header->setGeometry(0, 0, width(), m_headerHeight);
}

void PanelTable::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    // Rows keep their height: a changed row repaints alone, without the list laying out every
    // row again and repainting all it shows.
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

// Shares the row's width among the columns, from left to right. Take widths 200 (minimum 120), 100
// (minimum 60) and a rigid 80 in a row of 320: 60 are missing, the slack is 380 - 260 = 120, so
// each gives half of what it can, and the result is 160, 80 and 80. In a wider row the surplus
// goes in equal parts to the stretching columns.
QList<QRect> PanelTable::cellRects(const QRect &rowRect) const
{
    // A row is as wide as the table shows, whatever width the view laid its items out at.
    const QRect row(rowRect.left(), rowRect.top(), qMax(0, viewport()->width() - rowRect.left()), rowRect.height());
    int fixed = 0;
    int stretchers = 0;
    for (const TableColumn &c : m_columns) {
        fixed += c.width;
        stretchers += c.stretch ? 1 : 0;
    }
    const int extra = qMax(0, row.width() - fixed);
    // Narrower than asked: the columns that may give way do, each in proportion to what it
    // can give, down to their minimum widths (beyond that the table scrolls sideways).
    const int missing = qMax(0, fixed - row.width());
    const int slack = fixed - columnsMinWidth();
    // No slack means that no column can give way, and the test also avoids dividing by zero. The
    // cap at 1.0 keeps columns from falling below their minimum.
    const double give = slack > 0 ? qMin(1.0, double(missing) / slack) : 0.0;
    QList<QRect> out;
    int x = row.left();
    for (const TableColumn &c : m_columns) {
        // Whole-number division: a surplus of 101 for two stretching columns gives 50 each and
        // leaves one pixel unused at the right.
        int w = c.width + (c.stretch && stretchers > 0 ? extra / stretchers : 0);
        if (missing > 0 && c.minWidth > 0 && c.minWidth < c.width)
            w -= int(std::ceil((c.width - c.minWidth) * give));
        out.append(QRect(x, row.top(), w, row.height()));
        x += w;
    }
    return out;
}

QRect PanelTable::cellRect(int row, int column) const
{
    const QRect r = visualRect(m_model->index(row));
    const QList<QRect> rects = cellRects(r);
    // In viewport coordinates; a column that does not exist gives an empty rectangle.
    return column >= 0 && column < rects.size() ? rects.at(column) : QRect();
}

void PanelTable::mouseMoveEvent(QMouseEvent *event)
{
    QListView::mouseMoveEvent(event);
    // The hover look depends on the place inside a row, and moving between two cells of one row
    // changes no hovered item, so the repaint is asked for here.
    viewport()->update();
}

void PanelTable::mouseReleaseEvent(QMouseEvent *event)
{
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !onCell)
        return;
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return;
    // The same rectangles as in painting, so a click lands on the cell that is seen. The kind of
    // cell is not looked at: onCell hears of text cells as well as buttons and has to tell them
    // apart by row and column.
    const QList<QRect> rects = cellRects(visualRect(index));
    for (int c = 0; c < rects.size(); ++c)
        if (rects.at(c).contains(pos)) {
            onCell(index.row(), c);
            // Nothing is read after the callback, which may have changed the rows that the index
            // and rectangles describe.
            return;
        }
}

void PanelTable::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex index = currentIndex();
    // The callback sees the key first and returns true to consume it. Otherwise, or when no row is
    // current, the list handles it, which keeps its arrow-key movement working.
    if (index.isValid() && onKey && onKey(index.row(), event))
        return;
    QListView::keyPressEvent(event);
}

TableDelegate::TableDelegate(PanelTable *table) : QStyledItemDelegate(table), m_table(table) {}

QSize TableDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return {m_table->viewport()->width(), m_table->rowHeight()};
}

void TableDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const TableModel *model = m_table->tableModel();
    if (index.row() >= model->rowCount())
        return;
    const TableRow &row = model->row(index.row());
    const Theme &t = theme();
    const QRect rowRect = option.rect;
    // The view uses one painter for its rows, so pen, brush, font and render hints are put back at
    // the end.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // Focus is tested before hover, so the current row keeps its stronger tint when the mouse is
    // over it.
    if (option.state & QStyle::State_HasFocus)
        p->fillRect(rowRect, withAlpha(t.accent, 0.10));
    else if (option.state & QStyle::State_MouseOver)
        p->fillRect(rowRect, withAlpha(t.accent, 0.05));
    // The first row has no line of its own, because the header already draws one at its lower
    // edge.
    if (index.row() > 0) {
        p->setPen(QPen(t.border, 1));
        p->drawLine(rowRect.topLeft(), rowRect.topRight());
    }
    const QPoint mouse = option.widget ? option.widget->mapFromGlobal(QCursor::pos()) : QPoint(-1, -1);
    const QList<QRect> rects = m_table->cellRects(rowRect);
    // Bounded by both lists: a row with fewer cells than there are columns leaves the remaining
    // ones blank.
    for (int i = 0; i < rects.size() && i < row.cells.size(); ++i) {
        const TableCell &c = row.cells.at(i);
        const TableColumn &col = m_table->columns().at(i);
        const QRect cell = rects.at(i);
        const QRect inner = cell.adjusted(cellPad, 4, -cellPad, -4);
        const Qt::Alignment align = col.numeric ? Qt::AlignRight : Qt::AlignLeft;
        switch (c.kind) {
        case TableCell::Kind::Button:
            if (!c.text.isEmpty())
                paintButton(p, cell, c, (option.state & QStyle::State_MouseOver) && cell.contains(mouse));
            break;
        case TableCell::Kind::Bar: {
            // With neither text nor sub there is no usage to show, and the badge is written as
            // plain words in place of the bar.
            if (c.text.isEmpty() && c.sub.isEmpty()) {
                p->setFont(uiFont(12.5));
                p->setPen(toneColor(c.tone));
                p->drawText(inner, Qt::AlignVCenter | align, c.badge);
                break;
            }
            const UsageLevel level = usageLevel(c.percent);
            const QRectF track(inner.left(), inner.top() + 4, inner.width(), 4);
            p->setPen(Qt::NoPen);
            p->setBrush(t.border);
            p->drawRoundedRect(track, 2, 2);
            const QColor fill = level.tone == UsageLevel::Tone::Red     ? StatusColor::red()
                              : level.tone == UsageLevel::Tone::Amber ? StatusColor::amber()
                                                                       : t.accent;
            p->setBrush(fill);
            // The fill follows the value from usageLevel: at 50, a track 200 wide is filled for
            // 100.
            p->drawRoundedRect(QRectF(track.left(), track.top(), track.width() * level.value / 100.0, 4), 2, 2);
            p->setFont(uiFont(11));
            p->setPen(t.hint);
            const QRect line(inner.left(), inner.top() + 10, inner.width(), 16);
            p->drawText(line, Qt::AlignVCenter | Qt::AlignLeft, elidedLine(c.text, p->fontMetrics(), line.width()));
            if (!c.badge.isEmpty()) {
                const QColor red = StatusColor::red();
                p->setFont(uiFont(11, 600));
                const QString b = elidedLine(c.badge, p->fontMetrics(), inner.width() - 12);
                // The text was cut to the inner width less 12 and the pill adds those 12 back, so
                // it stays within the cell. It ends 44 below the inner top; with 4 of padding
                // above and below, a row needs a height of 52 to hold it.
                const QRectF pill(inner.left(), inner.top() + 28, p->fontMetrics().horizontalAdvance(b) + 12, 16);
                p->setPen(Qt::NoPen);
                p->setBrush(withAlpha(red, 0.14));
                p->drawRoundedRect(pill, 8, 8);
                p->setPen(PillBadge::readable(red, t.dark));
                p->drawText(pill, Qt::AlignCenter, b);
            }
            break;
        }
        case TableCell::Kind::Avatar: {
            const int d = 24;
            const QRectF circle(inner.left(), cell.center().y() - d / 2.0, d, d);
            p->setPen(Qt::NoPen);
            p->setBrush(Palette::slot(c.slot));
            p->drawEllipse(circle);
            p->setPen(t.white);
            p->setFont(uiFont(10, 700));
            p->drawText(circle, Qt::AlignCenter, c.initials);
            // The texts start 32 from the left, after the circle of 24 and a gap of 8. The name
            // sits at the bottom of the upper half and the sub at the top of the lower one, so the
            // two lines meet around the middle.
            const QRect text = inner.adjusted(d + 8, 0, 0, 0);
            QFont name = uiFont(13, 600);
            p->setFont(name);
            p->setPen(t.text);
            const int half = text.height() / 2;
            p->drawText(QRect(text.left(), text.top(), text.width(), half), Qt::AlignBottom | Qt::AlignLeft,
                        elidedLine(c.text, p->fontMetrics(), text.width()));
            p->setFont(uiFont(11));
            p->setPen(t.hint);
            p->drawText(QRect(text.left(), text.top() + half + 1, text.width(), half), Qt::AlignTop | Qt::AlignLeft,
                        elidedLine(c.sub, p->fontMetrics(), text.width()));
            break;
        }
        case TableCell::Kind::Text: {
            QFont f = c.mono ? AppFonts::mono(12) : uiFont(12.5, c.bold ? 600 : 400);
            // Set before eliding: fontMetrics measures with the painter's current font, so another
            // order would cut the text at the wrong place.
            p->setFont(f);
            p->setPen(toneColor(c.tone));
            if (c.sub.isEmpty()) {
                p->drawText(inner, Qt::AlignVCenter | align, elidedLine(c.text, p->fontMetrics(), inner.width()));
            } else {
                const int half = inner.height() / 2;
                p->drawText(QRect(inner.left(), inner.top(), inner.width(), half), Qt::AlignBottom | align,
                            elidedLine(c.text, p->fontMetrics(), inner.width()));
                p->setFont(uiFont(11));
                // The second line takes the hint colour whatever the cell's tone is.
                p->setPen(t.hint);
                p->drawText(QRect(inner.left(), inner.top() + half + 1, inner.width(), half), Qt::AlignTop | align,
                            elidedLine(c.sub, p->fontMetrics(), inner.width()));
            }
            break;
        }
        }
    }
    p->restore();
}

// Tooltips belong to cells, not rows, so the cell is found through the same rectangles as in
// painting. Other help events go to the base class.
bool TableDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                              const QModelIndex &index)
{
    if (event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const TableModel *model = m_table->tableModel();
    if (index.row() < model->rowCount()) {
        const TableRow &row = model->row(index.row());
        const QList<QRect> rects = m_table->cellRects(option.rect);
        for (int i = 0; i < rects.size() && i < row.cells.size(); ++i)
            if (rects.at(i).contains(event->pos()) && !row.cells.at(i).tooltip.isEmpty()) {
                QToolTip::showText(event->globalPos(), plainToolTip(row.cells.at(i).tooltip), view);
                return true;
            }
    }
    // Takes away the tip of the previous cell when the mouse now rests on one without a tip.
    // Returning true marks the event as handled in that case too.
    QToolTip::hideText();
    return true;
}

// A table that scrolls sideways when it is wider than its card: then, and only then, the frame
// is a Tab stop of its own with the focus ring, and Left, Right, Home and End scroll it.
QScrollArea *sidewaysScroll(PanelTable *table, QWidget *parent)
{
    auto *scroll = new PageScroll(parent, Qt::Horizontal);
    // The table grows with the frame but not below the minimum width set by fitHeight and
    // setColumns; a frame narrower than that brings up the scroll bar.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setAutoFillBackground(false);
    // The scroll area owns the table from here on and deletes it along with itself.
    scroll->setWidget(table);
    auto fit = [scroll, table] { scroll->setFixedHeight(table->height() + 14); };
    // Slots run in the order they were connected. The table's constructor connected its own refit
    // to these signals earlier, so its height is already the new one when fit reads it.
    QObject::connect(table->model(), &QAbstractItemModel::rowsInserted, scroll, fit);
    QObject::connect(table->model(), &QAbstractItemModel::rowsRemoved, scroll, fit);
    QObject::connect(table->model(), &QAbstractItemModel::modelReset, scroll, fit);
    fit();
    return scroll;
}

