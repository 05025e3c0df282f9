#pragma once

#include <QHash>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>

class LinkHost;
class MdLayout;

// One knowledge entry as the tab shows it.
struct KnowledgeRow {
    QString key;
    QString value;
    QString category;   // "context" when missing
    QString meta;       // "by {name} · {time since}", empty parts left out
    bool operator==(const KnowledgeRow &o) const
    {
        return key == o.key && value == o.value && category == o.category && meta == o.meta;
    }
};

// The knowledge entries: one painted list. Each block is the key with its category badge, the
// value as Markdown (documents come from the shared cache, laid out only for the blocks that
// are painted; a long value shows a part at a time, the rest behind "Show more", also in the
// context menu), the meta line and the Edit and Delete buttons. The list takes the height of
// all its blocks, so the page around it scrolls. Keys: Up and Down move, Enter edits, Delete
// deletes. A value's text is selected by dragging across it (or Ctrl+A for the current entry's
// value) and copied with Ctrl+C or the context menu, which also copies a value whole.
class KnowledgeList : public QWidget
{
    Q_OBJECT
public:
    explicit KnowledgeList(LinkHost *links, QWidget *parent = nullptr);

    // Replaces the entries, in the state's order; answers whether anything shown changed.
    bool setRows(const QList<KnowledgeRow> &rows);
    const QList<KnowledgeRow> &rows() const { return m_rows; }
    // Keys whose delete is running: their Delete button is busy and ignores presses.
    void setBusyKeys(const QSet<QString> &keys);
    int currentRow() const { return m_current; }

    std::function<void(const KnowledgeRow &)> onEdit;
    std::function<void(const KnowledgeRow &)> onDelete;

    enum class Part { None, Edit, Delete };
    // Where a block's buttons are, in list coordinates (tests drive clicks with it).
    QRect buttonRect(int row, Part part) const;
    // Where a block's value is drawn, in list coordinates; empty without a value.
    QRect valueRect(int row) const;
    // Where a block's "Show more" is; empty when its whole value shows.
    QRect showMoreRect(int row) const;
    // Lays out the next part of a long value.
    void showMore(int row);
    // The selected part of a value as shown (Markdown rendered), or empty.
    QString selectedText() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void leaveEvent(QEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void focusInEvent(QFocusEvent *) override;
    void focusOutEvent(QFocusEvent *) override;
    void contextMenuEvent(QContextMenuEvent *) override;

private:
    struct Block {
        int top = 0;
        int height = 0;
        int mdHeight = 0;
    };
    // The part of a value laid out.
    struct Shown {
        QString text;
        bool cut = false;
    };
    void relayout();
    void cutValues();
    int blockHeight(int row, int width, int *mdHeight) const;
    int rowAt(int y) const;
    int rowOfKey(const QString &key) const;
    std::shared_ptr<const MdLayout> valueLayout(int row) const;
    std::shared_ptr<const MdLayout> valueLayout(int row, int width) const;
    void clearSelection();
    void revealCurrent();

    LinkHost *m_links;
    QList<KnowledgeRow> m_rows;
    QList<Shown> m_shown;                 // by row
    QHash<QString, qsizetype> m_parts;    // parts shown of a long value, by key
    QList<Block> m_blocks;
    QSet<QString> m_busy;
    int m_laidWidth = -1;
    quint64 m_laidGeneration = 0;
    int m_total = 0;
    int m_current = -1;
    bool m_keyRing = false;   // the focus came from the keyboard: the current block shows the ring
    int m_hoverRow = -1;
    Part m_hoverPart = Part::None;
    // The selection lies in one entry's value, kept by its key and value (a push that changes
    // them drops it), between two positions of the value's document.
    QString m_selKey;
    QString m_selValue;
    int m_selAnchor = -1, m_selPos = -1;
    bool m_selecting = false;
    QString m_pressAnchor;
};
