/*
 * Turns each pushed list of sessions into grouped rows and tells the views about the smallest
 * change it can establish. setSessions first tries patchInPlace, which updates single rows when no
 * session moves. Otherwise it recomputes the sort keys, reuses or redoes the order, builds the
 * rows and compares their identities: equal ones lead to dataChanged for the rows that differ,
 * others to a model reset. The full pass ends by recording where each given session sits, and the
 * next patch depends on those tables.
 */
#include "ui/shell/session_list_model.h"

#include "core/text/format.h"
#include "core/text/i18n.h"
#include "ui/kit/plain_text.h"
#include "ui/shell/session_status.h"

#include <QSize>

namespace {
// A key that changes whenever anything a row shows changes.
QString rowKey(const SessionRow &r)
{
    // The key is identity only: a session keeps it when its name or time changes, and sameLook
    // finds such changes. The prefixes keep a heading apart from a session whose id equals a
    // status.
    if (r.heading)
        return QLatin1String("h:") + r.status;
    return QLatin1String("s:") + r.session.id();
}

bool sameLook(const SessionRow &a, const SessionRow &b)
{
    return a.heading == b.heading && a.status == b.status && a.session.json() == b.session.json();
}

} // namespace

SessionListModel::SessionListModel(QObject *parent) : QAbstractListModel(parent) {}

bool SessionListModel::patchInPlace(const QList<Session> &sessions, const std::optional<QString> &selectedId)
{
    // The tables must describe a list of the same length, or the indexes below would not match.
    if (sessions.size() != m_input.size() || m_rowOf.size() != m_input.size() || m_rows.isEmpty())
        return false;
    // Records of unchanged sessions share their decoded object with the previous push, so
    // this walk is one pointer comparison per session.
    QList<qsizetype> changed;
    // Sessions are compared position by position, so another id at a changed position declines the
    // patch. Sixteen changes are accepted; the seventeenth declines.
    for (qsizetype i = 0; i < sessions.size(); ++i) {
        if (sessions.at(i).json() == m_input.at(i).json())
            continue;
        // Past a handful the full reconcile costs about the same.
        if (changed.size() >= 16 || sessions.at(i).id() != m_input.at(i).id())
            return false;
        changed.append(i);
    }
    // The new keys go into a copy, so declining further down leaves the model untouched for the
    // full pass.
    QList<OrderKey> keys = m_orderKeys;
    for (const qsizetype i : std::as_const(changed)) {
        const QString status = sessionStatus(sessions.at(i));
        if (status != m_rows.at(m_rowOf.at(i)).status)
            return false; // it moves to another group
        keys[i] = OrderKey{sessionStatusRank(status), sessions.at(i).lastActiveAt()};
    }
    // The given position breaks ties, which makes this the same order that the stable sort in
    // setSessions produces.
    const auto inOrder = [&keys](qsizetype a, qsizetype b) {
        const OrderKey &ka = keys.at(a);
        const OrderKey &kb = keys.at(b);
        if (ka.rank != kb.rank)
            return ka.rank < kb.rank;
        return ka.lastActive != kb.lastActive ? ka.lastActive > kb.lastActive : a < b;
    };
    // Pairs of unchanged sessions are still in order, so checking each changed one against its two
    // neighbours is enough. Within one rank, a session whose time rises from 50 to 80 stays put
    // below one at 90, but declines below one at 70.
    for (const qsizetype i : std::as_const(changed)) {
        const qsizetype place = m_placeOf.at(i);
        if (place > 0 && !inOrder(m_order.at(place - 1), i))
            return false;
        if (place + 1 < m_order.size() && !inOrder(i, m_order.at(place + 1)))
            return false;
    }
    // Nothing can decline from here on. No session moved, so m_order, m_placeOf and m_rowOf stay
    // valid.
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
        // Set before the signals, because views answer them by reading SelectedRole. An absent id
        // matches no row.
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
    // Runs on both ways out, after the reset as well as after the row by row update, once m_order
    // and m_rows hold their new values.
    const auto remember = qScopeGuard([this, &sessions] {
        // Where each given session sits, for the next push's in-place patch.
        m_input = sessions;
        m_placeOf.resize(m_order.size());
        for (qsizetype place = 0; place < m_order.size(); ++place)
            m_placeOf[m_order.at(place)] = place;
        m_rowOf.resize(m_order.size());
        // Relies on the session rows following m_order with headings in between. For the order 2,
        // 0, 1 and rows heading, session, session, heading, session, the sessions 2, 0 and 1 get
        // rows 1, 2 and 4.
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
    // The order is a list of positions, so it can be reused for any push of equal length whose
    // keys still follow it.
    bool keepOrder = orderKeys.size() == m_orderKeys.size();
    for (qsizetype i = 1; keepOrder && i < m_order.size(); ++i) {
        // Still ascending, and equal keys still in the order given (what a stable sort keeps).
        const qsizetype a = m_order.at(i - 1);
        const qsizetype b = m_order.at(i);
        keepOrder = !before(b, a) && (before(a, b) || a < b);
    }
    if (!keepOrder) {
        m_order.resize(sessions.size());
        // Starting again from the given order matters: the stable sort would otherwise keep ties
        // as the previous push had arranged them.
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
    // Set before a reset, so that a view reading the rows again already sees the new selection.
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
        // The row in m_rows is still the old one here, so the old selection is tested against the
        // old row and the new against the new.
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
    // An empty list has no first or last index to report. Naming TimeRole tells views that nothing
    // else changed.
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
        // The list shows it as plain text.
        return QString(r.session.id() + QLatin1Char('\n') + shownName(sessionProjectDir(r.session)));
    case Qt::SizeHintRole:
        return QSize(100, r.heading ? headingHeight : rowHeight);
    case HeadingRole:
        return r.heading;
    case StatusRole:
        return r.status;
    case SelectedRole:
        return !r.heading && m_selected && *m_selected == r.session.id();
    case TimeRole:
        return r.heading ? QString() : sessionAge(r.session.lastActiveAt());
    case IdRole:
        return r.heading ? QString() : r.session.id();
    default:
        return {};
    }
}
