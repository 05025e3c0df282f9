/*
 * Lays a searchable list of sessions over a window and selects the one picked. The model keeps the
 * sessions it was built with and shows those matching the query; typing filters them again and
 * then fits the panel to the row count. A click or Enter goes through pick, which selects the
 * session, closes the overlay and emits picked. Escape, a press outside the panel and a pick all
 * close through dismiss, where m_closing lets the work happen once.
 */
#include "ui/shell/session_picker.h"

#include "core/app_controller.h"
#include "core/model/dashboard_state.h"
#include "core/text/format.h"
#include "core/text/i18n.h"
#include "ui/kit/dropdown.h"
#include "ui/kit/icons.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/style.h"
#include "ui/shell/session_list_model.h"
#include "ui/shell/session_rows.h"
#include "ui/shell/session_status.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

SessionPickerModel::SessionPickerModel(QList<Session> sessions, std::optional<QString> selected, QObject *parent)
    : QAbstractListModel(parent), m_all(std::move(sessions)), m_selected(std::move(selected))
{
    // An empty query gives the list to start with. m_all is never narrowed, so deleting typed
    // characters brings sessions back.
    m_shown = pickerSessions(m_all, QString());
}

void SessionPickerModel::setQuery(const QString &query)
{
    // A query can change any number of rows, so the model is reset, with m_shown replaced strictly
    // between the two calls.
    beginResetModel();
    m_shown = pickerSessions(m_all, query);
    endResetModel();
}

int SessionPickerModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant SessionPickerModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown.size())
        return {};
    const Session &s = m_shown.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return s.name();
    case Qt::ToolTipRole:
        return plainToolTip(shownName(sessionProjectDir(s)));
    case FolderRole:
        return sessionProjectDir(s);
    case Qt::SizeHintRole:
        return QSize(100, SessionPicker::rowHeight);
    case SessionListModel::StatusRole:
        return sessionStatus(s);
    case SessionListModel::SelectedRole:
        return m_selected && *m_selected == s.id();
    case SessionListModel::TimeRole:
        return sessionAge(s.lastActiveAt());
    case SessionListModel::IdRole:
        return s.id();
    default:
        return {};
    }
}

namespace {
// Paints a status dot, the name above the folder, and the age at the right edge. Everything comes
// from model roles, so the delegate holds no session data.
class PickerRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // Must agree with the row height that place() counts with, or the panel would not fit its
        // rows.
        return {100, SessionPicker::rowHeight};
    }
    void paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const override
    {
        const Theme &t = theme();
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(opt.rect).adjusted(6, 1, -6, -1);
        const bool selected = index.data(SessionListModel::SelectedRole).toBool();
        QPainterPath path;
        path.addRoundedRect(box, 6, 6);
        if (selected)
            p->fillPath(path, withAlpha(t.accent, themeIsDark() ? 0.16 : 0.12));
        // Drawn over the selection tint, so a selected row under the mouse shows both.
        if (opt.state & QStyle::State_MouseOver)
            p->fillPath(path, withAlpha(t.accent, 0.10));
        p->setPen(Qt::NoPen);
        p->setBrush(sessionStatusColor(index.data(SessionListModel::StatusRole).toString()));
        p->drawEllipse(QPointF(box.left() + 14, box.center().y()), 4, 4);
        const QString time = index.data(SessionListModel::TimeRole).toString();
        const QFont tf = uiFont(11);
        // The time is measured first because it is drawn in full, and the two text lines share
        // what is left.
        const int timeW = QFontMetrics(tf).horizontalAdvance(time);
        const int right = int(box.right()) - 10;
        p->setFont(tf);
        p->setPen(t.hint);
        p->drawText(QRect(right - timeW, int(box.top()), timeW, int(box.height())), Qt::AlignRight | Qt::AlignVCenter,
                    time);
        const int left = int(box.left()) + 28;
        // For a row 536 wide starting at 0 the box runs from 6 to 530, so right is 520 and left is
        // 34; a time 40 wide leaves 520 - 40 - 12 - 34 = 434. A very narrow row gives 0 rather
        // than a negative width.
        const int textW = qMax(0, right - timeW - 12 - left);
        QFont nf = uiFont(13.5, selected ? 600 : 500);
        p->setFont(nf);
        p->setPen(selected ? t.accent : t.text);
        p->drawText(QRect(left, int(box.top()) + 5, textW, 20), Qt::AlignLeft | Qt::AlignVCenter,
                    elidedName(index.data(Qt::DisplayRole).toString(), QFontMetrics(nf), textW));
        QFont sf = uiFont(11.5);
        p->setFont(sf);
        p->setPen(t.hint);
        p->drawText(QRect(left, int(box.top()) + 24, textW, 18), Qt::AlignLeft | Qt::AlignVCenter,
                    elidedName(index.data(SessionPickerModel::FolderRole).toString(), QFontMetrics(sf), textW));
        p->restore();
    }
};
} // namespace

SessionPicker::SessionPicker(QWidget *window, AppController *app, const DashboardState &state)
    : QWidget(nullptr), m_app(app)
{
    setObjectName(QStringLiteral("sessionPicker"));
    setFocusPolicy(Qt::StrongFocus);
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("sessionPickerPanel"));
    auto *col = new QVBoxLayout(m_panel);
    col->setContentsMargins(12, 12, 12, 10);
    col->setSpacing(8);
    m_search = new QLineEdit(m_panel);
    m_search->setPlaceholderText(::tr(QStringLiteral("Search sessions...")));
    m_search->addAction(Icons::icon(QStringLiteral("search"), theme().hint, 18), QLineEdit::LeadingPosition);
    m_search->setMinimumHeight(38);
    m_search->setFont(uiFont(14));
    // Lets eventFilter see Escape before the search field does.
    m_search->installEventFilter(this);
    col->addWidget(m_search);
    m_model = new SessionPickerModel(state.sessions(), state.sessionId(), this);
    m_list = new QListView(m_panel);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new PickerRowDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    // Tracking and the hover attributes bring the mouse-over state that the delegate paints.
    m_list->setMouseTracking(true);
    m_list->setAttribute(Qt::WA_Hover);
    m_list->viewport()->setAttribute(Qt::WA_Hover);
    // The view's own selection is off; the delegate marks the session that the model reports
    // through SelectedRole.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // Clicking or scrolling the list leaves the focus in the search field, so typing can go on.
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setAutoFillBackground(false);
    m_list->viewport()->setAutoFillBackground(false);
    QPalette clear = m_list->palette();
    // The panel's background is painted by the overlay itself, and an opaque base would cover it.
    clear.setColor(QPalette::Base, Qt::transparent);
    m_list->setPalette(clear);
    // Allowed because every row has the same height; the view can then measure one row for all.
    m_list->setUniformItemSizes(true);
    col->addWidget(m_list, 1);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &ix) { pick(ix.row()); });
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &q) {
        // The filter has to run before place(), which reads the new row count.
        m_model->setQuery(q);
        place();
    });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { pickFirst(); });

    OverlayLayer *layer = OverlayLayer::of(window);
    layer->addEntry(this, true);
    setGeometry(layer->rect());
    // The overlay has to follow the layer's size, and eventFilter takes the resize from here.
    layer->installEventFilter(this);
    place();
    raise();
    m_search->setFocus();
}

QRect SessionPicker::panelRect() const
{
    return m_panel->geometry();
}

void SessionPicker::place()
{
    const int w = qMin(560, width() - 32);
    const int most = qMin(maxHeight, height() - 32);
    // As tall as its rows (one at least, while nothing matches), up to the most it may take.
    const QMargins m = m_panel->layout()->contentsMargins();
    // The height that is not rows: with margins of 12 and 10, a search field 38 high and a gap of
    // 8 this is 68.
    const int chrome = m.top() + m.bottom() + qMax(m_search->minimumHeight(), m_search->sizeHint().height())
                     + m_panel->layout()->spacing();
    const int h = qMin(most, chrome + qMax(1, m_model->rowCount()) * rowHeight);
    // Vertical alignment -0.6 of a full-size panel: a fifth of the free space above. The top
    // stays there whatever the rows, so the search field never moves while the person types.
    const int top = int((height() - most) * 0.2);
    // In a window less than 32 wide or high the sizes above turn negative, and the limits hold
    // them at 0.
    m_panel->setGeometry((width() - w) / 2, qMax(0, top), qMax(0, w), qMax(0, h));
}

void SessionPicker::resizeEvent(QResizeEvent *)
{
    place();
}

bool SessionPicker::eventFilter(QObject *o, QEvent *e)
{
    if (o == parentWidget() && e->type() == QEvent::Resize) {
        // Changing the geometry leads to resizeEvent, which places the panel again. The event
        // itself is passed on.
        setGeometry(parentWidget()->rect());
    } else if (o == m_search && e->type() == QEvent::KeyPress) {
        const auto *ke = static_cast<QKeyEvent *>(e);
        if (ke->key() == Qt::Key_Escape) {
            dismiss();
            // Consumed, so the search field does not handle the key as well.
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

void SessionPicker::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme &t = theme();
    p.fillRect(rect(), t.barrier);
    const QRectF panel = QRectF(m_panel->geometry());
    // Six rounded shapes, each a pixel larger than the last and all shifted down by 4, overlap
    // into a soft shadow that is densest near the panel. The card is painted over them afterwards.
    for (int i = 1; i <= 6; ++i) {
        QPainterPath sh;
        sh.addRoundedRect(panel.adjusted(-i, -i + 4, i, i + 4), Metrics::radiusDialog + i, Metrics::radiusDialog + i);
        p.fillPath(sh, withAlpha(t.shadow, 0.05));
    }
    QPainterPath path;
    path.addRoundedRect(panel, Metrics::radiusDialog, Metrics::radiusDialog);
    p.fillPath(path, AppColors::cardBackground());
    p.setPen(QPen(withAlpha(t.accent, 0.55), 0.8));
    p.drawPath(path);
}

void SessionPicker::mousePressEvent(QMouseEvent *e)
{
    // A press on bare panel background can also arrive here, so the position is tested before
    // closing.
    if (!m_panel->geometry().contains(e->position().toPoint()))
        dismiss();
}

void SessionPicker::keyPressEvent(QKeyEvent *e)
{
    // Covers Escape when the focus is not in the search field.
    if (e->key() == Qt::Key_Escape)
        dismiss();
    else
        QWidget::keyPressEvent(e);
}

void SessionPicker::pick(int row)
{
    // Once closing has begun the object still exists until the event loop deletes it, so a second
    // click or Enter must not select again.
    if (row < 0 || row >= m_model->shown().size() || m_closing)
        return;
    // Copied out of the model before the selection and the closing can have any effect on it.
    const QString id = m_model->shown().at(row).id();
    if (m_app)
        m_app->selectSession(id);
    dismiss();
    Q_EMIT picked(id);
}

void SessionPicker::pickFirst()
{
    // With no match Enter does nothing and the picker stays open.
    if (!m_model->shown().isEmpty())
        pick(0);
}

bool SessionPicker::focusNextPrevChild(bool next)
{
    // Moves the focus within the panel, so Tab does not reach the window beneath.
    return cycleFocusWithin(m_panel, next);
}

void SessionPicker::dismiss()
{
    if (m_closing)
        return;
    // Set first, because hiding and restoring the focus can send events that lead back here.
    m_closing = true;
    hide();
    m_return.restore();
    // Deletion waits for the event loop, since this runs inside the picker's own event handlers
    // and its children's signals. It is also why pick can still emit after calling this.
    deleteLater();
}

// Gives null when there is no context, controller, state or connection, so the result must be
// tested. The picker deletes itself when dismissed, and a caller that keeps the pointer needs a
// guarded one.
SessionPicker *sessionPicker(QWidget *context, AppController *app)
{
    // Without the backend a pick could only fail.
    if (!context || !app || !app->state() || !app->online())
        return nullptr;
    return new SessionPicker(context->window(), app, *app->state());
}
