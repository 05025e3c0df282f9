/*
 * Paints one row of the session list from two sources: the row's data comes from the model's
 * roles, while hover, the open menu, the enabled actions and the keyboard position are read from
 * the SessionList behind m_list. A heading is drawn as text and ends there. A session row is laid
 * out from the right: the menu button is placed first, the time ends before it, and the name gets
 * the width that remains after the dot.
 */
#include "ui/shell/session_row_delegate.h"

#include "ui/kit/focus_guard.h"
#include "ui/kit/icons.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/style.h"
#include "ui/kit/widgets.h"
#include "ui/shell/session_list.h"
#include "ui/shell/session_rows.h"

#include <QPainter>
#include <QPainterPath>

SessionRowDelegate::SessionRowDelegate(SessionList *list) : QStyledItemDelegate(list), m_list(list) {}

QSize SessionRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    return index.data(Qt::SizeHintRole).toSize();
}

void SessionRowDelegate::paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const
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
        // This early exit needs its own restore() to balance the save() above, or the heading's
        // font and pen would carry over into later painting.
        p->restore();
        return;
    }
    const bool selected = index.data(SessionListModel::SelectedRole).toBool();
    const bool hover = m_list->m_hoverRow == index.row();
    // The open menu is tied to a session id, not a row number, so the mark stays with its session
    // when the rows are reordered.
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
    // QRect::center() rounds down for an even size, which the + 1 makes up for: a 24 pixel wide
    // button at x 0 has its centre at 11, so the icon starts at 4 and leaves 4 pixels on both
    // sides.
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
    // Without a time the name may run up to timeRight. With one it also gives up the time's width
    // and a gap of 8: timeRight 200 and timeW 40 end the name at 152.
    const int nameRight = timeRight - (timeW ? timeW + 8 : 0);
    const QString name = elidedName(index.data(Qt::DisplayRole).toString(), QFontMetrics(nf), qMax(0, nameRight - nameLeft));
    p->drawText(QRect(nameLeft, r.top(), qMax(0, nameRight - nameLeft), r.height()),
                Qt::AlignLeft | Qt::AlignVCenter, name);
    if (m_list->showsKeyRing() && index.data(SessionListModel::IdRole).toString() == m_list->m_keySid)
        paintFocusRing(*p, box, 6);
    p->restore();
}
