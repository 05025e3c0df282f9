#include "ui/work/chat/chat_list.h"

#include "core/text/format.h"
#include "core/text/i18n.h"
#include "ui/kit/file_links.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/rich_md.h"
#include "ui/work/chat/chat_list_metrics.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>

// Pointer and keys: hover, clicks on links, "Show more", system rows and live rows, the context menu.

using namespace ChatListMetrics;

bool ChatList::viewportEvent(QEvent *e)
{
    if (e->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(e);
        const qsizetype row = rowAtY(help->pos().y() + verticalScrollBar()->value());
        if (row >= 0 && rowRect(row).contains(help->pos())
            && m_stream->rows()[size_t(row)].kind == ChatRow::Kind::System) {
            const ChatRow &r = m_stream->rows()[size_t(row)];
            setToolTip(plainToolTip(fmtTime(r.time) + QStringLiteral(" · ") + m_stream->items().at(r.item).message.type()));
        } else {
            setToolTip(QString());
        }
    }
    return QAbstractScrollArea::viewportEvent(e);
}

void ChatList::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton || !m_stream)
        return QAbstractScrollArea::mousePressEvent(e);
    const QPoint pos = e->position().toPoint();
    const qsizetype row = rowAtY(pos.y() + verticalScrollBar()->value());
    m_pressAnchor.clear();
    if (m_selRow >= 0) {
        const qsizetype old = m_selRow;
        m_selRow = -1;
        viewport()->update(rowRect(old));
    }
    if (row < 0 || !rowRect(row).contains(pos) || m_stream->rows()[size_t(row)].kind != ChatRow::Kind::Message
        || !m_geo[size_t(row)].body)
        return;
    const QRect body = bodyRect(row);
    if (!body.contains(pos) || showMoreRect(row).contains(pos))
        return;
    const QPointF at = pos - body.topLeft();
    m_pressAnchor = m_geo[size_t(row)].body->anchorAt(at);
    m_selRow = row;
    m_selAnchor = m_selPos = m_geo[size_t(row)].body->hitTest(at);
    m_selecting = true;
}

void ChatList::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    if (m_selecting && m_selRow >= 0 && m_geo[size_t(m_selRow)].body) {
        m_selPos = m_geo[size_t(m_selRow)].body->hitTest(pos - bodyRect(m_selRow).topLeft());
        viewport()->update(rowRect(m_selRow));
        return;
    }
    const qsizetype row = rowAtY(pos.y() + verticalScrollBar()->value());
    qsizetype hover = -1;
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (row >= 0 && rowRect(row).contains(pos)) {
        const ChatRow &r = m_stream->rows()[size_t(row)];
        if (r.kind == ChatRow::Kind::System) {
            hover = row;
            shape = Qt::PointingHandCursor;
        } else if (r.kind == ChatRow::Kind::Message && m_geo[size_t(row)].body) {
            const QRect body = bodyRect(row);
            if (showMoreRect(row).contains(pos)
                || (body.contains(pos) && !m_geo[size_t(row)].body->anchorAt(pos - body.topLeft()).isEmpty()))
                shape = Qt::PointingHandCursor;
            else if (body.contains(pos))
                shape = Qt::IBeamCursor;
        }
    }
    for (int i = 0; i < m_live.size(); ++i) {
        if (liveToggleRect(i).contains(pos))
            shape = Qt::PointingHandCursor;
    }
    viewport()->setCursor(shape);
    if (hover != m_hoverRow) {
        const qsizetype old = m_hoverRow;
        m_hoverRow = hover;
        viewport()->update(rowRect(old));
        viewport()->update(rowRect(hover));
    }
}

void ChatList::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton || !m_stream)
        return QAbstractScrollArea::mouseReleaseEvent(e);
    const QPoint pos = e->position().toPoint();
    const bool selecting = m_selecting;
    m_selecting = false;
    for (int i = 0; i < m_live.size(); ++i) {
        if (liveToggleRect(i).contains(pos)) {
            Q_EMIT liveToggleRequested();
            return;
        }
    }
    const qsizetype row = rowAtY(pos.y() + verticalScrollBar()->value());
    if (row < 0 || !rowRect(row).contains(pos))
        return;
    const ChatRow &r = m_stream->rows()[size_t(row)];
    if (r.kind == ChatRow::Kind::System) {
        toggleSystem(r.key);
        return;
    }
    if (r.kind != ChatRow::Kind::Message)
        return;
    if (showMoreRect(row).contains(pos)) {
        expand(r.key);
        return;
    }
    if (selecting && row == m_selRow && m_selAnchor == m_selPos && !m_pressAnchor.isEmpty() && m_geo[size_t(row)].body
        && m_geo[size_t(row)].body->anchorAt(pos - bodyRect(row).topLeft()) == m_pressAnchor) {
        const QString target = m_pressAnchor;
        m_pressAnchor.clear();
        handleLink(m_links, target);
    }
}

void ChatList::leaveEvent(QEvent *e)
{
    if (m_hoverRow >= 0) {
        const qsizetype old = m_hoverRow;
        m_hoverRow = -1;
        viewport()->update(rowRect(old));
    }
    QAbstractScrollArea::leaveEvent(e);
}

void ChatList::keyPressEvent(QKeyEvent *e)
{
    if (e->matches(QKeySequence::Copy)) {
        const QString s = selectedText();
        if (!s.isEmpty())
            QApplication::clipboard()->setText(s);
        return;
    }
    QAbstractScrollArea::keyPressEvent(e);
}

void ChatList::contextMenuEvent(QContextMenuEvent *e)
{
    if (!m_stream)
        return;
    // Mouse events come through the viewport, in its coordinates.
    QPoint pos = e->pos();
    if (e->reason() == QContextMenuEvent::Keyboard)
        pos = QPoint(viewport()->width() / 2, viewport()->height() / 2);
    const qsizetype row = rowAtY(pos.y() + verticalScrollBar()->value());
    if (row < 0 || !rowRect(row).contains(pos) || m_stream->rows()[size_t(row)].kind == ChatRow::Kind::Day)
        return;
    // The row is captured now: the list may change while the menu is open.
    const QString text = rowText(row);
    const QString selection = row == m_selRow ? selectedText() : QString();
    QString link;
    if (m_stream->rows()[size_t(row)].kind == ChatRow::Kind::Message && m_geo[size_t(row)].body
        && bodyRect(row).contains(pos))
        link = m_geo[size_t(row)].body->anchorAt(pos - bodyRect(row).topLeft());
    QMenu menu(this);
    if (!selection.isEmpty())
        menu.addAction(::tr(QStringLiteral("Copy")), [selection] { QApplication::clipboard()->setText(selection); });
    menu.addAction(::tr(QStringLiteral("Copy text")), [text] { QApplication::clipboard()->setText(text); });
    const LinkTarget target = parseLinkTarget(link);
    if (target.kind == LinkTarget::Kind::Web)
        menu.addAction(::tr(QStringLiteral("Copy link")),
                       [url = target.url.toString()] { QApplication::clipboard()->setText(url); });
    else if (target.kind == LinkTarget::Kind::File)
        menu.addAction(::tr(QStringLiteral("Copy path")), [path = target.path] { QApplication::clipboard()->setText(path); });
    if (hasMore(row)) {
        const QString key = m_lastKeys.value(row);
        menu.addAction(::tr(QStringLiteral("Show more")), this, [this, key] { expand(key); });
    }
    QPointer<ChatList> self(this);
    menu.exec(e->globalPos());
    if (self)
        self->setFocus(Qt::PopupFocusReason);
}
