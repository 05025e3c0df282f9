/*
 * Draws the plan's tasks as fixed-height rows and turns clicks and keys on them into requests to
 * the owner. The model supplies rows, the delegate paints them, and the view maps input back to a
 * task. zoneRect() is the one source of the row's layout: painting, tooltips, clicks and menu
 * anchors take their rectangles from it, so what is drawn and what reacts stay together. Input
 * ends in the view's onZone callback, which the owner must set before clicks or keys do anything;
 * the rows change only through the model.
 */
#include "ui/project/panels/plan_task_list.h"

#include "core/text/i18n.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/style.h"
#include "ui/kit/widgets.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QSet>
#include <QToolTip>

// Painting does not go through here, since the delegate reads the row directly. The text serves
// accessibility and QListView's type-ahead search, which matches the display role.
QVariant PlanTaskModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const PlanTaskRow &r = m_rows.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return r.shownLabel;
    return {};
}

void PlanTaskModel::replaceRows(const QList<std::pair<int, PlanTaskRow>> &changes)
{
    // Positions outside the current list are skipped, so a stale index changes nothing instead of
    // reaching replaceRow().
    for (const auto &[i, r] : changes) {
        if (i >= 0 && i < m_rows.size())
            replaceRow(i, r);
    }
}

const QStringList &taskStatuses()
{
    // Built once and kept for the life of the program, so callers may hold the reference. paint()
    // also uses the list to tell a known status from an unknown one.
    static const QStringList list{QStringLiteral("pending"), QStringLiteral("in_progress"), QStringLiteral("blocked"),
                                  QStringLiteral("done")};
    return list;
}

QString taskStatusLabel(const QString &status)
{
    // replace() edits the string in place, so it works on a copy. The translation key is the
    // spaced form: "in_progress" is looked up as "in progress".
    QString words = status;
    return ::tr(words.replace(QLatin1Char('_'), QLatin1Char(' ')));
}

TaskStatusLook taskStatusLook(const QString &status)
{
    if (status == QLatin1String("pending"))
        return {QStringLiteral("○"), theme().hint};
    if (status == QLatin1String("in_progress"))
        return {QStringLiteral("▶"), StatusColor::blue()};
    if (status == QLatin1String("blocked"))
        return {QStringLiteral("✗"), StatusColor::red()};
    if (status == QLatin1String("done"))
        return {QStringLiteral("✓"), StatusColor::green()};
    // An unknown status borrows the pending glyph but takes the normal text colour, so it can be
    // told from a real pending task.
    return {QStringLiteral("○"), theme().text};
}

namespace {

constexpr int glyphWidth = 26;
constexpr int statusWidth = 124;
constexpr int agentWidth = 168;
constexpr int deleteWidth = 28;
constexpr int gap = 8;

// A row's picker face: the add card's boxed picker, painted (one kind of drop-down per card).
void paintRowPick(QPainter *p, const QRect &r, const QString &text, bool hovered)
{
    // Three pixels come off the top and bottom, so a 36 pixel row gets a 30 pixel box and the
    // boxes of neighbouring rows do not touch.
    const QRectF box = QRectF(r).adjusted(0, 3, 0, -3);
    paintPickFace(*p, box, text, !text.isEmpty(), true, hovered);
}

} // namespace

QRect PlanTaskDelegate::zoneRect(const QRect &row, Zone zone)
{
    // Zones are placed from the right edge inwards and the label gets what is left. For a row at x
    // 0 and 800 wide, right is 795, delete covers 768 to 795, agent starts at 592, status at 460,
    // and the label runs from 26 for 426 pixels. On a narrow row the label's width stops at 0
    // instead of going negative.
    const int right = row.right() - 4;
    const QRect del(right - deleteWidth + 1, row.top(), deleteWidth, row.height());
    const QRect agent(del.left() - gap - agentWidth, row.top(), agentWidth, row.height());
    const QRect status(agent.left() - gap - statusWidth, row.top(), statusWidth, row.height());
    const QRect label(row.left() + glyphWidth, row.top(), qMax(0, status.left() - gap - row.left() - glyphWidth),
                      row.height());
    switch (zone) {
    case Zone::Label: return label;
    case Zone::Status: return status;
    case Zone::Agent: return agent;
    case Zone::Delete: return del;
    case Zone::None: break;
    }
    return {};
}

PlanTaskDelegate::Zone PlanTaskDelegate::zoneAt(const QRect &row, const QPoint &pos)
{
    // The glyph column and the gaps between zones belong to no zone, so a point there gives None
    // and callers do nothing.
    for (Zone z : {Zone::Label, Zone::Status, Zone::Agent, Zone::Delete})
        if (zoneRect(row, z).contains(pos))
            return z;
    return Zone::None;
}

QSize PlanTaskDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), rowHeight};
}

void PlanTaskDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The row comes from the typed model, not through data() roles. With any other model, such as
    // a proxy, the cast fails and nothing is painted; the return stands before save() so that the
    // painter's save and restore stay paired.
    const auto *model = qobject_cast<const PlanTaskModel *>(index.model());
    if (!model)
        return;
    const PlanTaskRow &r = model->row(index.row());
    const Theme &t = theme();
    const QRect row = option.rect;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // Focus is tested first, so a focused row keeps its stronger tint under the mouse.
    if (option.state & QStyle::State_HasFocus)
        p->fillRect(row, withAlpha(t.accent, 0.10));
    else if (option.state & QStyle::State_MouseOver)
        p->fillRect(row, withAlpha(t.accent, 0.05));
    // Each row draws the line above itself, which leaves no line over the first row or under the
    // last.
    if (index.row() > 0) {
        p->setPen(QPen(t.border, 1));
        p->drawLine(row.topLeft(), row.topRight());
    }
    const TaskStatusLook look = taskStatusLook(r.status);
    p->setFont(uiFont(14, 700));
    p->setPen(look.color);
    p->drawText(QRect(row.left(), row.top(), glyphWidth, row.height()), Qt::AlignCenter, look.glyph);

    const bool done = r.status == QLatin1String("done");
    QFont labelFont = uiFont(13.5);
    labelFont.setStrikeOut(done);
    p->setFont(labelFont);
    p->setPen(done ? t.hint : t.text);
    const QRect label = zoneRect(row, Zone::Label);
    p->drawText(label, Qt::AlignVCenter | Qt::AlignLeft,
                p->fontMetrics().elidedText(r.shownLabel, Qt::ElideRight, label.width()));

    // The style option tells only that the mouse is over the row, so the cursor position is needed
    // to find the zone under it. Without a widget, the point (-1, -1) stands for no position.
    const QPoint mouse = option.widget ? option.widget->mapFromGlobal(QCursor::pos()) : QPoint(-1, -1);
    const bool over = option.state & QStyle::State_MouseOver;
    // A status outside the known four leaves the picker's text empty, although the glyph at the
    // left is still drawn.
    const QString statusText = taskStatuses().contains(r.status) ? taskStatusLabel(r.status) : QString();
    paintRowPick(p, zoneRect(row, Zone::Status), statusText, over && zoneRect(row, Zone::Status).contains(mouse));
    paintRowPick(p, zoneRect(row, Zone::Agent), r.agentLabel, over && zoneRect(row, Zone::Agent).contains(mouse));

    const QRect del = zoneRect(row, Zone::Delete);
    p->setFont(uiFont(13));
    p->setPen(over && del.contains(mouse) ? StatusColor::red() : t.hint);
    p->drawText(del, Qt::AlignCenter, QStringLiteral("✕"));
    p->restore();
}

bool PlanTaskDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                 const QModelIndex &index)
{
    if (event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QString tip;
    switch (zoneAt(option.rect, event->pos())) {
    case Zone::Label: tip = ::tr(QStringLiteral("Click to edit")); break;
    case Zone::Delete: tip = ::tr(QStringLiteral("Delete task")); break;
    default: break;
    }
    // Status, agent and the gaps have no tip. A tip left over from another zone is hidden, and
    // true marks the event as handled.
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(), plainToolTip(tip), view);
    return true;
}

PlanTaskView::PlanTaskView(PlanTaskModel *model, QWidget *parent)
    : QListView(parent), m_model(model)
{
    setModel(model);
    // A view does not own its delegate; the parent given here deletes it.
    setItemDelegate(new PlanTaskDelegate(this));
    // Holds because sizeHint() gives the same height for each row; rows of different heights would
    // be laid out wrongly.
    setUniformItemSizes(true);
    setMouseTracking(true);
    // Only selection is off. The current index still moves, and keyPressEvent() acts on it.
    setSelectionMode(QAbstractItemView::NoSelection);
    // Without a frame the viewport starts at the view's own corner, so the cursor position that
    // paint() maps to the view fits the row rectangles.
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    auto refit = [this] { fitHeight(); };
    // These signals arrive after the row count has changed, so fitHeight() reads the new count. A
    // dataChanged needs no refit, as it adds or removes no rows.
    connect(model, &QAbstractItemModel::rowsInserted, this, refit);
    connect(model, &QAbstractItemModel::rowsRemoved, this, refit);
    connect(model, &QAbstractItemModel::modelReset, this, refit);
    fitHeight();
}

void PlanTaskView::fitHeight()
{
    // An empty list keeps the height of one row: 0 or 1 task gives 36 pixels, 3 tasks give 108.
    setFixedHeight(qMax(1, m_model->rowCount()) * PlanTaskDelegate::rowHeight);
}

void PlanTaskView::mouseReleaseEvent(QMouseEvent *event)
{
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // The point of release decides which task and zone are meant.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid() || !onZone)
        return;
    const QRect row = visualRect(index);
    const auto zone = PlanTaskDelegate::zoneAt(row, event->position().toPoint());
    if (zone == PlanTaskDelegate::Zone::None)
        return;
    const QRect z = PlanTaskDelegate::zoneRect(row, zone);
    // The anchor is the zone's lower left corner, so a menu opens right under the picker that was
    // clicked.
    onZone(m_model->row(index.row()), zone, viewport()->mapToGlobal(z.bottomLeft()));
}

void PlanTaskView::keyPressEvent(QKeyEvent *event)
{
    // Without a current row or a callback, the key goes to QListView untouched.
    const QModelIndex index = currentIndex();
    if (index.isValid() && onZone) {
        const QRect row = visualRect(index);
        auto act = [&](PlanTaskDelegate::Zone zone) {
            const QRect z = PlanTaskDelegate::zoneRect(row, zone);
            onZone(m_model->row(index.row()), zone, viewport()->mapToGlobal(z.bottomLeft()));
        };
        // Enter edits the text, Delete removes, Alt+S and Alt+A open the status and agent menus.
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_F2: act(PlanTaskDelegate::Zone::Label); return;
        case Qt::Key_Delete: act(PlanTaskDelegate::Zone::Delete); return;
        case Qt::Key_S:
            // Without Alt the letter falls through to QListView, where it takes part in type-ahead
            // search; the same holds for A below.
            if (event->modifiers() & Qt::AltModifier) { act(PlanTaskDelegate::Zone::Status); return; }
            break;
        case Qt::Key_A:
            if (event->modifiers() & Qt::AltModifier) { act(PlanTaskDelegate::Zone::Agent); return; }
            break;
        default: break;
        }
    }
    QListView::keyPressEvent(event);
}

void PlanTaskView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    // Every row has the same height, so a changed task repaints alone; QListView would lay out
    // every row again and repaint the whole list.
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}
