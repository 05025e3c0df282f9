#include "ui/work/chat/chat_stream.h"

#include "core/model/dashboard_state.h"
#include "core/text/clock.h"

ChatStream::Update ChatStream::rebuild(const DashboardState &state, const ChatFilter &filter)
{
    m_items = chatItems(state, filter);
    const size_t rows = size_t(m_items.size()) * 2;
    // A long history replaced by a short one leaves its room behind: give it back.
    if (m_rows.capacity() > 2 * rows + 1024)
        std::vector<ChatRow>().swap(m_rows);
    else
        m_rows.clear();
    m_rows.reserve(rows);
    m_walk = {};
    m_walkBeforeLast = {};
    m_lastItemRow = 0;
    addRows(state, 0);
    return {Update::Kind::Rebuilt, 0};
}

ChatStream::Update ChatStream::apply(const DashboardState &state, const ChatFilter &filter, const ChatDelta &delta)
{
    switch (delta.kind) {
    case ChatDelta::Kind::Same:
        return {};
    case ChatDelta::Kind::Reset:
        return rebuild(state, filter);
    case ChatDelta::Kind::Append:
        break;
    }
    const qsizetype before = m_items.size();
    const bool merged = appendChatItems(m_items, state, filter, delta.from);
    if (!merged && m_items.size() == before)
        return {};
    qsizetype firstRow = qsizetype(m_rows.size());
    qsizetype fromItem = before;
    if (merged) {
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
    for (qsizetype i = fromItem; i < m_items.size(); ++i) {
        const ChatItem &item = m_items.at(i);
        m_walkBeforeLast = m_walk;
        m_lastItemRow = qsizetype(m_rows.size());
        const QDateTime time = localDateTimeAt(item.sentMs);
        const QDate day = time.date();
        if (!m_walk.day || *m_walk.day != day) {
            ChatRow sep;
            sep.kind = ChatRow::Kind::Day;
            sep.item = i;
            sep.time = time;
            m_rows.push_back(std::move(sep));
            ++m_rowsMade;
            m_walk.day = day;
            m_walk.senderKey.reset();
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
            m_walk.senderKey.reset();
        } else {
            row.kind = ChatRow::Kind::Message;
            row.to = recipientText(item);
            row.continuation = isContinuation(m_walk.senderKey, m_walk.time, m_walk.to, row.sender.key, time, row.to,
                                              item.recipients.size());
            m_walk.senderKey = row.sender.key;
            m_walk.time = time;
            m_walk.to = row.to;
        }
        m_rows.push_back(std::move(row));
        ++m_rowsMade;
    }
}
