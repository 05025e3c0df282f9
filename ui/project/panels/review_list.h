#pragma once

#include "ui/kit/text_block.h"
#include "ui/project/panels/panel_table.h"

#include <QHash>
#include <QListView>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>
#include <utility>

class Review;

// One reviewer's verdict as a tile of its card.
struct VerdictTile {
    QString title;        // "name (Vendor)"
    QString label;        // translated verdict label
    CellTone tone = CellTone::Grey;
    QString points;
    bool openAtStart = false;   // "major" and "reject" start open
    bool operator==(const VerdictTile &o) const = default;
};

// One review card, its texts already translated; `key` is the review's id.
struct ReviewRow {
    enum class Button { None, Rule, Overrule };
    QString key;
    QString title;
    QString status;
    QString statusLabel;
    CellTone statusTone = CellTone::Grey;
    QString kind;
    QString round;        // "Round {n}" when above 1, else empty
    QString byLine;       // "by {name} ({vendor})" and "· waiting for …"
    QString artifact;
    QString notes;        // "Notes: …" or empty
    QString dispute;
    QList<VerdictTile> verdicts;
    QString reply;
    QString decision;
    Button button = Button::None;
    bool operator==(const ReviewRow &o) const = default;
};
ReviewRow reviewRow(const Review &review);
// The icon before a card's button text: a gavel for a ruling, none for an overrule.
QString reviewButtonIcon(ReviewRow::Button button);

// The reviews in the tab's order, reconciled by id on every push. Which tiles are open belongs
// to the tiles: kept here by review id and tile, across pushes.
class ReviewModel : public KeyedListModel<ReviewRow>
{
    Q_OBJECT
public:
    using KeyedListModel::KeyedListModel;

    QVariant data(const QModelIndex &index, int role) const override;
    bool tileOpen(int row, int tile) const;
    void toggleTile(int row, int tile);

private:
    QHash<QString, bool> m_open;   // "id\ntile" → open, once the person toggled it
};

// Where the parts of a card lie for a width; the delegate paints and hit-tests with it.
struct ReviewGeometry {
    // A text the person may select: the artifact (block 0) or the points of verdict i (block
    // 1 + i), as laid out.
    struct Text {
        int block = 0;
        QRect rect;
        std::shared_ptr<const TextBlock> layout;
    };
    int height = 0;
    QRect button;
    QList<QRect> tileHeaders;
    QList<Text> texts;
};

// A selection inside one text of one card, kept by review id, block and the text itself (a
// push that changes the text drops it).
struct ReviewSelection {
    QString key;
    int block = -1;
    QString text;
    int anchor = -1, pos = -1;
    bool empty() const { return key.isEmpty() || anchor == pos; }
};

class ReviewView;

class ReviewDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit ReviewDelegate(ReviewView *view);
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Lays a card out in `rect` (its full row) and paints it when `p` is given.
    static ReviewGeometry walk(const ReviewView &view, int row, const QRect &rect, QPainter *p, const QPoint &mouse = {});

private:
    ReviewView *m_view;
};

// The painted list of review cards. A click on a tile's header opens or closes it; a click on
// Rule or Overrule (or Enter on the current card) asks the owner to open the ruling form. The
// artifact and a verdict's points are selected by dragging across them (Ctrl+A takes the
// current card's artifact) and copied with Ctrl+C or the context menu.
class ReviewView : public QListView
{
    Q_OBJECT
public:
    explicit ReviewView(ReviewModel *model, QWidget *parent = nullptr);
    ReviewModel *reviewModel() const { return m_model; }
    std::function<void(const QString &reviewId)> onRule;
    ReviewGeometry geometryOf(int row) const;
    const ReviewSelection &selection() const { return m_selection; }
    QString selectedText() const;
    TextBlockCache &textBlocks() const { return m_blocks; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles = {}) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // The selectable text under a point: its row and spot, else row -1.
    std::pair<int, ReviewGeometry::Text> textAt(const QPoint &pos) const;
    int rowOfKey(const QString &key) const;
    void dropTextSelection();

    ReviewModel *m_model;
    mutable TextBlockCache m_blocks;
    ReviewSelection m_selection;
    bool m_selecting = false;
};
