/*
 * Turns pointer, keyboard and context menu events on the chat viewport into selection, hover and
 * actions. A handler adds the scroll value to the pointer's y, asks rowAtY for a row, then tests
 * rowRect, because rowAtY clamps to the nearest row. A press records a selection anchor and the
 * link under it, a move extends the selection or updates the cursor, and a release acts as a click
 * only if nothing got selected. That state is shared through m_sel, m_selecting and m_pressAnchor,
 * so the three mouse handlers have to be changed together.
 */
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
        // With two rows of heights 36 and 100, a point 500 px below the first row's top still
        // yields row 1, so rowRect decides whether the pointer is really on it. An empty list
        // yields -1.
        const qsizetype row = rowAtY(help->pos().y() + verticalScrollBar()->value());
        if (row >= 0 && rowRect(row).contains(help->pos())
            && m_stream->rows()[size_t(row)].kind == ChatRow::Kind::System) {
            const ChatRow &r = m_stream->rows()[size_t(row)];
            setToolTip(plainToolTip(fmtTime(r.time) + QStringLiteral(" · ") + m_stream->items().at(r.item).message.type()));
        } else {
            // Clears the text left by a system row, which the base class would otherwise show
            // here.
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
    // Cleared before any early return, so a release never follows a link remembered from an
    // earlier press.
    m_pressAnchor.clear();
    m_dragPos = pos;
    // Shift extends the selection there is to the point pressed.
    if ((e->modifiers() & Qt::ShiftModifier) && m_sel.active()) {
        m_selecting = true;
        setFocusPoint(pos);
        return;
    }
    // Comes before the toggle and "Show more" checks: the release ignores a click while the
    // selection is not empty.
    clearSelection();
    const qsizetype row = rowAtY(pos.y() + verticalScrollBar()->value());
    for (int i = 0; i < m_live.size(); ++i) {
        if (liveToggleRect(i).contains(pos))
            return;
    }
    // The body can be null: releaseFarLayouts drops the documents of rows far from the view.
    if (row >= 0 && rowRect(row).contains(pos) && m_stream->rows()[size_t(row)].kind == ChatRow::Kind::Message
        && m_geo[size_t(row)].body) {
        const QRect body = bodyRect(row);
        if (showMoreRect(row).contains(pos))
            return;
        if (body.contains(pos))
            m_pressAnchor = m_geo[size_t(row)].body->anchorAt(pos - body.topLeft());
    }
    // Anchor and focus start equal, so a press without a drag leaves an empty selection and the
    // release counts as a click.
    m_sel.anchor = m_sel.focus = pointAt(pos);
    m_sel.anchorKey = m_sel.focusKey = selKey(m_sel.anchor.row);
    m_selecting = m_sel.active();
}

void ChatList::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    if (m_selecting) {
        m_dragPos = pos;
        setFocusPoint(pos);
        // Beyond the top or bottom edge the view scrolls, and the selection with it.
        m_dragScroll.follow(pos, viewport()->height());
        return;
    }
    // Reached only when no drag is selecting, so hover and cursor stay as they were during a drag.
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
            // anchorAt takes a point relative to the body: with the body at (60, 200), a pointer
            // at (75, 230) asks for (15, 30).
            if (showMoreRect(row).contains(pos)
                || (body.contains(pos) && !m_geo[size_t(row)].body->anchorAt(pos - body.topLeft()).isEmpty()))
                shape = Qt::PointingHandCursor;
            else if (body.contains(pos) || headerRect(row).contains(pos))
                shape = Qt::IBeamCursor;
        } else if (r.kind == ChatRow::Kind::Day) {
            shape = Qt::IBeamCursor;
        }
    }
    for (int i = 0; i < m_live.size(); ++i) {
        if (liveToggleRect(i).contains(pos))
            shape = Qt::PointingHandCursor;
    }
    viewport()->setCursor(shape);
    // Only system rows set hover, so moving between messages repaints nothing.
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
    // The drag ends here before any return below, or the next move would go on selecting.
    m_selecting = false;
    m_dragScroll.stop();
    // A drag that selected something is not a click on what it ends over.
    if (!m_sel.isEmpty())
        return;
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
    // A link opens only if press and release hit the same target; sliding from one link to another
    // does nothing.
    if (!m_pressAnchor.isEmpty() && m_geo[size_t(row)].body
        && m_geo[size_t(row)].body->anchorAt(pos - bodyRect(row).topLeft()) == m_pressAnchor) {
        // Copied because the member is cleared before the link is handled.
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
    const auto copy = [this] {
        if (hasSelection())
            QApplication::clipboard()->setText(selectedText());
    };
    // A key that selectionKey takes stops here; the rest reach the base class, which scrolls.
    if (selectionKey(e, hasSelection(), copy, [this] { selectAll(); }, [this] { clearSelection(); }))
        return;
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
    qsizetype row = rowAtY(pos.y() + verticalScrollBar()->value());
    // Day rows count as no row, so over them the menu offers only the selection, and does not open
    // without one.
    if (row >= 0 && (!rowRect(row).contains(pos) || m_stream->rows()[size_t(row)].kind == ChatRow::Kind::Day))
        row = -1;
    // The row and the selection are captured now: the list may change while the menu is open.
    const QString selection = selectedText();
    if (row < 0 && selection.isEmpty())
        return;
    const QString text = rowText(row);
    QString link;
    if (row >= 0 && m_stream->rows()[size_t(row)].kind == ChatRow::Kind::Message && m_geo[size_t(row)].body
        && bodyRect(row).contains(pos))
        link = m_geo[size_t(row)].body->anchorAt(pos - bodyRect(row).topLeft());
    QMenu menu(this);
    if (!selection.isEmpty())
        menu.addAction(::tr(QStringLiteral("Copy")), [selection] { QApplication::clipboard()->setText(selection); });
    if (row >= 0)
        menu.addAction(::tr(QStringLiteral("Copy text")), [text] { QApplication::clipboard()->setText(text); });
    const LinkTarget target = parseLinkTarget(link);
    if (target.kind == LinkTarget::Kind::Web)
        menu.addAction(::tr(QStringLiteral("Copy link")),
                       [url = target.url.toString()] { QApplication::clipboard()->setText(url); });
    else if (target.kind == LinkTarget::Kind::File)
        menu.addAction(::tr(QStringLiteral("Copy path")), [path = target.path] { QApplication::clipboard()->setText(path); });
    if (hasMore(row)) {
        // The key is kept instead of the index, since headRowsAdded shifts indexes: after 20 older
        // rows join in front, row 5 is row 25.
        const QString key = m_lastKeys.value(row);
        menu.addAction(::tr(QStringLiteral("Show more")), this, [this, key] { expand(key); });
    }
    QPointer<ChatList> self(this);
    menu.exec(e->globalPos());
    if (self)
        self->setFocus(Qt::PopupFocusReason);
}
