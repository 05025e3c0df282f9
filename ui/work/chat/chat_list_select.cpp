#include "ui/work/chat/chat_list.h"

#include "core/text/format.h"
#include "ui/kit/rich_md.h"
#include "ui/work/chat/chat_list_metrics.h"

#include <QApplication>
#include <QClipboard>

// Selection and the text a row or the selection copies.

using namespace ChatListMetrics;

QString ChatList::rowText(qsizetype row) const
{
    if (!m_stream || row < 0 || row >= qsizetype(m_stream->rows().size()))
        return {};
    const ChatRow &r = m_stream->rows()[size_t(row)];
    switch (r.kind) {
    case ChatRow::Kind::Day:
        return fmtDay(r.time);
    case ChatRow::Kind::System:
        return r.to;
    case ChatRow::Kind::Message:
        return messageText(row);
    }
    return {};
}

QString ChatList::selectedText() const
{
    if (m_selRow < 0 || m_selRow >= qsizetype(m_geo.size()) || m_selAnchor == m_selPos)
        return {};
    const Geo &g = m_geo[size_t(m_selRow)];
    if (!g.body)
        return {};
    return g.body->textBetween(m_selAnchor, m_selPos);
}

void ChatList::copyRowText(qsizetype row) const
{
    QApplication::clipboard()->setText(rowText(row));
}
