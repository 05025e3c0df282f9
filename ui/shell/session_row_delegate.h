#pragma once

#include <QStyledItemDelegate>

class SessionList;

// Paints the rows of the session list: a group heading, or a session's status dot, name, age and
// "···" button, with the list's hover, its open menu and the keyboard's ring.
class SessionRowDelegate : public QStyledItemDelegate {
public:
    explicit SessionRowDelegate(SessionList *list);
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override;
    void paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const override;

private:
    SessionList *m_list;
};
