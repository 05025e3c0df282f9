#pragma once

#include "core/model/records.h"
#include "ui/kit/row_selection.h"
#include "ui/kit/text_bounds.h"
#include "ui/work/chat/chat_stream.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QPixmap>
#include <QSet>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>
#include <optional>
#include <vector>

class LinkHost;
class MdLayout;
class QTextLayout;

// A busy agent shown at the end of the list.
struct LiveRowData {
    qint64 slotId = 0;
    QString name;
    std::optional<QString> role;
    std::optional<QString> agentType;
    LiveActivity activity;
};

// The painted chat list: one scroll area over the stream's rows and the live rows. Each row is
// laid out once per width (message bodies from the kit's Markdown cache) when it first comes
// into view; rows never seen keep an estimate. A collapsed body lays out only its first lines;
// an expanded one a part at a time (`mdPartChars`), the rest behind "Show more". Scrolling keeps the first visible row where it
// is while rows above it change height, and follows the bottom only while pinned there.
class ChatList : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit ChatList(LinkHost *links, QWidget *parent = nullptr);
    ~ChatList() override;

    void setStream(const ChatStream *stream) { m_stream = stream; }
    // Makes the rows the stream has not made yet (and hands them over with rowsChanged). The
    // list asks for them when the reader comes within a page of the top of the rows it has.
    void setHeadSource(std::function<void()> more) { m_moreHead = std::move(more); }
    // The stream changed as the update says: only rows from its first row on are laid out anew.
    void rowsChanged(const ChatStream::Update &update);
    // Every row's labels or look changed (language, theme): relayout lazily, keep the reader's place.
    void restyle();
    // Live rows whose data changed are laid out and repainted; the others are left alone.
    void setLive(QList<LiveRowData> live, bool expanded);
    // The one-second tick. The elapsed times change with the dots' next frame, which repaints
    // both in one go; only without dots running does the tick repaint them itself.
    void tick();

    // Within 80 px of the end (or nothing to scroll).
    bool atBottom() const;
    // Jumps to the end and keeps following it until the person scrolls away.
    void toBottom();
    bool pinned() const { return m_pinned; }

    // Parts shown of each expanded body, by expansion key.
    QHash<QString, qsizetype> &expanded() { return m_expanded; }
    QSet<QString> &expandedSystem() { return m_expandedSystem; }
    void expand(const QString &key);
    void toggleSystem(const QString &key);

    // For tests and the benchmark.
    qsizetype rowCount() const { return qsizetype(m_geo.size()); }
    // Row layouts made since start (a message body, a system text, a separator).
    quint64 layoutsMade() const { return m_layoutsMade; }
    // The row's rectangle in viewport coordinates (its top gap included).
    QRect rowRect(qsizetype row) const;
    QRect liveRect(int index) const;
    // The "Show more" button of a collapsed or cut row, the live row's expand button; empty when none.
    QRect showMoreRect(qsizetype row) const;
    QRect liveToggleRect(int index) const;
    // The strip of a live row's bubble that holds its label, dots and elapsed time.
    QRect liveStatusRect(int index) const;
    // The three dots alone.
    QRect liveDotsRect(int index) const;
    // Live text layouts made since start (the live rows' render work, for tests).
    quint64 liveLayoutsMade() const { return m_liveLayoutsMade; }
    // Frames of the dots since start, and whether they are running (only while a live row is
    // in view).
    quint64 dotFrames() const { return m_dotFrames; }
    bool dotsRunning() const { return m_dots.isActive(); }
    // Rows of the next page in the reading direction are still to be laid out on idle time.
    bool aheadPending() const { return m_aheadWanted || m_ahead.isActive(); }
    bool isCollapsed(qsizetype row) const;
    // The row shows "Show more": collapsed, or expanded with parts still to come.
    bool hasMore(qsizetype row) const;
    // What a row's body lays out of its text: its length and the text as it reads.
    int bodyLength(qsizetype row) const;
    QString bodyShown(qsizetype row) const;
    bool isLaidOut(qsizetype row) const;
    // The rows that cross the viewport, first to last; empty (last < first) when none does, as
    // when live rows fill the view below the last row.
    std::pair<qsizetype, qsizetype> visibleRows() const;
    // The plain text of a row's message (what "Copy text" copies).
    QString rowText(qsizetype row) const;
    void copyRowText(qsizetype row) const;
    // One selection across the rows, headers included: a press and drag (or Shift+click)
    // selects from any point of a row to any point of another, Ctrl+A selects every row the
    // list holds. Its text reads in row order, a row per line: a message as "name · time"
    // (its header, when it shows one) and its text as it shows.
    QString selectedText() const;
    bool hasSelection() const { return !m_sel.isEmpty(); }
    void selectAll();
    void clearSelection();
    // The message body's rectangle and the header line's (viewport coordinates); empty when
    // the row shows none.
    QRect bodyRect(qsizetype row) const;
    QRect headerRect(qsizetype row) const;
    // A drag beyond the view's edge is scrolling it.
    bool dragScrolling() const { return m_dragScroll.running(); }
    const QList<LiveRowData> &live() const { return m_live; }

Q_SIGNALS:
    // The person scrolled (or the list moved) to within 80 px of the end.
    void reachedBottom();
    void liveToggleRequested();
    // A frame of the list was painted: idle work may follow it.
    void painted();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void leaveEvent(QEvent *) override;
    void contextMenuEvent(QContextMenuEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;
    bool viewportEvent(QEvent *) override;

private:
    struct Geo {
        int height = 0;
        bool exact = false;
        int width = -1;
        quint64 generation = 0;
        bool collapsed = false;
        bool longText = false;
        qsizetype parts = 0;   // expanded parts laid out (0: not expanded)
        bool cut = false;      // an expanded body with parts still to come
        bool systemOpen = false;
        int headerHeight = 0;
        int bubbleWidth = 0;
        int bodyHeight = 0;
        std::shared_ptr<const MdLayout> body;
    };

    struct LiveGeo {
        int height = 0;
        int width = -1;
        QString text;
        bool expanded = true;
        quint64 generation = 0;
        std::shared_ptr<QTextLayout> layout;
        double textHeight = 0;
        // What the status strip shows, measured when the row's data is set, not at each paint.
        QString label;
        int labelWidth = 0;
        // The agent's name and role as drawn: one line each, cut to the row.
        QString name;
        QString role;
        int nameWidth = 0;
        // The elapsed time as last painted: a frame repaints it only when its text moved on.
        QString elapsedShown;
    };

    struct HeaderPiece;

    int contentWidth() const;
    int rowTop(qsizetype row) const;          // content coordinates
    int liveTop() const;
    int contentHeight() const;
    qsizetype rowAtY(int contentY) const;
    // Lays the row out at the current width; answers whether its height changed.
    bool ensureLaidOut(qsizetype row);
    // The row is not laid out for the current width and look (or its body was given back).
    bool needsLayout(qsizetype row) const;
    int estimate(qsizetype row) const;
    // The row has had its real height at the current width and look.
    bool measured(qsizetype row) const;
    void recomputeTops(qsizetype from);
    // How place() repaints: everything (the rows changed), only when the view moved or rows
    // in it changed height, or never (from paintEvent, which paints what it laid out).
    enum class Repaint { All, IfMoved, Never };
    // Answers whether the view moved or rows in it changed height.
    bool place(Repaint repaint = Repaint::All);
    void updateRange();
    void releaseFarLayouts(qsizetype first, qsizetype last);
    // The stream put `count` rows in front of those there were.
    void headRowsAdded(qsizetype count);
    // Idle time lays out the page beyond the view in the direction the reader last scrolled
    // (toward the history at first), a few milliseconds at a time, without moving what is shown.
    void layOutAhead();
    void layoutLive(int index);
    QString messageText(qsizetype row) const;
    QList<HeaderPiece> header(const ChatRow &row, int width, int *height) const;
    QPixmap avatarPixmap(const ChatRow &row) const;
    QPixmap badgePixmap(const QString &type) const;
    QPixmap slotAvatarPixmap(qint64 slotId, const QString &name, const std::optional<QString> &agentType) const;
    // The picture of the widget `make` builds, drawn once per key and theme at this view's
    // pixel ratio.
    QPixmap cachedPixmap(const QString &key,
                         const std::function<std::unique_ptr<QWidget>()> &make) const;
    void paintMessage(QPainter &p, qsizetype row, int y);
    void paintSystem(QPainter &p, qsizetype row, int y);
    void paintDay(QPainter &p, qsizetype row, int y);
    void paintLive(QPainter &p, int index, int y, const QRect &exposed);
    // A frame of the dots: their rectangles repaint, and the elapsed times whose text changed.
    void liveFrame(bool dots);
    // The dots run only while the list is shown with a live row in view.
    void updateDots();
    void setValueQuietly(int value);
    // Selection: the point under a viewport position, the rows' keys the ends hold on to, and
    // the text of a row between two of its points.
    SelPoint pointAt(const QPoint &pos) const;
    int headerOffsetAt(qsizetype row, const QPoint &pos) const;
    QString headerText(const ChatRow &row) const;
    QString selKey(qsizetype row) const;
    // Finds the ends again among the rows from `from` on (rows before it did not move);
    // drops the selection when a row is gone.
    void remapSelection(qsizetype from);
    void setFocusPoint(const QPoint &pos);
    QString rowSlice(qsizetype row, const SelPoint &from, const SelPoint &to) const;
    std::shared_ptr<const MdLayout> bodyLayout(qsizetype row) const;
    TextExcerpt shownBody(qsizetype row, bool *collapsed = nullptr) const;
    std::unique_ptr<QTextLayout> systemLayout(qsizetype row, const QRect &text) const;
    QRect systemTextRect(qsizetype row) const;
    QRect dayLabelRect(qsizetype row) const;
    void paintHeaderSelection(QPainter &p, qsizetype row, const QList<HeaderPiece> &pieces, const QPoint &origin);
    void checkBottom();

    LinkHost *m_links;
    const ChatStream *m_stream = nullptr;
    std::vector<Geo> m_geo;
    std::vector<int> m_tops;  // m_tops[i]: top of row i below the top padding; one more entry
    QStringList m_lastKeys;   // each row's expansion key (empty for a day separator)
    QList<LiveRowData> m_live;
    std::vector<LiveGeo> m_liveGeo;
    bool m_liveExpanded = true;
    QHash<QString, qsizetype> m_expanded;
    QSet<QString> m_expandedSystem;
    bool m_pinned = true;
    bool m_placing = false;
    bool m_wasNearBottom = true;
    quint64 m_layoutsMade = 0;
    quint64 m_liveLayoutsMade = 0;
    quint64 m_dotFrames = 0;
    int m_width = -1;
    quint64 m_generation = 0;
    std::vector<qsizetype> m_held;  // rows holding a body layout
    QTimer m_dots;
    QTimer m_ahead;
    bool m_aheadWanted = false;
    std::function<void()> m_moreHead;
    bool m_toTop = false;  // the reader went to the very top while rows above were still to come
    int m_direction = -1;  // the reader's last scroll: -1 toward the history, 1 toward the end
    int m_lastValue = 0;
    mutable QHash<QString, QPixmap> m_pixmaps;
    mutable quint64 m_pixmapGeneration = 0;
    qsizetype m_hoverRow = -1;
    // The selection: a message row's header is its part 0 ("name · time"), its body part 1
    // (positions of the body's layout); day and system rows have their text as part 1.
    RowSelection m_sel;
    bool m_selecting = false;
    QString m_pressAnchor;
    DragScroller m_dragScroll;
    QPoint m_dragPos;
};
