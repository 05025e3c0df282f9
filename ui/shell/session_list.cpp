#include "ui/shell/session_list.h"

#include "core/app_controller.h"
#include "core/model/dashboard_state.h"
#include "core/text/i18n.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/style.h"
#include "ui/kit/tooltip_wait.h"
#include "ui/shell/session_menu.h"
#include "ui/shell/session_row_delegate.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QToolTip>

namespace {
// The "···" button at the right end of a session's row.
constexpr int menuBox = 26;
} // namespace

SessionList::SessionList(AppController *app, QWidget *parent)
    : QListView(parent), m_app(app), m_model(new SessionListModel(this)), m_ageTimer(new QTimer(this))
{
    m_ageTimer->setInterval(30 * 1000);
    connect(m_ageTimer, &QTimer::timeout, m_model, &SessionListModel::refreshTimes);
    setModel(m_model);
    setItemDelegate(new SessionRowDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    // Tab reaches the list; the keyboard then walks its sessions (see keyPressEvent).
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    QPalette clear = palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
    setAttribute(Qt::WA_Hover);
    connect(&ThemeManager::instance(), &ThemeManager::changed, viewport(), [this] { viewport()->update(); });
    // A row's id and folder come once the pointer has rested on it a little.
    new ToolTipWait(viewport(), rowTipDelayMs);
    sync();
}

SessionList::~SessionList()
{
    // An open menu outlives this list's members when both go with the window.
    if (m_menu)
        disconnect(m_menu, nullptr, viewport(), nullptr);
}

void SessionList::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    // Rows keep their height (a heading stays a heading: that takes a reset), so a changed row
    // repaints alone; QListView would lay out every row again and repaint the whole list.
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

void SessionList::showEvent(QShowEvent *e)
{
    QListView::showEvent(e);
    m_model->refreshTimes();
    m_ageTimer->start();
}

void SessionList::hideEvent(QHideEvent *e)
{
    QListView::hideEvent(e);
    m_ageTimer->stop();
}

void SessionList::sync()
{
    if (!m_app)
        return;
    const auto &state = m_app->state();
    if (!state) {
        m_seenSessions.reset();
        m_model->setSessions({}, std::nullopt);
        return;
    }
    if (m_seenState == m_app->revisions().state)
        return;
    m_seenState = m_app->revisions().state;
    // Most pushes are about the selected session's team, not the list: compare what the list
    // is built from before sorting and reconciling it.
    const auto selected = state->sessionId();
    const quint64 hash = state->sectionHash(u"sessions");
    if (hash != 0) {
        // A fingerprint from the decoder: one comparison says whether the list changed.
        if (hash == m_seenSessionsHash && m_seenSelected == selected)
            return;
        m_seenSessions.reset();
    } else {
        const QJsonValue raw = state->value(QLatin1String("sessions"));
        if (m_seenSessions && *m_seenSessions == raw && m_seenSelected == selected)
            return;
        m_seenSessions = raw;
    }
    m_seenSessionsHash = hash;
    m_seenSelected = selected;
    m_model->setSessions(state->sessions(), selected);
}

QRect SessionList::menuRect(int row) const
{
    const QRect r = visualRect(m_model->index(row));
    return QRect(r.right() - 6 - menuBox - 2, r.center().y() - menuBox / 2 + 1, menuBox, menuBox);
}

void SessionList::pickRow(int row)
{
    if (!m_actionsEnabled || row < 0 || row >= m_model->rowCount() || m_model->row(row).heading || !m_app)
        return;
    const QString id = m_model->row(row).session.id();
    m_app->selectSession(id);
    if (m_afterPick)
        m_afterPick();
    Q_EMIT picked(id);
}

DropdownMenu *SessionList::openMenu(int row)
{
    if (!m_actionsEnabled || row < 0 || row >= m_model->rowCount() || m_model->row(row).heading)
        return nullptr;
    if (m_menu)
        m_menu->dismiss();
    OverlayLayer *layer = OverlayLayer::of(this);
    const QList<GlassDropdownItem> items = sessionMenuItems(this, m_app, m_model->row(row).session);
    MenuPlacementInput in;
    const QRect trigger = menuRect(row);
    in.trigger = QRectF(layer->mapFromWidget(viewport(), trigger));
    in.overlay = QSizeF(layer->size());
    in.itemCount = int(items.size());
    in.itemHeight = 32;
    in.menuWidth = 160;
    in.requiredWidth = requiredMenuWidth(items);
    m_menu = new DropdownMenu(layer, placeMenu(in), items, std::nullopt, [](const QVariant &v) { runMenuAction(v); });
    // The focus comes back to the list when the widget that had it has gone meanwhile.
    m_menu->setFocusFallback(this);
    m_menuSid = m_model->row(row).session.id();
    viewport()->update();
    // Tied to the viewport: when the list itself goes (and its window's menu with it) nothing runs.
    connect(m_menu, &QObject::destroyed, viewport(), [this] {
        m_menuSid.clear();
        viewport()->update();
    });
    return m_menu;
}

int SessionList::menuOpenRow() const
{
    if (!m_menu || m_menuSid.isEmpty())
        return -1;
    for (int i = 0; i < m_model->rowCount(); ++i)
        if (!m_model->row(i).heading && m_model->row(i).session.id() == m_menuSid)
            return i;
    return -1;
}

void SessionList::setActionsEnabled(bool enabled)
{
    if (enabled == m_actionsEnabled)
        return;
    m_actionsEnabled = enabled;
    if (!enabled && m_menu)
        m_menu->dismiss();
    if (m_hoverRow >= 0)
        viewport()->setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    viewport()->update();
}

void SessionList::mouseMoveEvent(QMouseEvent *e)
{
    const QModelIndex ix = indexAt(e->position().toPoint());
    const int row = ix.isValid() && !m_model->row(ix.row()).heading ? ix.row() : -1;
    const bool onMenu = row >= 0 && menuRect(row).contains(e->position().toPoint());
    if (row != m_hoverRow || onMenu != m_hoverMenu) {
        const int old = m_hoverRow;
        m_hoverRow = row;
        m_hoverMenu = onMenu;
        if (old >= 0)
            viewport()->update(visualRect(m_model->index(old)));
        if (row >= 0)
            viewport()->update(visualRect(m_model->index(row)));
        viewport()->setCursor(row >= 0 && m_actionsEnabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    QListView::mouseMoveEvent(e);
}

void SessionList::mousePressEvent(QMouseEvent *e)
{
    if (m_keyRing) {
        m_keyRing = false;
        repaintRow(keyRow());
    }
    e->accept();
}

void SessionList::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const QModelIndex ix = indexAt(e->position().toPoint());
    if (!ix.isValid() || m_model->row(ix.row()).heading)
        return;
    m_keySid = m_model->row(ix.row()).session.id();
    if (menuRect(ix.row()).contains(e->position().toPoint()))
        openMenu(ix.row());
    else
        pickRow(ix.row());
}

void SessionList::leaveEvent(QEvent *e)
{
    if (m_hoverRow >= 0) {
        const int old = m_hoverRow;
        m_hoverRow = -1;
        m_hoverMenu = false;
        viewport()->update(visualRect(m_model->index(old)));
    }
    QListView::leaveEvent(e);
}

bool SessionList::viewportEvent(QEvent *e)
{
    if (e->type() == QEvent::ToolTip) {
        auto *he = static_cast<QHelpEvent *>(e);
        const QModelIndex ix = indexAt(he->pos());
        if (ix.isValid() && !m_model->row(ix.row()).heading) {
            // Names and folders come from the backend: shown as they are, never as markup.
            const QString tip = menuRect(ix.row()).contains(he->pos()) ? ::tr(QStringLiteral("Session actions"))
                                                                        : plainToolTip(ix.data(Qt::ToolTipRole).toString());
            QToolTip::showText(he->globalPos(), tip, viewport(), visualRect(ix));
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    if (e->type() == QEvent::Leave)
        leaveEvent(e);
    return QListView::viewportEvent(e);
}
