#pragma once

#include "ui/project/files/explorer_state.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWidget>

class AppController;
class BusyCircle;
class EmptyNote;
class QListView;
class QStackedLayout;

// The visible rows of the tree as one flat list; updates reconcile by path so the view keeps
// its scroll position and current row across loads, opens and closes.
class ExplorerModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { RowRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    void setRows(const QList<TreeRow> &rows);
    const QList<TreeRow> &rows() const { return m_rows; }

private:
    QList<TreeRow> m_rows;
};

// Paints one row: indentation, chevron, icon, name, loading marker and the selection wash.
class ExplorerDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    static int rowHeight();
};

// The file tree of the selected session's project folder.
class Explorer : public QWidget {
    Q_OBJECT
public:
    explicit Explorer(AppController *app, QWidget *parent = nullptr);
    ExplorerState *state() const { return m_state; }
    QListView *list() const { return m_list; }
    ExplorerModel *model() const { return m_model; }
    // What the view shows: "none", "error", "tree", "loading" or "empty".
    QString shownKind() const { return m_kind; }
    QString noteText() const;

    // The shell's header buttons; they do nothing while the explorer is hidden.
    void refresh();
    void collapseAll();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *) override;

private:
    void sync();
    void tapRow(int row);

    QPointer<AppController> m_app;
    ExplorerState *m_state;
    ExplorerModel *m_model;
    QListView *m_list;
    EmptyNote *m_note;
    BusyCircle *m_busy;
    QWidget *m_busyHolder;
    QStackedLayout *m_stack;
    QTimer m_spin;
    QString m_kind;
};
