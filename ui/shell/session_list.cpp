#include "ui/shell/session_list.h"

#include "ui/project/files/explorer.h"

#include "core/app_controller.h"
#include "core/model/dashboard_state.h"
#include "core/text/format.h"
#include "core/text/i18n.h"
#include "core/model/json_coerce.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/focus_guard.h"
#include "ui/kit/icons.h"
#include "ui/kit/plain_text.h"
#include "ui/shell/shell_kit.h"
#include "ui/shell/shell_services.h"
#include "ui/kit/style.h"
#include "ui/kit/tour_keys.h"
#include "ui/kit/widgets.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScrollBar>
#include <QScopeGuard>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

// ---- pure functions ---------------------------------------------------------------------------

int sessionStatusRank(const QString &status)
{
    if (status == QLatin1String("active"))
        return 0;
    if (status == QLatin1String("paused"))
        return 1;
    if (status == QLatin1String("archived"))
        return 2;
    return 3;
}

QColor sessionStatusColor(const QString &status)
{
    if (status == QLatin1String("active"))
        return StatusColor::green();
    if (status == QLatin1String("paused"))
        return StatusColor::amber();
    return StatusColor::grey();
}

QList<Session> sortedSessions(QList<Session> sessions)
{
    std::stable_sort(sessions.begin(), sessions.end(), [](const Session &a, const Session &b) {
        const int ra = sessionStatusRank(sessionStatus(a));
        const int rb = sessionStatusRank(sessionStatus(b));
        if (ra != rb)
            return ra < rb;
        return a.lastActiveAt() > b.lastActiveAt();
    });
    return sessions;
}

QList<SessionRow> sessionRows(const QList<Session> &sorted)
{
    QList<SessionRow> rows;
    rows.reserve(sorted.size() + 4);
    QString previous;
    bool first = true;
    for (const Session &s : sorted) {
        const QString status = sessionStatus(s);
        if (first || status != previous)
            rows.append(SessionRow{true, status, Session()});
        rows.append(SessionRow{false, status, s});
        previous = status;
        first = false;
    }
    return rows;
}

namespace {
QString projectDir(const Session &s)
{
    const QJsonValue v = s.json().value(QLatin1String("project_dir"));
    return v.isString() ? v.toString() : QString();
}
} // namespace

bool sessionMatches(const Session &session, const QString &query)
{
    if (query.isEmpty())
        return true;
    const QString q = query.toLower();
    return session.name().toLower().contains(q) || session.id().contains(q) || projectDir(session).toLower().contains(q);
}

QList<Session> pickerSessions(const QList<Session> &sessions, const QString &query)
{
    QList<Session> out;
    for (const Session &s : sortedSessions(sessions))
        if (sessionMatches(s, query))
            out.append(s);
    return out;
}

QString stripTags(const QString &text)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    return QString(text).remove(tag);
}

QList<SessionMenuEntry> sessionMenuEntries(const Session &session, const std::optional<QString> &selectedId,
                                           bool hasState)
{
    const QString status = sessionStatus(session);
    const bool archived = status == QLatin1String("archived");
    const bool isSelected = hasState && selectedId && *selectedId == session.id();
    using K = SessionMenuKey;
    return {
        {K::Open, QStringLiteral("Open"), !isSelected},
        {K::Pause, QStringLiteral("Pause"), status == QLatin1String("active")},
        {K::Resume, QStringLiteral("Resume"), status == QLatin1String("paused")},
        {K::Relaunch, QStringLiteral("Relaunch disconnected agents"), true},
        {K::Export, QStringLiteral("Export JSON"), true, false, true},
        {K::CheckRefs, QStringLiteral("Check references…"), true},
        {K::Providers, QStringLiteral("Model providers…"), true},
        {K::Clis, QStringLiteral("Agent CLIs…"), true},
        {K::Archive, QStringLiteral("Archive"), !archived},
        {K::End, QStringLiteral("End session"), !archived, true},
        {K::Delete, QStringLiteral("Delete…"), true, true},
    };
}

SessionConfirm sessionConfirm(const Session &session, SessionMenuKey key)
{
    const QVariantMap name{{QStringLiteral("name"), session.name()}};
    SessionConfirm c;
    switch (key) {
    case SessionMenuKey::Pause:
        c.title = ::tr(QStringLiteral("Pause \"{name}\"?"), name);
        c.body = ::tr(QStringLiteral("Pauses every connected agent of this session."));
        c.confirmLabel = QStringLiteral("Pause all");
        break;
    case SessionMenuKey::Relaunch:
        c.title = ::tr(QStringLiteral("Relaunch agents of \"{name}\"?"), name);
        c.body = ::tr(QStringLiteral(
            "Respawns every disconnected, unreleased agent with a handoff of its role, plan items and recent messages. "
            "They run under this dashboard. Agents another orchestrator still runs are not touched."));
        c.confirmLabel = QStringLiteral("Relaunch");
        break;
    case SessionMenuKey::Archive:
        c.title = ::tr(QStringLiteral("Archive \"{name}\"?"), name);
        c.body = stripTags(::tr(QStringLiteral(
            "Marks the session archived (like <span class=\"mono\">zantrel session archive</span>). Running agents "
            "are not stopped — use <b>End session</b> for that.")));
        c.confirmLabel = QStringLiteral("Archive");
        break;
    case SessionMenuKey::End:
        c.title = ::tr(QStringLiteral("End \"{name}\"?"), name);
        c.body = ::tr(QStringLiteral(
            "Stops the agents this dashboard runs, marks every agent disconnected and archives the session."));
        c.confirmLabel = QStringLiteral("End session");
        c.danger = true;
        break;
    case SessionMenuKey::Delete:
        c.title = ::tr(QStringLiteral("Delete \"{name}\" permanently?"), name);
        c.body = stripTags(::tr(QStringLiteral(
            "Stops its agents and deletes all slots, messages, plans and locks. <b>This cannot be undone.</b> Export "
            "first if you want a copy. Project files are not touched.")));
        c.confirmLabel = QStringLiteral("Delete forever");
        c.danger = true;
        c.typeToConfirm = true;
        break;
    default:
        break;
    }
    return c;
}

void runMenuAction(const QVariant &value)
{
    if (value.canConvert<MenuAction>()) {
        const MenuAction a = value.value<MenuAction>();
        if (a.run)
            a.run();
    }
}

QString exportFileName(const QString &sessionId)
{
    // Only the name part: a chooser resolves a suggestion with folders in it against them.
    QString name = sessionId.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    name.remove(QChar(u'\0'));
    name = name.trimmed();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("session");
    return name + QStringLiteral(".json");
}

namespace {

// Downloads the export through the API client (the token travels in the request, never in an
// address handed to a browser) and saves it where the person chooses.
void exportSession(QWidget *context, AppController *app, const QString &id)
{
    ApiClient *api = app->api();
    if (!api) {
        app->toast(::tr(QStringLiteral("{label} failed: {error}"),
                        {{QStringLiteral("label"), ::tr(QStringLiteral("Export JSON"))},
                         {QStringLiteral("error"), ApiClient::unreachableText()}}),
                   ToastKind::Error);
        return;
    }
    QPointer<AppController> appGuard(app);
    QPointer<QWidget> ctx(context);
    const QUrl url = api->url(QStringLiteral("/api/session/export"), {{QStringLiteral("session_id"), id}});
    api->getText(url)->then(
        app,
        [appGuard, ctx, id](const QJsonValue &body) {
            if (!appGuard)
                return;
            const QByteArray bytes = body.toString().toUtf8();
            const QString suggested = exportFileName(id);
            ShellServices::chooseSaveLocation(ctx, ::tr(QStringLiteral("Export JSON")), suggested,
                                              [appGuard, bytes](const std::optional<QString> &path) {
                                                  if (!appGuard || !path)
                                                      return;
                                                  QSaveFile f(*path);
                                                  if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size()
                                                      && f.commit()) {
                                                      appGuard->toast(::tr(QStringLiteral("Saved to {path}"),
                                                                           {{QStringLiteral("path"), *path}}),
                                                                      ToastKind::Ok);
                                                  } else {
                                                      appGuard->toast(
                                                          ::tr(QStringLiteral("{label} failed: {error}"),
                                                               {{QStringLiteral("label"), ::tr(QStringLiteral("Export JSON"))},
                                                                {QStringLiteral("error"), f.errorString()}}),
                                                          ToastKind::Error);
                                                  }
                                              });
        },
        [appGuard](const ApiException &e) {
            if (appGuard)
                appGuard->toast(::tr(QStringLiteral("{label} failed: {error}"),
                                     {{QStringLiteral("label"), ::tr(QStringLiteral("Export JSON"))},
                                      {QStringLiteral("error"), ::tr(e.message())}}),
                                ToastKind::Error);
        });
}

void confirmThen(QWidget *context, const Session &session, SessionMenuKey key, std::function<void()> then)
{
    const SessionConfirm c = sessionConfirm(session, key);
    ConfirmOptions opts;
    opts.sid = session.id();
    opts.danger = c.danger;
    if (c.typeToConfirm)
        opts.typeToConfirm = session.id();
    confirmDialog(context, c.confirmLabel, c.body, c.title, opts, [then = std::move(then)](bool ok) {
        if (ok)
            then();
    });
}

} // namespace

void runSessionAction(QWidget *context, AppController *app, const Session &session, SessionMenuKey key)
{
    if (!app)
        return;
    const QString id = session.id();
    QPointer<AppController> a(app);
    auto post = [a](const QString &label, const QString &path, const QJsonObject &body) {
        if (a)
            a->run(label, a->postAction(path, body));
    };
    const QString sidKey = QStringLiteral("session_id");
    switch (key) {
    case SessionMenuKey::Open:
        app->selectSession(id);
        break;
    case SessionMenuKey::Pause:
        confirmThen(context, session, key, [post, id, sidKey] {
            post(QStringLiteral("Pause"), QStringLiteral("session/control"),
                 {{sidKey, id}, {QStringLiteral("action"), QStringLiteral("pause")}});
        });
        break;
    case SessionMenuKey::Resume:
        post(QStringLiteral("Resume"), QStringLiteral("session/control"),
             {{sidKey, id}, {QStringLiteral("action"), QStringLiteral("resume")}});
        break;
    case SessionMenuKey::Relaunch:
        confirmThen(context, session, key, [post, id, sidKey] {
            post(QStringLiteral("Relaunch"), QStringLiteral("session/relaunch"), {{sidKey, id}});
        });
        break;
    case SessionMenuKey::Export:
        exportSession(context, app, id);
        break;
    case SessionMenuKey::CheckRefs:
        ShellServices::checkReferencesDialog(context, app);
        break;
    case SessionMenuKey::Providers:
        ShellServices::providersDialog(context, app);
        break;
    case SessionMenuKey::Clis:
        ShellServices::clisDialog(context, app);
        break;
    case SessionMenuKey::Archive:
        confirmThen(context, session, key, [post, id, sidKey] {
            post(QStringLiteral("Archive"), QStringLiteral("session/archive"), {{sidKey, id}});
        });
        break;
    case SessionMenuKey::End:
        confirmThen(context, session, key, [post, id, sidKey] {
            post(QStringLiteral("End session"), QStringLiteral("session/end"), {{sidKey, id}});
        });
        break;
    case SessionMenuKey::Delete:
        confirmThen(context, session, key, [post, id, sidKey] {
            post(QStringLiteral("Delete"), QStringLiteral("session/delete"),
                 {{sidKey, id}, {QStringLiteral("confirm"), id}});
        });
        break;
    }
}

QList<GlassDropdownItem> sessionMenuItems(QWidget *context, AppController *app, const Session &session)
{
    const auto state = app ? app->state() : nullptr;
    const auto entries = sessionMenuEntries(session, state ? state->sessionId() : std::nullopt, bool(state));
    QList<GlassDropdownItem> items;
    QPointer<QWidget> ctx(context);
    QPointer<AppController> a(app);
    for (const SessionMenuEntry &e : entries) {
        GlassDropdownItem item;
        const SessionMenuKey key = e.key;
        item.value = QVariant::fromValue(MenuAction{[ctx, a, session, key] {
            if (a)
                runSessionAction(ctx, a, session, key);
        }});
        item.label = ::tr(e.label);
        item.enabled = e.enabled;
        item.divider = e.divider;
        if (e.danger)
            item.color = StatusColor::red();
        items.append(item);
    }
    return items;
}

// ---- the list model ---------------------------------------------------------------------------

namespace {
// A key that changes whenever anything a row shows changes.
QString rowKey(const SessionRow &r)
{
    if (r.heading)
        return QLatin1String("h:") + r.status;
    return QLatin1String("s:") + r.session.id();
}

bool sameLook(const SessionRow &a, const SessionRow &b)
{
    return a.heading == b.heading && a.status == b.status && a.session.json() == b.session.json();
}

constexpr int headingHeight = 26;
constexpr int rowHeight = 34;
constexpr int menuBox = 26;
} // namespace

SessionListModel::SessionListModel(QObject *parent) : QAbstractListModel(parent) {}

bool SessionListModel::patchInPlace(const QList<Session> &sessions, const std::optional<QString> &selectedId)
{
    if (sessions.size() != m_input.size() || m_rowOf.size() != m_input.size() || m_rows.isEmpty())
        return false;
    // Records of unchanged sessions share their decoded object with the previous push, so
    // this walk is one pointer comparison per session.
    QList<qsizetype> changed;
    for (qsizetype i = 0; i < sessions.size(); ++i) {
        if (sessions.at(i).json() == m_input.at(i).json())
            continue;
        // Past a handful the full reconcile costs about the same.
        if (changed.size() >= 16 || sessions.at(i).id() != m_input.at(i).id())
            return false;
        changed.append(i);
    }
    QList<OrderKey> keys = m_orderKeys;
    for (const qsizetype i : std::as_const(changed)) {
        const QString status = sessionStatus(sessions.at(i));
        if (status != m_rows.at(m_rowOf.at(i)).status)
            return false; // it moves to another group
        keys[i] = OrderKey{sessionStatusRank(status), sessions.at(i).lastActiveAt()};
    }
    const auto inOrder = [&keys](qsizetype a, qsizetype b) {
        const OrderKey &ka = keys.at(a);
        const OrderKey &kb = keys.at(b);
        if (ka.rank != kb.rank)
            return ka.rank < kb.rank;
        return ka.lastActive != kb.lastActive ? ka.lastActive > kb.lastActive : a < b;
    };
    for (const qsizetype i : std::as_const(changed)) {
        const qsizetype place = m_placeOf.at(i);
        if (place > 0 && !inOrder(m_order.at(place - 1), i))
            return false;
        if (place + 1 < m_order.size() && !inOrder(i, m_order.at(place + 1)))
            return false;
    }
    m_orderKeys = std::move(keys);
    for (const qsizetype i : std::as_const(changed)) {
        m_input[i] = sessions.at(i);
        const int row = m_rowOf.at(i);
        m_rows[row].session = sessions.at(i);
        const QModelIndex ix = index(row);
        Q_EMIT dataChanged(ix, ix);
    }
    if (selectedId != m_selected) {
        const std::optional<QString> old = m_selected;
        m_selected = selectedId;
        for (int row = 0; row < m_rows.size(); ++row) {
            const SessionRow &r = m_rows.at(row);
            if (!r.heading && (r.session.id() == old || r.session.id() == selectedId)) {
                const QModelIndex ix = index(row);
                Q_EMIT dataChanged(ix, ix);
            }
        }
    }
    return true;
}

void SessionListModel::setSessions(const QList<Session> &sessions, const std::optional<QString> &selectedId)
{
    if (patchInPlace(sessions, selectedId))
        return;
    const auto remember = qScopeGuard([this, &sessions] {
        // Where each given session sits, for the next push's in-place patch.
        m_input = sessions;
        m_placeOf.resize(m_order.size());
        for (qsizetype place = 0; place < m_order.size(); ++place)
            m_placeOf[m_order.at(place)] = place;
        m_rowOf.resize(m_order.size());
        qsizetype place = 0;
        for (int row = 0; row < m_rows.size(); ++row) {
            if (!m_rows.at(row).heading && place < m_order.size())
                m_rowOf[m_order.at(place++)] = row;
        }
    });
    // The same order as sortedSessions, from keys read once per session; sorted again only
    // when the previous order no longer follows them.
    QList<OrderKey> orderKeys;
    orderKeys.reserve(sessions.size());
    for (const Session &s : sessions)
        orderKeys.append(OrderKey{sessionStatusRank(sessionStatus(s)), s.lastActiveAt()});
    const auto before = [&orderKeys](qsizetype a, qsizetype b) {
        const OrderKey &ka = orderKeys.at(a);
        const OrderKey &kb = orderKeys.at(b);
        return ka.rank != kb.rank ? ka.rank < kb.rank : ka.lastActive > kb.lastActive;
    };
    bool keepOrder = orderKeys.size() == m_orderKeys.size();
    for (qsizetype i = 1; keepOrder && i < m_order.size(); ++i) {
        // Still ascending, and equal keys still in the order given (what a stable sort keeps).
        const qsizetype a = m_order.at(i - 1);
        const qsizetype b = m_order.at(i);
        keepOrder = !before(b, a) && (before(a, b) || a < b);
    }
    if (!keepOrder) {
        m_order.resize(sessions.size());
        std::iota(m_order.begin(), m_order.end(), qsizetype(0));
        std::stable_sort(m_order.begin(), m_order.end(), before);
    }
    m_orderKeys = std::move(orderKeys);
    QList<Session> sorted;
    sorted.reserve(sessions.size());
    for (const qsizetype i : std::as_const(m_order))
        sorted.append(sessions.at(i));
    const QList<SessionRow> rows = sessionRows(sorted);
    QStringList keys;
    keys.reserve(rows.size());
    for (const SessionRow &r : rows)
        keys.append(rowKey(r));
    const auto oldSelected = m_selected;
    m_selected = selectedId;
    if (keys != m_keys) {
        beginResetModel();
        m_rows = rows;
        m_keys = keys;
        endResetModel();
        ++m_resets;
        return;
    }
    // Same rows in the same order: repaint only those whose session or selection changed.
    for (int i = 0; i < rows.size(); ++i) {
        const bool wasSel = !m_rows[i].heading && oldSelected == m_rows[i].session.id();
        const bool isSel = !rows[i].heading && m_selected == rows[i].session.id();
        if (!sameLook(m_rows[i], rows[i]) || wasSel != isSel) {
            m_rows[i] = rows[i];
            const QModelIndex ix = index(i);
            Q_EMIT dataChanged(ix, ix);
        }
    }
}

void SessionListModel::refreshTimes()
{
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), {TimeRole});
}

int SessionListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SessionListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const SessionRow &r = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return r.heading ? ::tr(r.status) : r.session.name();
    case Qt::ToolTipRole:
        if (r.heading)
            return {};
        return QString(r.session.id() + QLatin1Char('\n') + projectDir(r.session));
    case Qt::SizeHintRole:
        return QSize(100, r.heading ? headingHeight : rowHeight);
    case HeadingRole:
        return r.heading;
    case StatusRole:
        return r.status;
    case SelectedRole:
        return !r.heading && m_selected && *m_selected == r.session.id();
    case TimeRole:
        return r.heading ? QString() : timeSince(r.session.lastActiveAt());
    case IdRole:
        return r.heading ? QString() : r.session.id();
    default:
        return {};
    }
}

// ---- the painted rows -------------------------------------------------------------------------

class SessionRowDelegate : public QStyledItemDelegate {
public:
    explicit SessionRowDelegate(SessionList *list) : QStyledItemDelegate(list), m_list(list) {}

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        return index.data(Qt::SizeHintRole).toSize();
    }

    void paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const override
    {
        const Theme &t = theme();
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect r = opt.rect;
        if (index.data(SessionListModel::HeadingRole).toBool()) {
            QFont f = uiFont(11, 600, 0.5);
            p->setFont(f);
            p->setPen(t.hint);
            p->drawText(r.adjusted(14, 6, -10, 0), Qt::AlignLeft | Qt::AlignVCenter,
                        index.data(Qt::DisplayRole).toString());
            p->restore();
            return;
        }
        const bool selected = index.data(SessionListModel::SelectedRole).toBool();
        const bool hover = m_list->m_hoverRow == index.row();
        const bool menuOpen = m_list->m_menu && index.data(SessionListModel::IdRole).toString() == m_list->m_menuSid;
        const QRectF box = QRectF(r).adjusted(6, 1, -6, -1);
        if (selected || hover) {
            QPainterPath path;
            path.addRoundedRect(box, 6, 6);
            if (selected)
                p->fillPath(path, withAlpha(t.primary, 0.12));
            if (hover)
                p->fillPath(path, withAlpha(t.accent, 0.08));
        }
        // Status dot.
        const QColor dot = sessionStatusColor(index.data(SessionListModel::StatusRole).toString());
        p->setPen(Qt::NoPen);
        p->setBrush(dot);
        p->drawEllipse(QPointF(box.left() + 12, box.center().y()), 4, 4);
        // Menu button at the right, then the time before it.
        // Every row shows its "···" button, not only the hovered one.
        const QRect menu = m_list->menuRect(index.row());
        const bool actions = m_list->m_actionsEnabled;
        if (actions && ((hover && m_list->m_hoverMenu) || menuOpen)) {
            QPainterPath mp;
            mp.addRoundedRect(QRectF(menu), 6, 6);
            p->fillPath(mp, withAlpha(t.accent, 0.14));
        }
        const int is = 16;
        p->drawPixmap(QRect(menu.center().x() - is / 2 + 1, menu.center().y() - is / 2 + 1, is, is),
                      Icons::pixmap(QStringLiteral("more"), actions ? t.hint : withAlpha(t.hint, 0.35), is,
                                    p->device()->devicePixelRatioF()));
        const QString time = index.data(SessionListModel::TimeRole).toString();
        QFont tf = uiFont(11);
        const QFontMetrics tfm(tf);
        const int timeW = time.isEmpty() ? 0 : tfm.horizontalAdvance(time);
        const int timeRight = menu.left() - 4;
        if (!time.isEmpty()) {
            p->setFont(tf);
            p->setPen(t.hint);
            p->drawText(QRect(timeRight - timeW, r.top(), timeW, r.height()), Qt::AlignRight | Qt::AlignVCenter, time);
        }
        QFont nf = uiFont(13, selected ? 600 : 400);
        p->setFont(nf);
        p->setPen(t.text);
        const int nameLeft = int(box.left()) + 24;
        const int nameRight = timeRight - (timeW ? timeW + 8 : 0);
        const QString name = QFontMetrics(nf).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                         qMax(0, nameRight - nameLeft));
        p->drawText(QRect(nameLeft, r.top(), qMax(0, nameRight - nameLeft), r.height()),
                    Qt::AlignLeft | Qt::AlignVCenter, name);
        if (m_list->showsKeyRing() && index.data(SessionListModel::IdRole).toString() == m_list->m_keySid)
            paintFocusRing(*p, box, 6);
        p->restore();
    }

private:
    SessionList *m_list;
};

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
    m_app->selectSession(m_model->row(row).session.id());
    if (m_afterPick)
        m_afterPick();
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

int SessionList::keyRow() const
{
    if (m_keySid.isEmpty())
        return -1;
    for (int i = 0; i < m_model->rowCount(); ++i)
        if (!m_model->row(i).heading && m_model->row(i).session.id() == m_keySid)
            return i;
    return -1;
}

bool SessionList::showsKeyRing() const
{
    return m_keyRing && hasFocus();
}

void SessionList::repaintRow(int row)
{
    if (row >= 0 && row < m_model->rowCount())
        viewport()->update(visualRect(m_model->index(row)));
}

void SessionList::setKeyRow(int row)
{
    if (row < 0 || row >= m_model->rowCount() || m_model->row(row).heading)
        return;
    repaintRow(keyRow());
    m_keySid = m_model->row(row).session.id();
    scrollTo(m_model->index(row));
    repaintRow(row);
}

void SessionList::focusInEvent(QFocusEvent *e)
{
    if (keyboardFocusReason(e->reason()))
        m_keyRing = true;
    else if (e->reason() == Qt::MouseFocusReason)
        m_keyRing = false;
    // Arriving with nothing to stand on: the selected session, else the first one.
    if (keyRow() < 0) {
        int start = -1;
        for (int i = 0; i < m_model->rowCount() && start < 0; ++i)
            if (m_model->data(m_model->index(i), SessionListModel::SelectedRole).toBool())
                start = i;
        for (int i = 0; i < m_model->rowCount() && start < 0; ++i)
            if (!m_model->row(i).heading)
                start = i;
        if (start >= 0)
            m_keySid = m_model->row(start).session.id();
    }
    repaintRow(keyRow());
    QListView::focusInEvent(e);
}

void SessionList::focusOutEvent(QFocusEvent *e)
{
    repaintRow(keyRow());
    QListView::focusOutEvent(e);
}

void SessionList::keyPressEvent(QKeyEvent *e)
{
    const int k = e->key();
    const int count = m_model->rowCount();
    const int current = keyRow();
    const auto step = [this, count](int from, int dir) {
        for (int i = from + dir; i >= 0 && i < count; i += dir)
            if (!m_model->row(i).heading)
                return i;
        return -1;
    };
    int target = -1;
    switch (k) {
    case Qt::Key_Up:
        target = current < 0 ? step(count, -1) : step(current, -1);
        break;
    case Qt::Key_Down:
        target = step(current, 1);
        break;
    case Qt::Key_Home:
        target = step(-1, 1);
        break;
    case Qt::Key_End:
        target = step(count, -1);
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const int rows = qMax(1, viewport()->height() / rowHeight - 1);
        const int dir = k == Qt::Key_PageUp ? -1 : 1;
        target = current;
        for (int n = 0; n < rows; ++n) {
            const int next = step(target, dir);
            if (next < 0)
                break;
            target = next;
        }
        break;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        pickRow(current);
        e->accept();
        return;
    case Qt::Key_Menu:
        if (DropdownMenu *menu = openMenu(current))
            menu->showKeyFocus();
        e->accept();
        return;
    case Qt::Key_F10:
        if (e->modifiers() & Qt::ShiftModifier) {
            if (DropdownMenu *menu = openMenu(current))
                menu->showKeyFocus();
            e->accept();
            return;
        }
        break;
    default:
        break;
    }
    if (k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_Home || k == Qt::Key_End || k == Qt::Key_PageUp
        || k == Qt::Key_PageDown) {
        m_keyRing = true;
        if (target >= 0)
            setKeyRow(target);
        else
            repaintRow(current);
        e->accept();
        return;
    }
    // Tab, Shift+Tab and the window's shortcuts go on as usual.
    QAbstractScrollArea::keyPressEvent(e);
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

// ---- the left pane ----------------------------------------------------------------------------

// The header of a section: chevron and title in a hover-ink area, then icon buttons.
class SectionHeader : public QWidget {
public:
    SectionHeader(std::function<void()> onTap, QWidget *parent) : QWidget(parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(8, 6, 6, 4);
        row->setSpacing(2);
        auto *inner = new QWidget;
        auto *il = new QHBoxLayout(inner);
        il->setContentsMargins(4, 2, 4, 2);
        il->setSpacing(4);
        m_chevron = new QLabel;
        m_chevron->setFixedSize(16, 16);
        il->addWidget(m_chevron);
        m_title = new ThemedLabel(QString(), ThemedLabel::Tone::Hint, uiFont(11.5, 700, 0.5));
        m_title->setElided(true);
        il->addWidget(m_title, 1);
        m_ink = new HoverInk(inner, std::move(onTap), 6);
        row->addWidget(m_ink, 1);
        m_buttons = row;
        connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { setChevron(m_open); });
    }
    void setTitle(const QString &t) { m_title->setFullText(t); }
    QString title() const { return m_title->fullText(); }
    void setChevron(bool open)
    {
        m_open = open;
        m_chevron->setPixmap(Icons::pixmap(open ? QStringLiteral("expand_more") : QStringLiteral("chevron_right"),
                                           theme().hint, 16, devicePixelRatioF()));
    }
    void addButton(QWidget *b) { m_buttons->addWidget(b); }

private:
    QLabel *m_chevron;
    ThemedLabel *m_title;
    HoverInk *m_ink;
    QHBoxLayout *m_buttons;
    bool m_open = true;
};

LeftPane::LeftPane(AppController *app, QWidget *parent) : QWidget(parent), m_app(app)
{
    setObjectName(QStringLiteral("leftPane"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    m_sessionsHeader = new SectionHeader(
        [this] {
            if (m_onToggle)
                m_onToggle();
            else
                setSessionsOpen(!m_sessionsOpen);
        },
        this);
    m_newTeam = new ToolIconButton(QStringLiteral("add"), ::tr(QStringLiteral("New team")), 17, 26);
    m_newSession = new ToolIconButton(QStringLiteral("create_new_folder"), ::tr(QStringLiteral("New empty session")),
                                      16, 26);
    connect(m_newTeam, &QAbstractButton::clicked, this, [this] { ShellServices::newTeamDialog(this, m_app); });
    connect(m_newSession, &QAbstractButton::clicked, this, [this] { ShellServices::newSessionDialog(this, m_app); });
    m_sessionsHeader->addButton(m_newTeam);
    m_sessionsHeader->addButton(m_newSession);
    col->addWidget(m_sessionsHeader);

    m_listHolder = new QWidget(this);
    auto *hl = new QVBoxLayout(m_listHolder);
    hl->setContentsMargins(0, 0, 0, 4);
    hl->setSpacing(0);
    m_list = new SessionList(app, m_listHolder);
    hl->addWidget(m_list);
    m_empty = new EmptyNote(QString(), nullptr, m_listHolder);
    hl->addWidget(m_empty);
    col->addWidget(m_listHolder, 2);

    m_divider = new Hairline(Qt::Horizontal, this);
    col->addWidget(m_divider);

    m_explorerHeader = new SectionHeader([] {}, this);
    m_explorerHeader->setChevron(true);
    m_refresh = new ToolIconButton(QStringLiteral("refresh"), ::tr(QStringLiteral("Refresh")), 16, 26);
    m_collapse = new ToolIconButton(QStringLiteral("unfold_less"), ::tr(QStringLiteral("Collapse folders")), 16, 26);
    m_explorerHeader->addButton(m_refresh);
    m_explorerHeader->addButton(m_collapse);
    col->addWidget(m_explorerHeader);
    m_explorer = new Explorer(app, this);
    connect(m_refresh, &QAbstractButton::clicked, m_explorer, &Explorer::refresh);
    connect(m_collapse, &QAbstractButton::clicked, m_explorer, &Explorer::collapseAll);
    col->addWidget(m_explorer, 3);

    TourKeys::sidebar.attach(this);
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { update(); });
    setSessionsOpen(true);
    sync();
}

void LeftPane::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), theme().lowest);
}

void LeftPane::setSessionsOpen(bool open)
{
    m_sessionsOpen = open;
    m_sessionsHeader->setChevron(open);
    m_listHolder->setVisible(open);
}

void LeftPane::setAfterPick(std::function<void()> f)
{
    m_list->setAfterPick(std::move(f));
}

QWidget *LeftPane::emptyNote() const
{
    return m_empty->isVisibleTo(const_cast<LeftPane *>(this)) ? m_empty : nullptr;
}

QString LeftPane::explorerTitle() const
{
    return m_explorerHeader->title();
}

void LeftPane::sync()
{
    if (!m_app)
        return;
    const Revisions &rev = m_app->revisions();
    const SyncKey key{rev.state, rev.connection, rev.settings, 0, appLang(), themeGeneration()};
    if (key == m_seen)
        return;
    m_seen = key;
    const auto &state = m_app->state();
    m_sessionsHeader->setTitle(::tr(QStringLiteral("Sessions")).toUpper());
    QString dir;
    if (state && state->session())
        dir = baseName(projectDir(*state->session()));
    m_explorerHeader->setTitle(::tr(QStringLiteral("Explorer")).toUpper() + QStringLiteral("  ") + dir);
    m_newTeam->setToolTip(::tr(QStringLiteral("New team")));
    m_newSession->setToolTip(::tr(QStringLiteral("New empty session")));
    m_refresh->setToolTip(::tr(QStringLiteral("Refresh")));
    m_collapse->setToolTip(::tr(QStringLiteral("Collapse folders")));
    // What needs the backend waits for it; a push or a reconnect never moves the focus.
    const bool online = m_app->online();
    setEnabledKeepingFocus(m_newTeam, state && online, this);
    setEnabledKeepingFocus(m_newSession, state && online, this);
    setEnabledKeepingFocus(m_refresh, online, this);
    setEnabledKeepingFocus(m_explorer, online, this);
    m_list->setActionsEnabled(online);
    m_list->sync();
    const bool empty = state && state->sessions().isEmpty();
    if (empty) {
        const QString note = state->brokerAlive() ? ::tr(QStringLiteral("No sessions yet — use + to start a team."))
                                                  : ::tr(QStringLiteral("Broker is not running."));
        if (m_empty->label()->text() != note)
            m_empty->label()->setText(note);
    }
    m_empty->setVisible(empty);
    m_list->setVisible(!empty && state);
}

// ---- the picker -------------------------------------------------------------------------------

SessionPickerModel::SessionPickerModel(QList<Session> sessions, std::optional<QString> selected, QObject *parent)
    : QAbstractListModel(parent), m_all(std::move(sessions)), m_selected(std::move(selected))
{
    m_shown = pickerSessions(m_all, QString());
}

void SessionPickerModel::setQuery(const QString &query)
{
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
        return plainToolTip(projectDir(s));
    case FolderRole:
        return projectDir(s);
    case Qt::SizeHintRole:
        return QSize(100, 48);
    case SessionListModel::StatusRole:
        return sessionStatus(s);
    case SessionListModel::SelectedRole:
        return m_selected && *m_selected == s.id();
    case SessionListModel::TimeRole:
        return timeSince(s.lastActiveAt());
    case SessionListModel::IdRole:
        return s.id();
    default:
        return {};
    }
}

namespace {
class PickerRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {100, 48}; }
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
        if (opt.state & QStyle::State_MouseOver)
            p->fillPath(path, withAlpha(t.accent, 0.10));
        p->setPen(Qt::NoPen);
        p->setBrush(sessionStatusColor(index.data(SessionListModel::StatusRole).toString()));
        p->drawEllipse(QPointF(box.left() + 14, box.center().y()), 4, 4);
        const QString time = index.data(SessionListModel::TimeRole).toString();
        const QFont tf = uiFont(11);
        const int timeW = QFontMetrics(tf).horizontalAdvance(time);
        const int right = int(box.right()) - 10;
        p->setFont(tf);
        p->setPen(t.hint);
        p->drawText(QRect(right - timeW, int(box.top()), timeW, int(box.height())), Qt::AlignRight | Qt::AlignVCenter,
                    time);
        const int left = int(box.left()) + 28;
        const int textW = qMax(0, right - timeW - 12 - left);
        QFont nf = uiFont(13.5, selected ? 600 : 500);
        p->setFont(nf);
        p->setPen(selected ? t.accent : t.text);
        p->drawText(QRect(left, int(box.top()) + 5, textW, 20), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(nf).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textW));
        QFont sf = uiFont(11.5);
        p->setFont(sf);
        p->setPen(t.hint);
        p->drawText(QRect(left, int(box.top()) + 24, textW, 18), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(sf).elidedText(index.data(SessionPickerModel::FolderRole).toString(), Qt::ElideRight, textW));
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
    m_search->installEventFilter(this);
    col->addWidget(m_search);
    m_model = new SessionPickerModel(state.sessions(), state.sessionId(), this);
    m_list = new QListView(m_panel);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new PickerRowDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    m_list->setAttribute(Qt::WA_Hover);
    m_list->viewport()->setAttribute(Qt::WA_Hover);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setAutoFillBackground(false);
    m_list->viewport()->setAutoFillBackground(false);
    QPalette clear = m_list->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    m_list->setPalette(clear);
    m_list->setUniformItemSizes(true);
    col->addWidget(m_list, 1);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &ix) { pick(ix.row()); });
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &q) { m_model->setQuery(q); });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { pickFirst(); });

    OverlayLayer *layer = OverlayLayer::of(window);
    layer->addEntry(this, true);
    setGeometry(layer->rect());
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
    const int h = qMin(440, height() - 32);
    // Vertical alignment -0.6: a fifth of the free space above, the rest below.
    const int top = int((height() - h) * 0.2);
    m_panel->setGeometry((width() - w) / 2, qMax(0, top), qMax(0, w), qMax(0, h));
}

void SessionPicker::resizeEvent(QResizeEvent *)
{
    place();
}

bool SessionPicker::eventFilter(QObject *o, QEvent *e)
{
    if (o == parentWidget() && e->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    } else if (o == m_search && e->type() == QEvent::KeyPress) {
        const auto *ke = static_cast<QKeyEvent *>(e);
        if (ke->key() == Qt::Key_Escape) {
            dismiss();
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
    if (!m_panel->geometry().contains(e->position().toPoint()))
        dismiss();
}

void SessionPicker::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape)
        dismiss();
    else
        QWidget::keyPressEvent(e);
}

void SessionPicker::pick(int row)
{
    if (row < 0 || row >= m_model->shown().size() || m_closing)
        return;
    const QString id = m_model->shown().at(row).id();
    if (m_app)
        m_app->selectSession(id);
    dismiss();
}

void SessionPicker::pickFirst()
{
    if (!m_model->shown().isEmpty())
        pick(0);
}

bool SessionPicker::focusNextPrevChild(bool next)
{
    return cycleFocusWithin(m_panel, next);
}

void SessionPicker::dismiss()
{
    if (m_closing)
        return;
    m_closing = true;
    hide();
    m_return.restore();
    deleteLater();
}

SessionPicker *sessionPicker(QWidget *context, AppController *app)
{
    // Without the backend a pick could only fail.
    if (!context || !app || !app->state() || !app->online())
        return nullptr;
    return new SessionPicker(context->window(), app, *app->state());
}
