#pragma once

#include "ui/work/chat/chat_items.h"

#include <QDate>
#include <QDateTime>

#include <optional>
#include <vector>

class DashboardState;

// One row of the chat list before layout: a day separator, a system row or a message row.
struct ChatRow {
    enum class Kind { Day, System, Message };
    Kind kind = Kind::Message;
    // The item the row shows (a day separator: the item that follows it).
    qsizetype item = 0;
    QDateTime time;
    // System and message rows: the key their expansion is kept under.
    QString key;
    bool continuation = false;
    // Message rows: the recipient text; system rows: the whole one-line text.
    QString to;
    ChatSender sender;
};

// The chat items of a state and their rows, kept up to date incrementally: a push that
// appends messages appends rows (re-making only the last item's rows when a copy merged into
// it); a push that changes nothing in the messages touches nothing. A rebuild may make the rows
// of the last items only (what the end of the list shows) and leave the ones before them to
// extendHead, which puts them in front once made; the rows come out as a whole build makes them.
class ChatStream
{
public:
    struct Update {
        enum class Kind { None, Tail, Rebuilt, Head } kind = Kind::None;
        // Tail: the first row that is new or was re-made; rows before it are unchanged.
        qsizetype firstRow = 0;
        // Head: the number of rows put in front of the rows there were.
        qsizetype headRows = 0;
    };

    // Builds everything afresh; with `tailItems`, the rows of that many last items only.
    Update rebuild(const DashboardState &state, const ChatFilter &filter,
                   std::optional<qsizetype> tailItems = std::nullopt);
    // Follows a new state of the same session under the same filter.
    Update apply(const DashboardState &state, const ChatFilter &filter, const ChatDelta &delta);
    // Makes the rows of up to `items` more of the items without rows; once all of them have
    // theirs, they join the others in front (a Head update), until then nothing shows. `state`
    // is the one the stream follows (its slots name the senders).
    Update extendHead(const DashboardState &state, qsizetype items);
    // Every item has its rows.
    bool complete() const { return m_builtFrom == 0; }

    const QList<ChatItem> &items() const { return m_items; }
    const std::vector<ChatRow> &rows() const { return m_rows; }
    // Rows made since start (render-work counter for tests).
    quint64 rowsMade() const { return m_rowsMade; }

private:
    // Where the walk over the items stands: the previous day, sender key, message-row time and
    // recipient text.
    struct Walk {
        std::optional<QDate> day;
        std::optional<QString> senderKey;
        QDateTime time;
        QString to;
    };
    void addRows(const DashboardState &state, qsizetype fromItem);
    // The walk once item `last` has been passed: it depends on that item alone.
    Walk walkAfter(ChatLookup &lookup, qsizetype last) const;
    // Rows of the items [from, to) after `walk`, appended to `out`; `walk` moves on.
    void makeRows(ChatLookup &lookup, qsizetype from, qsizetype to, Walk &walk, std::vector<ChatRow> &out);

    QList<ChatItem> m_items;
    std::vector<ChatRow> m_rows;
    // The first item with rows: those before it have none yet. Their rows are being made,
    // from the first item to m_headMade, in m_head, after m_headWalk.
    qsizetype m_builtFrom = 0;
    std::vector<ChatRow> m_head;
    qsizetype m_headMade = 0;
    Walk m_headWalk;
    Walk m_walk;
    // The walk before the last item and that item's first row, so a copy merging into the
    // last item re-makes only its rows.
    Walk m_walkBeforeLast;
    qsizetype m_lastItemRow = 0;
    quint64 m_rowsMade = 0;
};
