#pragma once

// The list of changed files: one painted list (model, delegate, view) that a status poll updates
// in place, so that a poll with one changed file costs about one row, whatever the list's length.

#include "ui/work/changes/changes_logic.h"

#include <QAbstractListModel>
#include <QHash>
#include <QListView>
#include <QStyledItemDelegate>

class FileListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { PathRole = Qt::UserRole + 1, CheckedRole, HighlightRole };

    explicit FileListModel(const PathSelection *selection, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Reconciles the rows with a new status by path: rows that went are removed, new ones
    // inserted, changed ones repainted; an unchanged list signals nothing.
    void setFiles(const QList<ChangedFile> &files);
    const QList<ChangedFile> &files() const { return m_files; }
    const QStringList &paths() const { return m_paths; }
    const ChangedFile *file(const QString &path) const;
    int rowOf(const QString &path) const { return m_rowOf.value(path, -1); }

    // The row whose diff the right pane shows (none for no highlight).
    void setHighlight(const QString &path);
    // Repaints the check boxes after the selection changed.
    void selectionChanged();

    // Rows repainted since the last reset of the counter (render-work counter for tests).
    int rowsTouched() const { return m_touched; }
    void resetRowsTouched() { m_touched = 0; }

private:
    void reindex();

    const PathSelection *m_selection;
    QList<ChangedFile> m_files;
    QStringList m_paths;
    QHash<QString, int> m_rowOf;
    QString m_highlight;
    int m_touched = 0;
};

class FileRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int rowHeight = 30;
    // The check box's click area at the start of the row.
    static constexpr int checkArea = 34;

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class FileListView : public QListView
{
    Q_OBJECT
public:
    explicit FileListView(FileListModel *model, QWidget *parent = nullptr);

    // Whether clicks act (a list shown under another scope does not).
    void setActionable(bool on) { m_actionable = on; }
    bool actionable() const { return m_actionable; }

    // What a click does, for the keyboard and for tests.
    void toggleRow(int row);
    void openRow(int row);

Q_SIGNALS:
    void toggled(const QString &path);
    void opened(const QString &path);

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    FileListModel *m_model;
    bool m_actionable = true;
};
