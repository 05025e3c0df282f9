/*
 * Shows the project's file tree as a flat, indented list, or a note or busy circle in its place.
 * Clicks and keys go through tapRow to ExplorerState, whose changed signal leads back to sync.
 * There the state is walked into rows, the model is reconciled with them, and one of three stacked
 * pages is chosen. The delegate paints from the TreeRow the model hands out, so expansion,
 * selection and loading marks come from the state and not from the list view's own selection.
 */
#include "ui/project/files/explorer.h"

#include "core/app_controller.h"
#include "core/text/i18n.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/style.h"
#include "ui/kit/widgets.h"
#include "ui/project/files/busy_circle.h"
#include "ui/project/files/file_icon.h"
#include "ui/project/files/file_kinds.h"
#include "ui/project/files/style_files.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

// Lets a whole TreeRow travel in a QVariant: data wraps one for RowRole and the delegate's paint
// unwraps it.
Q_DECLARE_METATYPE(TreeRow)

namespace {
constexpr int padV = 3;
constexpr double nameSize = 13;

// The list with 12 px of room below its last row.
class ExplorerList : public QListView {
public:
    explicit ExplorerList(QWidget *parent) : QListView(parent) { setViewportMargins(0, 0, 0, 12); }
};

// Identifies a row across updates. The expanded, selected and loading flags are left out on
// purpose, so a row that only changes its look is kept instead of being removed and inserted
// again.
QString rowKey(const TreeRow &r) { return r.entry.path + QLatin1Char('\n') + QString::number(r.depth); }
} // namespace

// ---- model ------------------------------------------------------------------------------------

int ExplorerModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant ExplorerModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const TreeRow &r = m_rows.at(index.row());
    // Names are written by agents: a line break or a reordering mark in one must not act on
    // the row, so they show as escapes.
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return visibleControls(r.entry.name);
    case Qt::ToolTipRole:
        return plainToolTip(shownName(r.entry.path));
    case RowRole:
        return QVariant::fromValue(r);
    default:
        return {};
    }
}

// Turns the old rows into the new ones with at most one removal and one insertion. Opening folder
// a in the rows a, b gives a, a/x, b: head is 1 and tail is 1, so nothing is removed and only row
// 1 is inserted.
void ExplorerModel::setRows(const QList<TreeRow> &rows)
{
    // Common prefix and suffix by key; only the middle is removed and inserted.
    const qsizetype oldN = m_rows.size(), newN = rows.size();
    qsizetype head = 0;
    while (head < oldN && head < newN && rowKey(m_rows.at(head)) == rowKey(rows.at(head)))
        ++head;
    // The bounds leave out the rows already matched from the front, so no row is counted in both
    // head and tail.
    qsizetype tail = 0;
    while (tail < oldN - head && tail < newN - head &&
           rowKey(m_rows.at(oldN - 1 - tail)) == rowKey(rows.at(newN - 1 - tail)))
        ++tail;
    if (oldN - head - tail > 0) {
        beginRemoveRows({}, int(head), int(oldN - tail - 1));
        m_rows.remove(head, oldN - head - tail);
        endRemoveRows();
    }
    if (newN - head - tail > 0) {
        beginInsertRows({}, int(head), int(newN - tail - 1));
        for (qsizetype i = head; i < newN - tail; ++i)
            m_rows.insert(i, rows.at(i));
        endInsertRows();
    }
    // The kept rows matched by key only and may carry old flags, so the whole list is replaced and
    // every row is reported as changed.
    m_rows = rows;
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
}

// ---- delegate ---------------------------------------------------------------------------------

int ExplorerDelegate::rowHeight()
{
    const QFontMetrics fm(uiFont(nameSize));
    // The icon is 16 px high, so a small font still gets a row of at least 3 * 2 + 18 = 24 px.
    return padV * 2 + qMax(18, fm.height());
}

QSize ExplorerDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return QSize(100, rowHeight());
}

void ExplorerDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const TreeRow r = index.data(ExplorerModel::RowRole).value<TreeRow>();
    const Theme &t = theme();
    const QRect box = option.rect;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF ink = QRectF(box).adjusted(2, 0.5, -2, -0.5);
    if (r.selected) {
        p->setPen(Qt::NoPen);
        p->setBrush(FilesStyle::selectedRow());
        p->drawRoundedRect(ink, 6, 6);
    }
    // Drawn over the selection wash, not instead of it, so a selected row still reacts to the
    // mouse and to keyboard focus.
    if (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus)) {
        p->setPen(Qt::NoPen);
        p->setBrush(withAlpha(AppColors::accent(), 0.10));
        p->drawRoundedRect(ink, 6, 6);
    }
    // Each level indents by 14 px. At depth 2 the chevron starts 8 + 28 = 36 px from the left
    // edge, the icon at 50 and the name at 72. Files keep the chevron's space empty so that their
    // icons line up with those of folders.
    double x = box.x() + 8 + 14 * r.depth;
    const double cy = box.center().y() + 0.5;
    if (r.entry.folder)
        FileIconPainter::paint(*p, QRectF(x, cy - 7, 14, 14),
                               r.expanded ? QStringLiteral("expand_more") : QStringLiteral("chevron_right"), t.hint);
    x += 14;
    FileIconPainter::paint(*p, QRectF(x, cy - 8, 16, 16), FileKinds::fileIcon(r.entry.name, r.entry.folder, r.expanded),
                           r.entry.folder ? AppColors::accent() : t.hint);
    x += 16 + 6;
    double right = box.right() - 8;
    if (r.loading) {
        // The arc's angle comes from the current phase at each repaint, so it turns only while
        // m_spin keeps updating the viewport.
        BusyCircle::paintArc(*p, QRectF(right - 10, cy - 5, 10, 10), 1.5, BusyCircle::phaseNow());
        right -= 16;
    }
    const QFont f = uiFont(nameSize);
    p->setFont(f);
    p->setPen(t.text);
    const QFontMetrics fm(f);
    const int avail = qMax(0, int(right - x));
    p->drawText(QRectF(x, box.y(), avail, box.height()), Qt::AlignVCenter | Qt::AlignLeft,
                elidedName(index.data(Qt::DisplayRole).toString(), fm, avail));
    p->restore();
}

// ---- view -------------------------------------------------------------------------------------

Explorer::Explorer(AppController *app, QWidget *parent)
    : QWidget(parent), m_app(app), m_state(new ExplorerState(app, this)), m_model(new ExplorerModel(this))
{
    setObjectName(QStringLiteral("explorer"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);

    m_list = new ExplorerList(this);
    m_list->setObjectName(QStringLiteral("explorerList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new ExplorerDelegate(m_list));
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    // The highlighted row follows the open preview through TreeRow::selected. The view still keeps
    // a current index, which eventFilter needs for the keys.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Neither the viewport nor the list fills its background, so the colour drawn by paintEvent
    // shows behind the rows.
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    m_list->installEventFilter(this);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &i) { tapRow(i.row()); });
    m_stack->addWidget(m_list);

    m_note = new EmptyNote(QString(), nullptr, this);
    // The note can hold an error message from a failed request; as plain text, any markup in it is
    // shown literally.
    m_note->label()->setTextFormat(Qt::PlainText);
    m_stack->addWidget(m_note);

    m_busyHolder = new QWidget(this);
    auto *bl = new QVBoxLayout(m_busyHolder);
    m_busy = new BusyCircle(22, 2, m_busyHolder);
    bl->addStretch(1);
    bl->addWidget(m_busy, 0, Qt::AlignCenter);
    bl->addStretch(1);
    m_stack->addWidget(m_busyHolder);

    // Rows with a loading marker turn while their folder loads; nothing runs otherwise.
    m_spin.setInterval(50);
    connect(&m_spin, &QTimer::timeout, m_list->viewport(), qOverload<>(&QWidget::update));

    connect(m_state, &ExplorerState::changed, this, &Explorer::sync);
    if (app)
        connect(app, &AppController::changed, this, &Explorer::sync);
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] {
        m_list->viewport()->update();
        sync();
    });
    sync();
}

QString Explorer::noteText() const { return m_note->label()->text(); }

void Explorer::refresh()
{
    if (isVisible())
        m_state->refresh();
}

void Explorer::collapseAll()
{
    if (isVisible())
        m_state->collapseAll();
}

void Explorer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), theme().lowest);
}

void Explorer::sync()
{
    // Must come before walk: after a session change it drops the old listings, which would
    // otherwise be shown once more under the new session.
    m_state->syncSession();
    const QList<TreeRow> rows = m_state->walk();
    m_model->setRows(rows);
    QString kind;
    QString note;
    // The order of the cases matters. An error takes over the view only while the root has no
    // listing, so a subfolder that fails to load leaves the tree on show. Loading is tested after
    // the rows, so a root that is requested again does not hide rows already there.
    if (!m_app || !m_app->sid()) {
        kind = QStringLiteral("none");
        note = ::tr(QStringLiteral("No session selected"));
    } else if (m_state->error() && !m_state->listings().contains(QString())) {
        kind = QStringLiteral("error");
        note = ::tr(*m_state->error());
    } else if (!rows.isEmpty()) {
        kind = QStringLiteral("tree");
    } else if (m_state->isLoading(QString())) {
        kind = QStringLiteral("loading");
    } else {
        kind = QStringLiteral("empty");
        note = ::tr(QStringLiteral("Empty folder"));
    }
    m_kind = kind;
    // The tree and loading kinds have no note and leave the last text in the label, so noteText
    // describes the view only together with shownKind.
    if (!note.isEmpty() && m_note->label()->text() != note)
        m_note->label()->setText(note);
    QWidget *target = kind == QLatin1String("tree") ? static_cast<QWidget *>(m_list)
                      : kind == QLatin1String("loading") ? m_busyHolder
                                                          : m_note;
    if (m_stack->currentWidget() != target)
        m_stack->setCurrentWidget(target);
    bool rowLoading = false;
    for (const TreeRow &r : rows)
        rowLoading = rowLoading || r.loading;
    // Starting a running QTimer restarts its interval, so frequent syncs could hold back the next
    // tick; hence the check for isActive.
    if (rowLoading && !m_spin.isActive())
        m_spin.start();
    else if (!rowLoading)
        m_spin.stop();
}

void Explorer::tapRow(int row)
{
    if (row < 0 || row >= m_model->rows().size())
        return;
    m_state->tap(m_model->rows().at(row).entry);
}

// Handles the keys before the list does. Right only opens and Left only closes, so holding one
// down does not toggle the folder back and forth. Both are consumed even when they change nothing,
// while other keys, or a list without a current row, go on to the default handling.
bool Explorer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        const int row = m_list->currentIndex().row();
        if (row >= 0 && row < m_model->rows().size()) {
            const TreeRow &r = m_model->rows().at(row);
            switch (ke->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Space:
                tapRow(row);
                return true;
            case Qt::Key_Right:
                if (r.entry.folder && !r.expanded)
                    tapRow(row);
                return true;
            case Qt::Key_Left:
                if (r.entry.folder && r.expanded)
                    tapRow(row);
                return true;
            default:
                break;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
