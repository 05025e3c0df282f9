/*
 * Shows the changed files as a flat list with a check box, status letter, path and line counts in
 * each row. The model holds the files and turns each new list into the smallest row changes it
 * can, the delegate paints a row from the model's entry, and the view turns clicks and keys into
 * the signals toggled and opened. The checks are not stored here: the model reads them from a
 * PathSelection it is given, and whoever changes that must call selectionChanged() to have the
 * boxes repainted.
 */
#include "ui/work/changes/file_list.h"

#include "core/text/i18n.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/style.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

// ---------------------------------------------------------------- model

FileListModel::FileListModel(const PathSelection *selection, QObject *parent)
    : QAbstractListModel(parent), m_selection(selection)
{
}

int FileListModel::rowCount(const QModelIndex &parent) const
{
    // A list has no child rows, so a valid parent has none.
    return parent.isValid() ? 0 : int(m_files.size());
}

QVariant FileListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_files.size())
        return {};
    const ChangedFile &f = m_files.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case PathRole:
        return f.path();
    case Qt::ToolTipRole:
        // A path is shown as written and never read as markup.
        return plainToolTip(f.shownName());
    case Qt::AccessibleTextRole:
        return QString(statusLetter(f.status()).letter + QLatin1Char(' ') + f.shownName());
    case CheckedRole:
        // Looked up at each call, so there is no copy of the checks that could go stale.
        return m_selection && m_selection->contains(f.path());
    case HighlightRole:
        return !m_highlight.isEmpty() && f.path() == m_highlight;
    default:
        return {};
    }
}

// Returns null for an unknown path. The pointer leads into m_files and must not be kept across a
// call of setFiles().
const ChangedFile *FileListModel::file(const QString &path) const
{
    const int row = rowOf(path);
    return row < 0 ? nullptr : &m_files.at(row);
}

// Rebuilds the two lookups that go with m_files: m_paths, with the same row order, and m_rowOf
// from path to row. When a path occurs twice, m_rowOf keeps the later row.
void FileListModel::reindex()
{
    m_paths.clear();
    m_rowOf.clear();
    m_paths.reserve(m_files.size());
    for (int i = 0; i < m_files.size(); ++i) {
        const QString p = m_files.at(i).path();
        m_paths.append(p);
        m_rowOf.insert(p, i);
    }
}

// Brings the model to the new list by row signals where it can, because a reset makes views drop
// their current row. m_touched counts the rows replaced or added, all of them on a reset; removed
// rows are not counted.
void FileListModel::setFiles(const QList<ChangedFile> &next)
{
    // The usual poll: the same paths in the same order, a few entries changed. Compared in one
    // pass, without indexing the list again.
    if (next.size() == m_files.size()) {
        int i = 0;
        for (; i < next.size(); ++i)
            if (next.at(i).path() != m_paths.at(i))
                break;
        if (i == next.size()) {
            int first = -1, last = -1;
            for (i = 0; i < next.size(); ++i) {
                if (m_files.at(i).json() == next.at(i).json())
                    continue;
                m_files[i] = next.at(i);
                ++m_touched;
                // Neighbouring changes are reported as one range. With rows 2, 3 and 7 changed,
                // reaching 7 sends out 2 to 3, and the line after the loop sends 7 to 7.
                if (first >= 0 && last != i - 1) {
                    Q_EMIT dataChanged(index(first), index(last));
                    first = -1;
                }
                if (first < 0)
                    first = i;
                last = i;
            }
            if (first >= 0)
                Q_EMIT dataChanged(index(first), index(last));
            return;
        }
    }

    QHash<QString, int> nextRow;
    nextRow.reserve(next.size());
    for (int i = 0; i < next.size(); ++i)
        nextRow.insert(next.at(i).path(), i);
    // A repeated path overwrites its earlier entry in the hash: a, b, a gives two keys for three
    // files.
    if (nextRow.size() != next.size()) {
        // Duplicate paths cannot be reconciled by path: show the list as it came.
        beginResetModel();
        m_files = next;
        reindex();
        endResetModel();
        m_touched += int(next.size());
        return;
    }

    // 1. Rows whose path went, removed in blocks from the end.
    for (int i = int(m_files.size()) - 1; i >= 0;) {
        if (nextRow.contains(m_paths.at(i))) {
            --i;
            continue;
        }
        int first = i;
        while (first > 0 && !nextRow.contains(m_paths.at(first - 1)))
            --first;
        beginRemoveRows({}, first, i);
        m_files.remove(first, i - first + 1);
        m_paths.remove(first, i - first + 1);
        endRemoveRows();
        i = first - 1;
    }
    // 2. What stayed must keep its order; a reordered list is shown afresh.
    int last = -1;
    bool ordered = true;
    // The new positions of the remaining rows must not fall. From a, b, c to c, a, b they read 1,
    // 2, 0, and the 0 after the 2 leads to the reset.
    for (const QString &p : std::as_const(m_paths)) {
        const int at = nextRow.value(p);
        if (at < last) {
            ordered = false;
            break;
        }
        last = at;
    }
    if (!ordered) {
        beginResetModel();
        m_files = next;
        reindex();
        endResetModel();
        m_touched += int(next.size());
        return;
    }
    // 3. New rows inserted where they belong; changed rows repainted.
    int changedFirst = -1, changedLast = -1;
    // Sends out the collected range of changed rows, if there is one, and starts anew.
    const auto flush = [&] {
        if (changedFirst >= 0)
            Q_EMIT dataChanged(index(changedFirst), index(changedLast));
        changedFirst = changedLast = -1;
    };
    for (int i = 0; i < next.size(); ++i) {
        const ChangedFile &n = next.at(i);
        // A different path at row i means that a new file belongs before the row now there. From
        // a, c to a, b, c, b is inserted at row 1, which moves c to row 2, where it matches on the
        // next round.
        if (i < m_files.size() && m_paths.at(i) == n.path()) {
            if (m_files.at(i).json() != n.json()) {
                m_files[i] = n;
                ++m_touched;
                if (changedFirst < 0)
                    changedFirst = i;
                else if (changedLast != i - 1) {
                    flush();
                    changedFirst = i;
                }
                changedLast = i;
            }
            continue;
        }
        flush();
        beginInsertRows({}, i, i);
        m_files.insert(i, n);
        m_paths.insert(i, n.path());
        endInsertRows();
        ++m_touched;
    }
    flush();
    // The removals and inserts shifted rows without touching m_rowOf; nextRow already has the
    // final row of each path, so it takes its place. m_paths was kept in step above.
    m_rowOf = nextRow;
}

void FileListModel::setHighlight(const QString &path)
{
    if (path == m_highlight)
        return;
    // The old row has to be found before m_highlight is overwritten, so that both rows are
    // repainted. A path that is not listed is kept too, and its row shows the highlight once it
    // arrives, since data() compares paths.
    const int before = rowOf(m_highlight);
    m_highlight = path;
    const int after = rowOf(m_highlight);
    for (const int row : {before, after})
        if (row >= 0)
            Q_EMIT dataChanged(index(row), index(row), {HighlightRole});
}

void FileListModel::selectionChanged()
{
    // An empty list has no first or last index to report.
    if (!m_files.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_files.size()) - 1), {CheckedRole});
}

// ---------------------------------------------------------------- delegate

void FileRowDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The delegate needs the FileListModel itself as the view's model; with a proxy in between the
    // cast gives null and the row stays blank.
    const auto *model = qobject_cast<const FileListModel *>(index.model());
    if (!model || index.row() >= model->files().size())
        return;
    const ChangedFile &f = model->files().at(index.row());
    const Theme &t = theme();
    const QRect r = option.rect;
    p->save();
    if (index.data(FileListModel::HighlightRole).toBool())
        p->fillRect(r, withAlpha(AppColors::primary(), 0.1));
    else if (option.state & QStyle::State_MouseOver)
        p->fillRect(r, withAlpha(AppColors::accent(), 0.06));
    if ((option.state & QStyle::State_HasFocus) && option.widget && option.widget->hasFocus()) {
        p->setPen(QPen(withAlpha(AppColors::accent(), 0.6), 1));
        // The half pixel inset centres the 1 pixel pen on whole pixels, inside the row.
        p->setBrush(Qt::NoBrush);
        p->drawRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5));
    }

    // Check box
    QStyleOptionButton box;
    box.rect = QRect(r.left() + 10, r.center().y() - 8, 16, 16);
    box.state = QStyle::State_Enabled | (index.data(FileListModel::CheckedRole).toBool() ? QStyle::State_On : QStyle::State_Off);
    if (!(option.state & QStyle::State_Enabled))
        box.state &= ~QStyle::State_Enabled;
    box.palette = option.palette;
    const QWidget *w = option.widget;
    (w ? w->style() : QApplication::style())->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, p, w);

    // Status letter
    const StatusLetter letter = statusLetter(f.status());
    QFont bold = uiFont(12.5, 800);
    p->setFont(bold);
    p->setPen(letter.color);
    const QRect letterRect(r.left() + checkArea, r.top(), 18, r.height());
    p->drawText(letterRect, Qt::AlignCenter, letter.letter);

    // Counts at the end
    QFont small = uiFont(12, 500);
    const QFontMetrics sfm(small);
    // The free right edge, which moves left with each text drawn, so the counts are drawn from
    // last to first: deletions, then additions.
    int right = r.right() - 10;
    p->setFont(small);
    const auto drawRight = [&](const QString &text, const QColor &c) {
        const int tw = sfm.horizontalAdvance(text);
        p->setPen(c);
        p->drawText(QRect(right - tw, r.top(), tw, r.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
        right -= tw;
    };
    if (f.binary()) {
        drawRight(::tr(QStringLiteral("binary")), t.hint);
    } else {
        const qint64 del = f.deletions().value_or(0);
        const qint64 add = f.additions().value_or(0);
        if (del > 0)
            drawRight(QStringLiteral("−") + QString::number(del), StatusColor::red());
        if (add > 0) {
            // The gap is needed only between two counts. With the edge at 390 and a deletion text
            // 14 wide, the addition text ends at 370. A count that is zero or missing takes no
            // room.
            if (del > 0)
                right -= 6;
            drawRight(QStringLiteral("+") + QString::number(add), StatusColor::green());
        }
    }

    // Path, cut in the middle-left so the file name stays readable
    const QFont pathFont = uiFont(13);
    p->setFont(pathFont);
    p->setPen(t.text);
    const int left = letterRect.right() + 8;
    // The path gets what the counts left over; in a very narrow row that would be negative, hence
    // the limit at 0.
    const QRect pathRect(left, r.top(), qMax(0, right - 12 - left), r.height());
    p->drawText(pathRect, Qt::AlignVCenter | Qt::AlignLeft,
                elidedName(f.path(), QFontMetrics(pathFont), pathRect.width(), Qt::ElideLeft));
    p->restore();
}

QSize FileRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return {200, rowHeight};
}

// ---------------------------------------------------------------- view

FileListView::FileListView(FileListModel *model, QWidget *parent) : QListView(parent), m_model(model)
{
    setModel(model);
    setItemDelegate(new FileRowDelegate(this));
    // Lets the view measure one row for all, which holds because sizeHint() returns the same size
    // for every index.
    setUniformItemSizes(true);
    // Qt's own selection is not used: the checks live in the PathSelection, and the current index
    // serves the keyboard.
    setSelectionMode(QAbstractItemView::NoSelection);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    viewport()->setAutoFillBackground(false);
}

// Only reports the wish; changing the selection is up to the receiver of the signal. Nothing is
// sent while the list is not actionable.
void FileListView::toggleRow(int row)
{
    if (!m_actionable || row < 0 || row >= m_model->paths().size())
        return;
    Q_EMIT toggled(m_model->paths().at(row));
}

void FileListView::openRow(int row)
{
    if (!m_actionable || row < 0 || row >= m_model->paths().size())
        return;
    Q_EMIT opened(m_model->paths().at(row));
}

void FileListView::mouseReleaseEvent(QMouseEvent *e)
{
    QListView::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton)
        return;
    const QModelIndex idx = indexAt(e->position().toPoint());
    if (!idx.isValid())
        return;
    // Set first, so that the keys go on from the row that was clicked.
    setCurrentIndex(idx);
    // The delegate draws the status letter from checkArea on, so everything left of it counts as
    // the box, a larger target than the 16 pixels drawn.
    if (e->position().x() < visualRect(idx).left() + FileRowDelegate::checkArea)
        toggleRow(idx.row());
    else
        openRow(idx.row());
}

// Qt sends this in place of the second press, and a release follows. mouseReleaseEvent() therefore
// acts twice, and the base class, left out here, starts nothing of its own.
void FileListView::mouseDoubleClickEvent(QMouseEvent *e)
{
    // A double click is two clicks for this list, not an edit.
    e->accept();
}

void FileListView::keyPressEvent(QKeyEvent *e)
{
    const int row = currentIndex().isValid() ? currentIndex().row() : -1;
    // Space and Enter are taken before QListView can use them for its own search and activation.
    // They are accepted even when the list is not actionable and the call does nothing; without a
    // current row they go on to the base class.
    if (e->key() == Qt::Key_Space && row >= 0) {
        toggleRow(row);
        e->accept();
        return;
    }
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && row >= 0) {
        openRow(row);
        e->accept();
        return;
    }
    QListView::keyPressEvent(e);
}
