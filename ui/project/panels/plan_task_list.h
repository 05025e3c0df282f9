#pragma once

#include "ui/project/panels/keyed_list_model.h"

#include <QJsonValue>
#include <QListView>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>
#include <utility>

// One task row as the plan tab shows it; `key` identifies the task across pushes.
struct PlanTaskRow {
    QString key;          // the item's "id" in text form
    QJsonValue id;        // the item's "id" exactly as the backend sent it
    QString label;
    QString shownLabel;   // what the row draws on its one line: the label's start, bounded
    QString status;       // "pending" when missing
    std::optional<qint64> slot;
    QString agentLabel;   // label of the assigned agent's picker item; "" when none matches

    bool operator==(const PlanTaskRow &o) const
    {
        return key == o.key && id == o.id && label == o.label && status == o.status && slot == o.slot
            && agentLabel == o.agentLabel;
    }
};

// The plan's tasks, reconciled by id on every push: unchanged rows stay untouched, changed rows
// report dataChanged, vanished rows are removed and new ones inserted, so that the view keeps
// its current row, selection and scroll position.
class PlanTaskModel : public KeyedListModel<PlanTaskRow>
{
    Q_OBJECT
public:
    using KeyedListModel::KeyedListModel;

    QVariant data(const QModelIndex &index, int role) const override;
    // Replaces rows in place, by position, each with a row of the same task; reports only the
    // ones that differ. What a push that leaves the plan's shape alone needs, at its own cost.
    void replaceRows(const QList<std::pair<int, PlanTaskRow>> &changes);
};

// The glyph and colour of a task status, and the status picker's labels.
struct TaskStatusLook {
    QString glyph;
    QColor color;
};
TaskStatusLook taskStatusLook(const QString &status);
const QStringList &taskStatuses();
QString taskStatusLabel(const QString &status);

// Paints a task row: glyph, label (struck through when done), status and agent pickers, delete.
class PlanTaskDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    enum class Zone { None, Label, Status, Agent, Delete };
    static constexpr int rowHeight = 36;

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
    static Zone zoneAt(const QRect &row, const QPoint &pos);
    static QRect zoneRect(const QRect &row, Zone zone);
};

// The list of tasks: one painted view. A click on a zone (or a key on the current row) asks the
// owner to act on that task; the view itself changes nothing.
class PlanTaskView : public QListView
{
    Q_OBJECT
public:
    explicit PlanTaskView(PlanTaskModel *model, QWidget *parent = nullptr);
    // The owner acts on a task's zone; `anchor` is where a menu should open, in global coordinates.
    std::function<void(const PlanTaskRow &, PlanTaskDelegate::Zone, QPoint anchor)> onZone;
    // Height that shows every row, so that the page around it does the scrolling.
    void fitHeight();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles = {}) override;

private:
    PlanTaskModel *m_model;
};
