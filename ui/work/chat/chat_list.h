#pragma once

#include "core/model/records.h"
#include "ui/work/chat/chat_stream.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QPixmap>
#include <QSet>
#include <QTimer>

#include <memory>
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
// into view; rows never seen keep an estimate. Scrolling keeps the first visible row where it
// is while rows above it change height, and follows the bottom only while pinned there.
class ChatList : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit ChatList(LinkHost *links, QWidget *parent = nullptr);
    ~ChatList() override;

    void setStream(const ChatStream *stream) { m_stream = stream; }
    // The stream changed as the update says: only rows from its first row on are laid out anew.
    void rowsChanged(const ChatStream::Update &update);
    // Every row's labels or look changed (language, theme): relayout lazily, keep the reader's place.
    void restyle();
    void setLive(QList<LiveRowData> live, bool expanded);
    // The one-second tick: repaints the elapsed times of the live rows only.
    void tick();

    // Within 80 px of the end (or nothing to scroll).
    bool atBottom() const;
    // Jumps to the end and keeps following it until the person scrolls away.
    void toBottom();
    bool pinned() const { return m_pinned; }

    QSet<QString> &expanded() { return m_expanded; }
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
    // The "Show more" button of a collapsed row, the live row's expand button; empty when none.
    QRect showMoreRect(qsizetype row) const;
    QRect liveToggleRect(int index) const;
    bool isCollapsed(qsizetype row) const;
    bool isLaidOut(qsizetype row) const;
    std::pair<qsizetype, qsizetype> visibleRows() const;
    // The plain text of a row's message (what "Copy text" copies) and the selection.
    QString rowText(qsizetype row) const;
    QString selectedText() const;
    void copyRowText(qsizetype row) const;
    const QList<LiveRowData> &live() const { return m_live; }

Q_SIGNALS:
    // The person scrolled (or the list moved) to within 80 px of the end.
    void reachedBottom();
    void liveToggleRequested();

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
    };

    struct HeaderPiece;

    int contentWidth() const;
    int rowTop(qsizetype row) const;          // content coordinates
    int liveTop() const;
    int contentHeight() const;
    qsizetype rowAtY(int contentY) const;
    // Lays the row out at the current width; answers whether its height changed.
    bool ensureLaidOut(qsizetype row);
    int estimate(qsizetype row) const;
    // The row has had its real height at the current width and look.
    bool measured(qsizetype row) const;
    void recomputeTops(qsizetype from);
    void place();
    void updateRange();
    void releaseFarLayouts(qsizetype first, qsizetype last);
    void layoutLive(int index);
    QString messageText(qsizetype row) const;
    QList<HeaderPiece> header(const ChatRow &row, int width, int *height) const;
    QPixmap avatarPixmap(const ChatRow &row) const;
    QPixmap badgePixmap(const QString &type) const;
    QPixmap slotAvatarPixmap(qint64 slotId, const QString &name, const std::optional<QString> &agentType) const;
    void paintMessage(QPainter &p, qsizetype row, int y);
    void paintSystem(QPainter &p, qsizetype row, int y);
    void paintDay(QPainter &p, qsizetype row, int y);
    void paintLive(QPainter &p, int index, int y);
    QRect bodyRect(qsizetype row) const;      // viewport coordinates
    void setValueQuietly(int value);
    void checkBottom();

    LinkHost *m_links;
    const ChatStream *m_stream = nullptr;
    std::vector<Geo> m_geo;
    std::vector<int> m_tops;  // m_tops[i]: top of row i below the top padding; one more entry
    QStringList m_lastKeys;   // each row's expansion key (empty for a day separator)
    QList<LiveRowData> m_live;
    std::vector<LiveGeo> m_liveGeo;
    bool m_liveExpanded = true;
    QSet<QString> m_expanded, m_expandedSystem;
    bool m_pinned = true;
    bool m_placing = false;
    bool m_wasNearBottom = true;
    quint64 m_layoutsMade = 0;
    int m_width = -1;
    quint64 m_generation = 0;
    std::vector<qsizetype> m_held;  // rows holding a body layout
    QTimer m_dots;
    qint64 m_dotsStart = 0;
    mutable QHash<QString, QPixmap> m_pixmaps;
    mutable quint64 m_pixmapGeneration = 0;
    qsizetype m_hoverRow = -1;
    // Selection inside one message body (document positions).
    qsizetype m_selRow = -1;
    int m_selAnchor = -1, m_selPos = -1;
    bool m_selecting = false;
    QString m_pressAnchor;
};
