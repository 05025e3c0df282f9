/*
 * Paints a column of entries in a single widget and finds its buttons, links and "show more"
 * strips by geometry, without child widgets. New rows are first cut to the part of each value that
 * is shown, then relayout measures one block per row, and painting and mouse handling read the
 * same rectangles from those blocks. The rows, the shown parts and the blocks are parallel lists
 * joined by index, so a change of the rows must be followed by cutValues and then relayout. Edits
 * and deletions are only passed on to onEdit and onDelete.
 */
#include "ui/project/panels/knowledge_list.h"

#include "core/text/i18n.h"
#include "ui/kit/focus_guard.h"
#include "ui/kit/focus_ring.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/rich_md.h"
#include "ui/kit/style.h"
#include "ui/kit/text_bounds.h"
#include "ui/kit/widgets.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>

namespace {

constexpr int pad = 12;
constexpr int keyLine = 24;
constexpr int metaLine = 20;
constexpr int buttonLine = 34;
constexpr double mdSize = 13.5;

QFont keyFont()
{
    QFont f(QStringLiteral("Menlo"));
    f.setStyleHint(QFont::TypeWriter);
    f.setPixelSize(13);
    f.setBold(true);
    return f;
}

ButtonStyle editStyle() { return AppButtons::themeOutlined(); }
ButtonStyle deleteStyle() { return AppButtons::outlined(StatusColor::red()); }

} // namespace

KnowledgeList::KnowledgeList(LinkHost *links, QWidget *parent)
    : QWidget(parent), m_links(links)
{
    // Without tracking, move events come only while a button is held, and hovering would not light
    // the buttons or change the cursor.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // The height is fixed but depends on the width, as the values wrap; the layout around the list
    // asks heightForWidth for it.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] {
        relayout();
        update();
    });
}

bool KnowledgeList::setRows(const QList<KnowledgeRow> &rows)
{
    if (rows == m_rows)
        return false;
    // The current block follows its key.
    const QString currentKey = m_current >= 0 && m_current < m_rows.size() ? m_rows.at(m_current).key : QString();
    m_rows = rows;
    m_current = -1;
    // Selection positions are offsets into the shown text of one value. They survive a push only
    // while the same key still has the same value; otherwise they would mark other characters. The
    // lookup needs the new rows, so it comes after the assignment.
    if (!m_selKey.isEmpty()) {
        const int sel = rowOfKey(m_selKey);
        if (sel < 0 || m_rows.at(sel).value != m_selValue)
            clearSelection();
    }
    // If the key is gone, m_current stays -1 and no entry is current.
    for (int i = 0; i < m_rows.size() && !currentKey.isEmpty(); ++i)
        if (m_rows.at(i).key == currentKey)
            m_current = i;
    cutValues();
    // relayout skips its work when width, theme and row count are unchanged, which can be so after
    // a push with new texts. The impossible width forces it to measure again.
    m_laidWidth = -1;
    relayout();
    update();
    return true;
}

void KnowledgeList::setBusyKeys(const QSet<QString> &keys)
{
    if (keys == m_busy)
        return;
    m_busy = keys;
    update();
}

void KnowledgeList::cutValues()
{
    m_shown.clear();
    for (const KnowledgeRow &r : std::as_const(m_rows)) {
        // The first part holds mdPartChars characters at most, and each "Show more" raises the
        // limit by as much again. The count is kept by key, so an entry opened further stays open
        // across pushes.
        const TextExcerpt part = excerpt(r.value, mdPartChars * m_parts.value(r.key, 1));
        m_shown.append({part.text, part.cut});
    }
}

void KnowledgeList::showMore(int row)
{
    // Row -1, as rowOfKey answers for a key that is gone, ends here.
    if (row < 0 || row >= m_shown.size() || !m_shown.at(row).cut)
        return;
    const QString &key = m_rows.at(row).key;
    m_parts.insert(key, m_parts.value(key, 1) + 1);
    cutValues();
    m_laidWidth = -1;
    relayout();
    update();
}

int KnowledgeList::blockHeight(int row, int width, int *mdHeight) const
{
    const Shown &shown = m_shown.at(row);
    const int md = shown.text.isEmpty() ? 0 : int(std::ceil(valueLayout(row, width)->height()));
    if (mdHeight)
        *mdHeight = md;
    // An uncut entry with an empty value is 12 + 24 + 0 + 20 + 34 + 12 = 102 high. paintEvent and
    // the rect functions step through the same parts, so a new line has to be added in all of
    // them.
    return pad + keyLine + md + (shown.cut ? showMoreHeight : 0) + metaLine + buttonLine + pad;
}

int KnowledgeList::heightForWidth(int width) const
{
    // Measured afresh instead of read from the blocks, because a layout may ask about a width the
    // list does not have yet.
    int total = 0;
    for (int i = 0; i < m_rows.size(); ++i)
        total += blockHeight(i, width, nullptr);
    // An empty list still asks for one pixel.
    return qMax(1, total);
}

QSize KnowledgeList::sizeHint() const
{
    return {400, m_laidWidth > 0 ? qMax(1, m_total) : heightForWidth(400)};
}

void KnowledgeList::relayout()
{
    const int w = width();
    if (w <= 0)
        return;
    // Called from painting, resizing and key handling, so the usual case has to end here cheaply.
    if (w == m_laidWidth && m_laidGeneration == themeGeneration() && m_blocks.size() == m_rows.size())
        return;
    m_laidWidth = w;
    m_laidGeneration = themeGeneration();
    m_blocks.clear();
    int top = 0;
    for (int i = 0; i < m_rows.size(); ++i) {
        Block b;
        b.top = top;
        b.height = blockHeight(i, w, &b.mdHeight);
        top += b.height;
        m_blocks.append(b);
    }
    // The parent layout is told only of a changed total. Its answer may be a resize that leads
    // back here, and then the check above ends the round unless the width changed as well.
    if (top != m_total) {
        m_total = top;
        updateGeometry();
    }
}

void KnowledgeList::resizeEvent(QResizeEvent *)
{
    relayout();
}

QRect KnowledgeList::buttonRect(int row, Part part) const
{
    if (row < 0 || row >= m_blocks.size() || part == Part::None)
        return {};
    const Block &b = m_blocks.at(row);
    // Counted from the bottom of the block, so the height of the value does not matter. In a block
    // 102 high the buttons start at 58, two pixels below the meta line.
    const int y = b.top + b.height - pad - buttonLine + 2;
    const QSize editSize = AppButton::sizeFor(editStyle(), ::tr(QStringLiteral("Edit")), false);
    const QSize delSize = AppButton::sizeFor(deleteStyle(), ::tr(QStringLiteral("Delete")), false);
    const QRect edit(pad, y, editSize.width(), qMin(editSize.height(), buttonLine - 4));
    if (part == Part::Edit)
        return edit;
    // QRect::right() is the last pixel inside, so adding 9 leaves a gap of 8: an Edit button 60
    // wide covers 12 to 71 and Delete starts at 80.
    return QRect(edit.right() + 9, y, delSize.width(), qMin(delSize.height(), buttonLine - 4));
}

QRect KnowledgeList::valueRect(int row) const
{
    // Both lists are checked because they can differ in length: relayout returns early while the
    // widget has no width and leaves the blocks of the earlier rows.
    if (row < 0 || row >= m_blocks.size() || row >= m_rows.size() || m_rows.at(row).value.isEmpty())
        return {};
    const Block &b = m_blocks.at(row);
    return QRect(pad, b.top + pad + keyLine, qMax(40, width() - 2 * pad), b.mdHeight);
}

QRect KnowledgeList::showMoreRect(int row) const
{
    if (row < 0 || row >= m_blocks.size() || row >= m_shown.size() || !m_shown.at(row).cut)
        return {};
    const Block &b = m_blocks.at(row);
    return QRect(pad, b.top + pad + keyLine + b.mdHeight, qMax(40, width() - 2 * pad), showMoreHeight);
}

std::shared_ptr<const MdLayout> KnowledgeList::valueLayout(int row) const
{
    return valueLayout(row, width());
}

std::shared_ptr<const MdLayout> KnowledgeList::valueLayout(int row, int width) const
{
    if (row < 0 || row >= m_shown.size() || m_shown.at(row).text.isEmpty())
        return {};
    // The same width rule as in valueRect, so hit tests and painting use lines broken at the same
    // places.
    return MdCache::instance().get(m_shown.at(row).text, qMax(40, width - 2 * pad), mdSize);
}

int KnowledgeList::rowOfKey(const QString &key) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).key == key)
            return i;
    return -1;
}

void KnowledgeList::clearSelection()
{
    // An anchor equal to the position selects nothing, so clearing it needs no repaint.
    const bool had = !m_selKey.isEmpty() && m_selAnchor != m_selPos;
    m_selKey.clear();
    m_selValue.clear();
    m_selAnchor = m_selPos = -1;
    m_selecting = false;
    if (had)
        update();
}

QString KnowledgeList::selectedText() const
{
    if (m_selKey.isEmpty() || m_selAnchor == m_selPos)
        return {};
    // A key that is gone gives row -1, for which there is no layout and so no text.
    const auto md = valueLayout(rowOfKey(m_selKey));
    if (!md)
        return {};
    return md->textBetween(m_selAnchor, m_selPos);
}

int KnowledgeList::rowAt(int y) const
{
    for (int i = 0; i < m_blocks.size(); ++i)
        if (y >= m_blocks.at(i).top && y < m_blocks.at(i).top + m_blocks.at(i).height)
            return i;
    return -1;
}

void KnowledgeList::paintEvent(QPaintEvent *event)
{
    relayout();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme &t = theme();
    const bool dark = t.dark;
    const int w = width();
    for (int i = 0; i < m_rows.size() && i < m_blocks.size(); ++i) {
        const Block &b = m_blocks.at(i);
        if (b.top + b.height < event->rect().top() || b.top > event->rect().bottom())
            continue;   // only what is exposed is laid out and painted
        const KnowledgeRow &r = m_rows.at(i);
        if (i > 0) {
            p.setPen(QPen(t.border, 1));
            p.drawLine(QPointF(pad, b.top + 0.5), QPointF(w - pad, b.top + 0.5));
        }
        if (hasFocus() && i == m_current) {
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(t.accent, 0.08));
            p.drawRoundedRect(QRectF(2, b.top + 2, w - 4, b.height - 4), 6, 6);
            if (m_keyRing)
                paintFocusRing(p, QRectF(2, b.top + 2, w - 4, b.height - 4), 6);
        }
        int y = b.top + pad;
        // Key and category badge.
        p.setFont(keyFont());
        p.setPen(t.text);
        const QFontMetrics km(p.font());
        // Leaves 120 pixels for the category badge: at width 400 the key gets 256 before it is
        // elided, and never less than 40.
        const QString key = km.elidedText(r.key, Qt::ElideRight, qMax(40, w - 2 * pad - 120));
        p.drawText(QRect(pad, y, w - 2 * pad, keyLine), Qt::AlignLeft | Qt::AlignVCenter, key);
        const QString badge = ::tr(r.category);
        const QFont badgeFont = uiFont(11, 600);
        const QFontMetrics bm(badgeFont);
        // The badge follows the key as drawn, after eliding, and its 18 pixels are centred in the
        // 24 of the key line.
        const QRectF pill(pad + km.horizontalAdvance(key) + 8, y + (keyLine - 18) / 2.0, bm.horizontalAdvance(badge) + 14, 18);
        const QColor purple = StatusColor::purple();
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(purple, dark ? 0.22 : 0.12));
        p.drawRoundedRect(pill, 9, 9);
        p.setFont(badgeFont);
        p.setPen(PillBadge::readable(purple, dark));
        p.drawText(pill, Qt::AlignCenter, badge);
        y += keyLine;
        // The value.
        if (const auto md = valueLayout(i)) {
            const bool selected = r.key == m_selKey && m_selAnchor != m_selPos;
            // A drag may run backwards: anchor 20 and position 5 are painted as 5 to 20. The pair
            // -1, -1 stands for no selection.
            md->paint(p, QPointF(pad, y), selected ? std::min(m_selAnchor, m_selPos) : -1,
                      selected ? std::max(m_selAnchor, m_selPos) : -1);
            y += b.mdHeight;
        }
        if (m_shown.at(i).cut) {
            paintShowMore(p, showMoreRect(i));
            y += showMoreHeight;
        }
        // Meta line.
        p.setFont(uiFont(11.5));
        p.setPen(t.hint);
        p.drawText(QRect(pad, y, w - 2 * pad, metaLine), Qt::AlignLeft | Qt::AlignVCenter,
                   elidedLine(r.meta, p.fontMetrics(), w - 2 * pad));
        // Buttons.
        for (Part part : {Part::Edit, Part::Delete}) {
            ButtonState s;
            s.hovered = m_hoverRow == i && m_hoverPart == part;
            // Only Delete shows as busy; Edit stays usable while a deletion is under way.
            const bool busy = part == Part::Delete && m_busy.contains(r.key);
            s.disabled = busy;
            AppButton::paint(p, buttonRect(i, part), part == Part::Edit ? editStyle() : deleteStyle(), s,
                             part == Part::Edit ? ::tr(QStringLiteral("Edit")) : ::tr(QStringLiteral("Delete")), {},
                             busy, 0);
        }
    }
}

void KnowledgeList::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const QPoint pos = event->position().toPoint();
    const int row = rowAt(pos.y());
    // A left press anywhere in the list drops the old selection, also when it lands on a button.
    clearSelection();
    m_pressAnchor.clear();
    if (showMoreRect(row).contains(pos))
        return;
    const QRect value = valueRect(row);
    if (!value.contains(pos))
        return;
    const auto md = valueLayout(row);
    // Remembered so that the release can tell whether it ends on the link where the press began.
    m_pressAnchor = md->anchorAt(QPointF(pos - value.topLeft()));
    m_selKey = m_rows.at(row).key;
    m_selValue = m_rows.at(row).value;
    // Both ends start at the same place, which counts as no selection, so a plain click can still
    // open a link.
    m_selAnchor = m_selPos = md->hitTest(QPointF(pos - value.topLeft()));
    m_selecting = true;
}

void KnowledgeList::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (m_selecting) {
        // The drag stays with the entry where it began, found by its key since a push may have
        // moved it. Pointer positions over other entries are still measured against that value.
        const int sel = rowOfKey(m_selKey);
        if (const auto md = valueLayout(sel)) {
            m_selPos = md->hitTest(QPointF(pos - valueRect(sel).topLeft()));
            update(valueRect(sel));
        }
        return;
    }
    const int row = rowAt(pos.y());
    Part part = Part::None;
    if (buttonRect(row, Part::Edit).contains(pos))
        part = Part::Edit;
    else if (buttonRect(row, Part::Delete).contains(pos))
        part = Part::Delete;
    QString anchor;
    if (part == Part::None && valueRect(row).contains(pos))
        anchor = valueLayout(row)->anchorAt(QPointF(pos - valueRect(row).topLeft()));
    setCursor(part != Part::None || !anchor.isEmpty() || showMoreRect(row).contains(pos) ? Qt::PointingHandCursor
              : valueRect(row).contains(pos)            ? Qt::IBeamCursor
                                                        : Qt::ArrowCursor);
    if (row != m_hoverRow || part != m_hoverPart) {
        m_hoverRow = row;
        m_hoverPart = part;
        update();
    }
}

void KnowledgeList::leaveEvent(QEvent *)
{
    m_hoverRow = -1;
    m_hoverPart = Part::None;
    update();
}

void KnowledgeList::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_selecting = false;
    const QPoint pos = event->position().toPoint();
    const int row = rowAt(pos.y());
    if (row < 0)
        return;
    m_current = row;
    update();
    // A copy, so a callback that leads to setRows does not take the entry away while it is in use.
    const KnowledgeRow r = m_rows.at(row);
    if (buttonRect(row, Part::Edit).contains(pos)) {
        if (onEdit)
            onEdit(r);
        return;
    }
    if (buttonRect(row, Part::Delete).contains(pos)) {
        if (onDelete && !m_busy.contains(r.key))
            onDelete(r);
        return;
    }
    if (showMoreRect(row).contains(pos)) {
        showMore(row);
        return;
    }
    // A link opens on a click, not at the end of a drag that selected text.
    const bool dragged = !m_selKey.isEmpty() && m_selAnchor != m_selPos;
    if (valueRect(row).contains(pos) && !dragged) {
        const QString anchor = valueLayout(row)->anchorAt(QPointF(pos - valueRect(row).topLeft()));
        if (!anchor.isEmpty() && anchor == m_pressAnchor)
            handleLink(m_links, anchor);
    }
    m_pressAnchor.clear();
}

void KnowledgeList::keyPressEvent(QKeyEvent *event)
{
    if (m_rows.isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Copy is consumed even with nothing selected, and the clipboard then keeps what it had.
    if (event->matches(QKeySequence::Copy)) {
        const QString text = selectedText();
        if (!text.isEmpty())
            QApplication::clipboard()->setText(text);
        return;
    }
    // Selects the current entry's value: with the keyboard alone it can be copied too.
    if (event->matches(QKeySequence::SelectAll)) {
        if (m_current < 0)
            m_current = 0;
        if (const auto md = valueLayout(m_current)) {
            m_selKey = m_rows.at(m_current).key;
            m_selValue = m_rows.at(m_current).value;
            m_selAnchor = 0;
            // The layout holds the shown part only, so for a cut value the selection ends where
            // that part ends.
            m_selPos = md->length();
            update();
        }
        return;
    }
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up:
        // With no current entry, at -1, both keys go to row 0; at either end the current entry
        // stays where it is.
        m_current = event->key() == Qt::Key_Down ? qMin(int(m_rows.size()) - 1, m_current + 1) : qMax(0, m_current - 1);
        m_keyRing = true;
        revealCurrent();
        update();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_current >= 0 && onEdit)
            onEdit(m_rows.at(m_current));
        return;
    case Qt::Key_Delete:
        // The key obeys the same busy check as the painted button.
        if (m_current >= 0 && onDelete && !m_busy.contains(m_rows.at(m_current).key))
            onDelete(m_rows.at(m_current));
        return;
    default: break;
    }
    QWidget::keyPressEvent(event);
}

// The list is as tall as its blocks; the page around it scrolls the current one into view.
void KnowledgeList::revealCurrent()
{
    relayout();
    if (m_current < 0 || m_current >= m_blocks.size())
        return;
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(w);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(this))
            continue;
        const Block &b = m_blocks.at(m_current);
        const QPoint top = mapTo(area->widget(), QPoint(0, b.top));
        // The point is the middle of the block and the margin half its height plus the padding. A
        // block 102 high at 200 gives point 251 and margin 63, so 188 to 314 is brought into view.
        area->ensureVisible(top.x(), top.y() + b.height / 2, 0, b.height / 2 + pad);
        return;
    }
}

void KnowledgeList::focusInEvent(QFocusEvent *event)
{
    // A reason that is neither leaves the ring as it was.
    if (keyboardFocusReason(event->reason()))
        m_keyRing = true;
    else if (event->reason() == Qt::MouseFocusReason)
        m_keyRing = false;
    // Arriving by keyboard with nothing to stand on: the first entry.
    if (m_current < 0 && m_keyRing && !m_rows.isEmpty())
        m_current = 0;
    update();
    QWidget::focusInEvent(event);
}

void KnowledgeList::focusOutEvent(QFocusEvent *event)
{
    update();
    QWidget::focusOutEvent(event);
}

void KnowledgeList::contextMenuEvent(QContextMenuEvent *event)
{
    // A menu opened from the keyboard belongs to the current entry, wherever the pointer is.
    const int row = event->reason() == QContextMenuEvent::Keyboard ? m_current : rowAt(event->pos().y());
    if (row < 0 || row >= m_rows.size())
        return;
    // What to copy is taken now: a push may change the list while the menu is open.
    const QString value = m_rows.at(row).value;
    // A selection in another entry is not offered here. "Copy text" below takes the whole value,
    // also the part that is cut from view.
    const QString selection = m_rows.at(row).key == m_selKey ? selectedText() : QString();
    QMenu menu(this);
    if (!selection.isEmpty())
        menu.addAction(::tr(QStringLiteral("Copy")), [selection] { QApplication::clipboard()->setText(selection); });
    if (!value.isEmpty())
        menu.addAction(::tr(QStringLiteral("Copy text")), [value] { QApplication::clipboard()->setText(value); });
    if (m_shown.at(row).cut) {
        // The key is kept rather than the row number, because exec runs an event loop in which
        // rows can move; a key gone by then makes showMore do nothing.
        const QString key = m_rows.at(row).key;
        QPointer<KnowledgeList> self(this);
        menu.addAction(::tr(QStringLiteral("Show more")), [self, key] {
            if (self)
                self->showMore(self->rowOfKey(key));
        });
    }
    if (menu.isEmpty())
        return;
    menu.exec(event->globalPos());
}
