/*
 * Walks the chat items forward once to make their day, system and message rows, carrying the
 * previous day, sender, time and recipient along to decide on separators and continuations. A
 * rebuild starts over, an applied delta works at the end and extendHead works before m_builtFrom;
 * all of them make their rows in makeRows. Rows refer to items by index, so while they exist items
 * may only be added at the end. The returned Update tells the caller which rows to lay out again.
 */
#include "ui/work/chat/chat_stream.h"

#include "core/model/dashboard_state.h"
#include "core/text/clock.h"

ChatStream::Update ChatStream::rebuild(const DashboardState &state, const ChatFilter &filter,
                                      std::optional<qsizetype> tailItems)
{
    m_items = chatItems(state, filter);
    const qsizetype n = m_items.size();
    // With 1000 items and a tail of 300 this is 700. A tail longer than the history gives 0, which
    // counts as complete.
    m_builtFrom = tailItems ? std::max<qsizetype>(0, n - std::max<qsizetype>(0, *tailItems)) : 0;
    // An item makes at most two rows: a day separator and its own.
    const size_t rows = size_t(n - m_builtFrom) * 2;
    // A long history replaced by a short one leaves its room behind: give it back.
    if (m_rows.capacity() > 2 * rows + 1024)
        std::vector<ChatRow>().swap(m_rows);
    else
        m_rows.clear();
    m_rows.reserve(rows);
    m_walkBeforeLast = {};
    m_lastItemRow = 0;
    // A half-made head refers to the old items, so its rows, position and walk all go.
    std::vector<ChatRow>().swap(m_head);
    m_headMade = 0;
    m_headWalk = {};
    ChatLookup lookup(state);
    // Starting from the item just before the first one built makes separators and continuations at
    // the seam come out as in a whole build. With m_builtFrom at 0 the index is -1 and the walk is
    // empty.
    m_walk = walkAfter(lookup, m_builtFrom - 1);
    makeRows(lookup, m_builtFrom, n, m_walk, m_rows);
    return {Update::Kind::Rebuilt, 0};
}

ChatStream::Update ChatStream::extendHead(const DashboardState &state, qsizetype items)
{
    if (m_builtFrom == 0 || items <= 0)
        return {};
    // The head is made from its start, on into the rows made first; it joins them once whole,
    // so that every row is made, and every row there was moved, once.
    ChatLookup lookup(state);
    // With m_builtFrom at 1700 and slices of 800, the calls stop at 800, 1600 and 1700, and the
    // third one joins the head to the rest.
    const qsizetype to = std::min(m_builtFrom, m_headMade + items);
    if (m_head.empty())
        m_head.reserve(size_t(m_builtFrom) * 2);
    // The last item's marks stay with the rows they were made for.
    const Walk beforeLast = m_walkBeforeLast;
    const qsizetype lastRow = m_lastItemRow;
    makeRows(lookup, m_headMade, to, m_headWalk, m_head);
    m_walkBeforeLast = beforeLast;
    m_lastItemRow = lastRow;
    m_headMade = to;
    if (to < m_builtFrom)
        return {};
    const qsizetype count = qsizetype(m_head.size());
    m_head.insert(m_head.end(), std::make_move_iterator(m_rows.begin()), std::make_move_iterator(m_rows.end()));
    m_rows.swap(m_head);
    std::vector<ChatRow>().swap(m_head);
    // The mark counted from the start of the tail rows, so it moves by the rows now in front of
    // them.
    m_lastItemRow = lastRow + count;
    m_builtFrom = 0;
    m_headMade = 0;
    m_headWalk = {};
    return {Update::Kind::Head, 0, count};
}

ChatStream::Walk ChatStream::walkAfter(ChatLookup &lookup, qsizetype last) const
{
    Walk walk;
    if (last < 0 || last >= m_items.size())
        return walk;
    const ChatItem &item = m_items.at(last);
    const QDateTime time = localDateTimeAt(item.sentMs);
    walk.day = time.date();
    // A system row ends a run of one sender; a message row starts or goes on with one.
    if (!isSystemMessageType(item.type)) {
        walk.senderKey = lookup.sender(item.message, item.from).key;
        walk.time = time;
        walk.to = recipientText(item);
    }
    return walk;
}

ChatStream::Update ChatStream::apply(const DashboardState &state, const ChatFilter &filter, const ChatDelta &delta)
{
    switch (delta.kind) {
    case ChatDelta::Kind::Same:
        return {};
    case ChatDelta::Kind::Reset:
        // No tail is given, so a reset makes the rows of every item at once.
        return rebuild(state, filter);
    case ChatDelta::Kind::Append:
        break;
    }
    const qsizetype before = m_items.size();
    const bool merged = appendChatItems(m_items, state, filter, delta.from);
    // A merge can leave the number of items as it was, so the count alone does not show that
    // nothing changed.
    if (!merged && m_items.size() == before)
        return {};
    qsizetype firstRow = qsizetype(m_rows.size());
    qsizetype fromItem = before;
    if (merged) {
        // This drops the last item's separator too, if it has one; going back to the walk before
        // that item lets makeRows decide on it again.
        m_rows.resize(size_t(m_lastItemRow));
        m_walk = m_walkBeforeLast;
        firstRow = m_lastItemRow;
        fromItem = before - 1;
    }
    addRows(state, fromItem);
    return {Update::Kind::Tail, firstRow};
}

void ChatStream::addRows(const DashboardState &state, qsizetype fromItem)
{
    ChatLookup lookup(state);
    makeRows(lookup, fromItem, m_items.size(), m_walk, m_rows);
}

void ChatStream::makeRows(ChatLookup &lookup, qsizetype from, qsizetype to, Walk &walk, std::vector<ChatRow> &out)
{
    for (qsizetype i = from; i < to; ++i) {
        const ChatItem &item = m_items.at(i);
        m_walkBeforeLast = walk;
        // Taken before a separator is pushed, so that cutting the rows here removes both rows of
        // the item.
        m_lastItemRow = qsizetype(out.size());
        const QDateTime time = localDateTimeAt(item.sentMs);
        const QDate day = time.date();
        if (!walk.day || *walk.day != day) {
            ChatRow sep;
            sep.kind = ChatRow::Kind::Day;
            sep.item = i;
            sep.time = time;
            out.push_back(std::move(sep));
            ++m_rowsMade;
            walk.day = day;
            // No sender is carried over a separator, so the first message of a day is judged
            // without one before it.
            walk.senderKey.reset();
        }
        ChatRow row;
        row.item = i;
        row.time = time;
        row.key = expansionKey(item.message, item.index);
        row.sender = lookup.sender(item.message, item.from);
        if (isSystemMessageType(item.type)) {
            row.kind = ChatRow::Kind::System;
            row.to = row.sender.name + QStringLiteral(" → ") + systemRecipientText(item) + QStringLiteral(": ")
                + systemText(item.message);
            walk.senderKey.reset();
        } else {
            row.kind = ChatRow::Kind::Message;
            row.to = recipientText(item);
            row.continuation = isContinuation(walk.senderKey, walk.time, walk.to, row.sender.key, time, row.to,
                                              item.recipients.size());
            walk.senderKey = row.sender.key;
            walk.time = time;
            walk.to = row.to;
        }
        out.push_back(std::move(row));
        ++m_rowsMade;
    }
}
