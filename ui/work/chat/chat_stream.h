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
// it); a push that changes nothing in the messages touches nothing.
class ChatStream
{
public:
    struct Update {
        enum class Kind { None, Tail, Rebuilt } kind = Kind::None;
        // Tail: the first row that is new or was re-made; rows before it are unchanged.
        qsizetype firstRow = 0;
    };

    // Builds everything afresh.
    Update rebuild(const DashboardState &state, const ChatFilter &filter);
    // Follows a new state of the same session under the same filter.
    Update apply(const DashboardState &state, const ChatFilter &filter, const ChatDelta &delta);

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

    QList<ChatItem> m_items;
    std::vector<ChatRow> m_rows;
    Walk m_walk;
    // The walk before the last item and that item's first row, so a copy merging into the
    // last item re-makes only its rows.
    Walk m_walkBeforeLast;
    qsizetype m_lastItemRow = 0;
    quint64 m_rowsMade = 0;
};
