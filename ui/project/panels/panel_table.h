#pragma once

#include "ui/project/panels/keyed_list_model.h"

#include <QColor>
#include <QListView>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

class QScrollArea;

// The colour of a cell's text, resolved when it paints so that it follows theme switches.
enum class CellTone { Text, Hint, Primary, Accent, Red, Amber, Green, Blue, Purple, Teal, Grey };
QColor toneColor(CellTone tone);

// One cell of a painted table. A text cell may carry a small second line; a button cell is an
// outlined button; a bar cell is a usage bar over a small line, with an optional badge; an
// avatar cell is a slot's circle beside a name and a small second line.
struct TableCell {
    enum class Kind { Text, Button, Bar, Avatar };
    Kind kind = Kind::Text;
    QString text;
    QString sub;
    CellTone tone = CellTone::Text;
    bool mono = false;
    bool bold = false;
    double percent = 0;          // bar cells
    QString badge;               // bar cells: a red badge under the line when not empty
    qint64 slot = 0;             // avatar cells: the slot's colour
    QString initials;            // avatar cells: the letters in the circle
    bool busy = false;           // button cells: a request runs
    QString tooltip;

    bool operator==(const TableCell &o) const = default;
};

struct TableRow {
    QString key;                 // identifies the row across pushes
    QList<TableCell> cells;
    bool operator==(const TableRow &o) const = default;
};

struct TableColumn {
    QString header;              // already translated; may be empty
    int width = 100;             // the width it asks for; a stretching column takes what is left
    bool numeric = false;        // right-aligned
    bool stretch = false;
    int minWidth = 0;            // how far it gives way when the table is narrower (0: not at all)
};

// Rows reconciled by key on every push: unchanged rows stay untouched, changed rows report
// dataChanged, vanished rows are removed and new ones inserted in place.
class TableModel : public KeyedListModel<TableRow>
{
    Q_OBJECT
public:
    using KeyedListModel::KeyedListModel;

    QVariant data(const QModelIndex &index, int role) const override;
    int indexOfKey(const QString &key) const;
    // Replaces one cell when it differs; answers whether it did (a repaint of that row only).
    bool setCell(int row, int column, const TableCell &cell);
};

// The painted table: a header line, then one row per model row, columns side by side. Clicks on
// a cell and keys on the current row go to the owner; the table changes nothing itself.
class PanelTable : public QListView
{
    Q_OBJECT
public:
    PanelTable(const QList<TableColumn> &columns, int rowHeight, QWidget *parent = nullptr);

    TableModel *tableModel() const { return m_model; }
    const QList<TableColumn> &columns() const { return m_columns; }
    void setColumns(const QList<TableColumn> &columns);
    // The width a column needs for a button with this text in every row.
    static int buttonColumnWidth(const QString &text);
    // The cell rectangles of a row rectangle, in column order.
    QList<QRect> cellRects(const QRect &row) const;
    // The rectangle of a cell of a row, in viewport coordinates (tests click there).
    QRect cellRect(int row, int column) const;
    int rowHeight() const { return m_rowHeight; }
    int headerHeight() const { return m_headerHeight; }

    std::function<void(int row, int column)> onCell;
    std::function<bool(int row, QKeyEvent *)> onKey;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles = {}) override;

private:
    void fitHeight();
    int columnsWidth() const;
    // The narrowest the columns go: each at its minimum width where it has one.
    int columnsMinWidth() const;

    TableModel *m_model;
    QWidget *m_header;
    QList<TableColumn> m_columns;
    int m_rowHeight;
    int m_headerHeight = 28;
};

class TableDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TableDelegate(PanelTable *table);
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    PanelTable *m_table;
};

// The table in a frame that scrolls sideways when it is wider than its card; its height
// follows the table's.
QScrollArea *sidewaysScroll(PanelTable *table, QWidget *parent);
