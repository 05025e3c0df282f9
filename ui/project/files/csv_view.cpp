/*
 * Parses the whole text once, in the view's constructor, and hands the rows to a model from which
 * the delegate paints. The title row is ordinary data at row 0: the model serves it like the
 * others, while the delegate sets it in bold and the view makes it taller. Text that yields no
 * rows gets a note and no table.
 */
#include "ui/project/files/csv_view.h"

#include "core/text/i18n.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/style.h"
#include "ui/kit/widgets.h"
#include "ui/project/files/file_kinds.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Cells with room on both sides; the first row (the titles) bold on the container colour.
class CsvDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool title = index.row() == 0;
        p->save();
        if (title)
            p->fillRect(option.rect, theme().container);
        // Filled after the title colour, so a selected title cell shows the selection.
        if (option.state & QStyle::State_Selected)
            p->fillRect(option.rect, theme().selection);
        p->setPen(theme().text);
        p->setFont(uiFont(13, title ? 700 : 400));
        // The same 12 pixels on both sides are allowed for in sizeHint.
        const QRect r = option.rect.adjusted(12, 0, -12, 0);
        // Newlines inside a cell become spaces to keep it on one line; the tooltip is made from
        // the unshortened value.
        p->drawText(r, Qt::AlignVCenter | Qt::AlignLeft,
                    QFontMetrics(p->font()).elidedText(index.data().toString().replace(QLatin1Char('\n'), QLatin1Char(' ')),
                                                       Qt::ElideRight, r.width()));
        p->setPen(theme().border);
        p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const QFontMetrics fm(uiFont(13, index.row() == 0 ? 700 : 400));
        const QString text = index.data().toString();
        // Measuring stops at 200 characters, which bounds the work for huge cells. The 30 pixels
        // cover the two margins of 12 and 6 to spare: text 100 wide asks for 130, and nothing asks
        // for more than 420.
        return QSize(qMin(420, fm.horizontalAdvance(text.left(200)) + 30), index.row() == 0 ? 34 : 28);
    }
};
} // namespace

CsvModel::CsvModel(const QList<QStringList> &rows, QObject *parent) : QAbstractTableModel(parent), m_rows(rows)
{
    // Rows may differ in length; the longest sets the column count, and data() gives empty text
    // for the cells a shorter row lacks.
    for (const QStringList &r : m_rows)
        m_columns = qMax(m_columns, int(r.size()));
}

int CsvModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent, which is a cell, has none.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CsvModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_columns; }

QVariant CsvModel::data(const QModelIndex &index, int role) const
{
    // Fonts and colours are not served here; the delegate chooses them itself.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const QStringList &r = m_rows.at(index.row());
    const QString v = index.column() < r.size() ? r.at(index.column()) : QString();
    return role == Qt::ToolTipRole ? QVariant(plainToolTip(v)) : QVariant(v);
}

QVariant CsvModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || m_rows.isEmpty())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole) {
        const QStringList &h = m_rows.first();
        return section < h.size() ? h.at(section) : QString();
    }
    return {};
}

CsvView::CsvView(const QString &text, QChar delimiter, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("csvView"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    const QList<QStringList> rows = FileKinds::parseCsv(text, delimiter);
    if (rows.isEmpty()) {
        auto *note = new EmptyNote(::tr(QStringLiteral("Empty file")), nullptr, this);
        col->addWidget(note);
        return;
    }
    m_table = new QTableView(this);
    // setModel does not take ownership, so the table is made the model's parent and deletes it;
    // the delegate below is held the same way.
    m_table->setModel(new CsvModel(rows, m_table));
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setItemDelegate(new CsvDelegate(m_table));
    m_table->setShowGrid(false);
    m_table->verticalHeader()->setVisible(false);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(28);
    // Works only after setModel, as the header has no section 0 before it; the empty case has
    // already returned, so the row exists. Heights are fixed here, so 28 and 34 should stay equal
    // to those in the delegate's sizeHint.
    m_table->verticalHeader()->resizeSection(0, 34);
    // The titles are the first row, painted bold: they scroll with the table as one sheet.
    m_table->horizontalHeader()->setVisible(false);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_table->horizontalHeader()->setMaximumSectionSize(420);
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setWordWrap(false);
    m_table->setFont(uiFont(13));
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Columns fit their content as far as the first rows tell; the rest are not measured.
    m_table->horizontalHeader()->setResizeContentsPrecision(50);
    // Comes after the delegate, the maximum width and the precision are set, because all three
    // shape the measured widths.
    m_table->resizeColumnsToContents();
    col->addWidget(m_table);
}
