/*
 * Shows reviews as cards of varying height, with selectable texts, verdict tiles that open and
 * close, and a button for ruling. reviewRow() flattens a record into translated, bounded texts;
 * the model keeps these rows and which tiles were toggled. ReviewDelegate::walk() is the one
 * layout routine: it measures a card for the size hint, paints it, and yields the rectangles that
 * the view tests mouse positions against. The view holds the text selection by card key, text
 * block and text content, so that it can outlive a change of rows.
 */
#include "ui/project/panels/review_list.h"

#include "core/model/json_coerce.h"
#include "core/model/records.h"
#include "core/text/i18n.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/style.h"
#include "ui/kit/text_bounds.h"
#include "ui/kit/widgets.h"
#include "ui/project/panels/review_logic.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>

#include <tuple>

QString reviewButtonIcon(ReviewRow::Button button)
{
    // An empty name means no icon; walk() uses that both to size the button and to paint it.
    return button == ReviewRow::Button::Rule ? QStringLiteral("gavel") : QString();
}

namespace {
// More than a title's one line can show at any width.
constexpr qsizetype titleChars = 1000;
} // namespace

ReviewRow reviewRow(const Review &review)
{
    ReviewRow r;
    r.key = review.id();
    // A card draws its title on one line, and its texts whole: what an agent wrote is bounded
    // before any of it is measured (the card is measured and painted again and again).
    r.title = plainPart(review.id() + QStringLiteral(" · ") + review.title(), titleChars, -1);
    // The raw status stays in the row because the choice of button at the end compares it, while
    // the label and tone are for display only.
    r.status = review.status();
    const ReviewLook status = reviewStatus(r.status);
    r.statusLabel = ::tr(status.label);
    r.statusTone = status.tone;
    r.kind = ::tr(review.kind());
    // The first round is left unsaid, so the badge appears from round 2 on.
    if (review.round() > 1)
        r.round = ::tr(QStringLiteral("Round {n}"), {{QStringLiteral("n"), review.round()}});
    const ReviewParty author = review.author();
    r.byLine = ::tr(QStringLiteral("by {name} ({vendor})"),
                    {{QStringLiteral("name"), inlineName(author.name())}, {QStringLiteral("vendor"), vendorName(author.type())}});
    const QList<ReviewParty> waiting = review.waitingFor();
    if (!waiting.isEmpty()) {
        QStringList names;
        for (const ReviewParty &p : waiting)
            names.append(inlineName(p.name()));
        r.byLine += QStringLiteral(" · ")
            + ::tr(QStringLiteral("waiting for {names}"), {{QStringLiteral("names"), names.join(QStringLiteral(", "))}});
    }
    r.artifact = review.artifact();
    // Absent and empty notes both leave the field unset, and walk() gives an empty text no space.
    if (const auto notes = review.notes(); notes && !notes->isEmpty())
        r.notes = plainPart(::tr(QStringLiteral("Notes")) + QStringLiteral(": ") + *notes);
    if (const auto dispute = review.dispute())
        r.dispute = plainPart(disputeText(*dispute));
    // A tile's position in this list is its identity later on: it is part of the key for the open
    // state and gives the text block number 1 + i.
    for (const ReviewVerdict &v : review.verdicts()) {
        VerdictTile t;
        t.title = shownName(v.name()) + QStringLiteral(" (") + vendorName(v.type()) + QStringLiteral(")");
        const ReviewLook look = verdictLabel(v.verdict());
        t.label = ::tr(look.label);
        t.tone = look.tone;
        t.points = v.points();
        // The verdicts "major" and "reject" show their points without a click. This is only the
        // starting state; a toggle by the user overrides it.
        t.openAtStart = v.verdict() == QLatin1String("major") || v.verdict() == QLatin1String("reject");
        r.verdicts.append(t);
    }
    if (const auto reply = review.reply()) {
        // Any stance other than "dispute", a missing one included, is worded as acceptance.
        const bool disputes = textOr(*reply, QLatin1String("stance")) == QLatin1String("dispute");
        r.reply = plainPart(
            ::tr(disputes ? QStringLiteral("The author disputes the points") : QStringLiteral("The author accepts the points"))
            + QStringLiteral(": ") + textOr(*reply, QLatin1String("text")));
    }
    if (const auto decision = review.decision()) {
        // Ruling and text are each optional; the dash is added only together with a text.
        const QString ruling = textOr(*decision, QLatin1String("ruling"));
        const QString text = textOr(*decision, QLatin1String("text"));
        r.decision = plainPart(::tr(QStringLiteral("Your ruling")) + QStringLiteral(": ")
                               + (ruling.isEmpty() ? QString() : ::tr(rulingLabel(ruling)))
                               + (text.isEmpty() ? QString() : QStringLiteral(" — ") + text));
    }
    // A disputed review asks for a ruling, while "revise" and "agreed" can be overruled. Other
    // statuses leave the button at its default.
    if (r.status == QLatin1String("disputed"))
        r.button = ReviewRow::Button::Rule;
    else if (r.status == QLatin1String("revise") || r.status == QLatin1String("agreed"))
        r.button = ReviewRow::Button::Overrule;
    return r;
}

QVariant ReviewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return QString(m_rows.at(index.row()).title + QStringLiteral(" · ") + m_rows.at(index.row()).statusLabel);
    return {};
}

bool ReviewModel::tileOpen(int row, int tile) const
{
    // The row must be valid here, as only the tile number is checked; toggleTile() tests both
    // before calling.
    const ReviewRow &r = m_rows.at(row);
    if (tile < 0 || tile >= r.verdicts.size())
        return false;
    // Only toggled tiles have an entry, keyed by review and tile number, so the state follows the
    // card when rows move. Without an entry the verdict's own default applies, even if a push has
    // just changed it.
    return m_open.value(r.key + QLatin1Char('\n') + QString::number(tile), r.verdicts.at(tile).openAtStart);
}

void ReviewModel::toggleTile(int row, int tile)
{
    if (row < 0 || row >= m_rows.size() || tile < 0 || tile >= m_rows.at(row).verdicts.size())
        return;
    const bool open = tileOpen(row, tile);
    // Stores the resulting state rather than the fact of a toggle, so a later change of
    // openAtStart does not flip the tile.
    m_open.insert(m_rows.at(row).key + QLatin1Char('\n') + QString::number(tile), !open);
    // The height changes: a layout change makes the view ask for it again.
    Q_EMIT layoutAboutToBeChanged();
    Q_EMIT layoutChanged();
}

namespace {

constexpr int pad = 14;
constexpr int gap = 6;

// A pill badge; answers its width.
int badge(QPainter *p, int x, int y, const QString &text, const QColor &color)
{
    const QFont f = uiFont(11, 600);
    const QFontMetrics fm(f);
    // Seven pixels of padding on each side. walk() computes the same sum with the same font where
    // it needs a badge's width before drawing it, so a change here must be made there too.
    const int w = fm.horizontalAdvance(text) + 14;
    // Without a painter only the width is worked out, which lets walk() advance equally when
    // measuring and when painting.
    if (p) {
        const QRectF pill(x, y, w, 18);
        p->setPen(Qt::NoPen);
        p->setBrush(withAlpha(color, 0.14));
        p->drawRoundedRect(pill, 9, 9);
        p->setFont(f);
        p->setPen(PillBadge::readable(color, theme().dark));
        p->drawText(pill, Qt::AlignCenter, text);
    }
    return w;
}

} // namespace

ReviewGeometry ReviewDelegate::walk(const ReviewView &view, int rowIndex, const QRect &rect, QPainter *p, const QPoint &mouse)
{
    // With a null painter this only measures. Each step that moves y or fills the geometry must
    // stay outside the painter checks, or the measured height and the click areas would differ
    // from what is painted. Only the left, top and width of the rectangle count; callers that
    // measure pass a height of 0.
    const ReviewModel &model = *view.reviewModel();
    const ReviewRow &r = model.row(rowIndex);
    const Theme &t = theme();
    ReviewGeometry g;
    const QRect card = rect.adjusted(0, 6, 0, -6);
    const int x = card.left() + pad;
    // Keeps a minimum width, so that text layout never gets a zero or negative width in a very
    // narrow view.
    const int width = qMax(80, card.width() - 2 * pad);
    int y = card.top() + 12;

    // Title and status badge.
    const QFont titleFont = AppFonts::title(14);
    const QString status = r.statusLabel;
    // Needed before the title is drawn, because the title gives up this width and 8 pixels to the
    // badge at the right.
    const int statusWidth = QFontMetrics(uiFont(11, 600)).horizontalAdvance(status) + 14;
    if (p) {
        p->setFont(titleFont);
        p->setPen(t.text);
        const QRect titleRect(x, y, width - statusWidth - 8, 22);
        p->drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft,
                    elidedLine(r.title, p->fontMetrics(), titleRect.width()));
    }
    badge(p, x + width - statusWidth, y + 2, status, toneColor(r.statusTone));
    y += 28;

    // Meta line.
    int mx = x;
    // The badge calls run without a painter too; their widths place the line that follows them.
    mx += badge(p, mx, y, r.kind, StatusColor::grey()) + 6;
    if (!r.round.isEmpty())
        mx += badge(p, mx, y, r.round, StatusColor::grey()) + 6;
    if (p) {
        p->setFont(uiFont(11.5));
        p->setPen(t.hint);
        const QRect meta(mx, y, x + width - mx, 18);
        p->drawText(meta, Qt::AlignVCenter | Qt::AlignLeft, elidedLine(r.byLine, p->fontMetrics(), meta.width()));
    }
    y += 18 + gap;

    // A text that wraps at word boundaries, or anywhere in a run too long for the line; laid out
    // once per width, as the selectable ones.
    const auto block = [&](const QString &text, const QFont &font, const QColor &color) {
        if (text.isEmpty())
            return;
        // The layout comes from the view's store by text, font and width, so measuring and then
        // painting a card can use the same one.
        const std::shared_ptr<const TextBlock> layout = view.textBlocks().get(text, font, width);
        if (p)
            layout->paint(*p, QPointF(x, y), color);
        y += layout->height() + gap;
    };
    // A text the person may select and copy: laid out once per width, hit-tested by the view.
    const auto selectable = [&](int id, const QString &text, const QFont &font, int left, int w) {
        if (text.isEmpty())
            return 0;
        const std::shared_ptr<const TextBlock> layout = view.textBlocks().get(text, font, w);
        const QRect area(left, y, w, layout->height());
        // Recorded when measuring as well, since geometryOf() relies on it to find texts under the
        // mouse.
        g.texts.append({id, area, layout});
        if (p) {
            const ReviewSelection &sel = view.selection();
            // The highlight needs the same card, block and text. If a push changed the text, the
            // old offsets would mark the wrong characters.
            const bool on = !sel.empty() && sel.key == r.key && sel.block == id && sel.text == text;
            // Dragging backwards puts pos before anchor, so the two are ordered here; -1 for both
            // means no highlight.
            layout->paint(*p, area.topLeft(), t.text, on ? std::min(sel.anchor, sel.pos) : -1,
                          on ? std::max(sel.anchor, sel.pos) : -1);
        }
        return layout->height();
    };
    // The artifact is block 0, the number that the context menu and Select All look for.
    if (const int h = selectable(0, r.artifact, uiFont(13), x, width); h > 0)
        y += h + gap;
    block(r.notes, uiFont(12.5), t.hint);
    block(r.dispute, uiFont(12.5, 600), StatusColor::red());

    for (int i = 0; i < r.verdicts.size(); ++i) {
        const VerdictTile &tile = r.verdicts.at(i);
        const bool open = model.tileOpen(rowIndex, i);
        const QRect header(x, y, width, 28);
        // One header is added per verdict, so the index in this list equals the tile number passed
        // to toggleTile().
        g.tileHeaders.append(header);
        const int labelWidth = QFontMetrics(uiFont(11, 600)).horizontalAdvance(tile.label) + 14;
        if (p) {
            if (header.contains(mouse))
                p->fillRect(header, withAlpha(t.accent, 0.08));
            p->setFont(uiFont(12));
            p->setPen(t.hint);
            p->drawText(QRect(x, y, 16, 28), Qt::AlignCenter, open ? QStringLiteral("▾") : QStringLiteral("▸"));
            p->setFont(uiFont(12.5, 600));
            p->setPen(t.text);
            // Leaves room for the arrow, the gap and the badge. With a width of 400 and a badge of
            // 60, the title gets 308 pixels, and the badge after a full title ends at 396.
            const int titleWidth = qMax(0, width - 24 - labelWidth - 8);
            const QString shown = elidedLine(tile.title, p->fontMetrics(), titleWidth);
            p->drawText(QRect(x + 20, y, titleWidth, 28), Qt::AlignVCenter | Qt::AlignLeft, shown);
            // Placed right after the title as drawn, so it relies on the painter still having the
            // title's font when the width is taken.
            badge(p, x + 20 + p->fontMetrics().horizontalAdvance(shown) + 8, y + 5, tile.label, toneColor(tile.tone));
        }
        y += 28;
        if (open) {
            // The points are indented by 20 pixels and lose the same from their width, so their
            // right edge lines up with the other texts.
            const int h = selectable(1 + i, tile.points, uiFont(12.5), x + 20, width - 20);
            y += h > 0 ? h + gap : 0;
        }
    }
    if (!r.verdicts.isEmpty())
        y += gap;
    block(r.reply, uiFont(12.5), t.text);
    block(r.decision, uiFont(12.5, 600), StatusColor::purple());

    if (r.button != ReviewRow::Button::None) {
        const bool rule = r.button == ReviewRow::Button::Rule;
        const ButtonStyle style = rule ? AppButtons::filled(StatusColor::red()) : AppButtons::themeText();
        const QString text = rule ? ::tr(QStringLiteral("Rule")) : ::tr(QStringLiteral("Overrule"));
        const QString icon = reviewButtonIcon(r.button);
        const QSize size = AppButton::sizeFor(style, text, !icon.isEmpty());
        // Stays a null rectangle on cards without a button, and such a rectangle contains no
        // point, so clicks need no extra test.
        g.button = QRect(x + width - size.width(), y, size.width(), size.height());
        if (p) {
            ButtonState state;
            state.hovered = g.button.contains(mouse);
            AppButton::paint(*p, g.button, style, state, text, icon);
        }
        y += size.height() + gap;
    }
    y += 8;
    // Adds the lower margin of 6. With the top at 0 and y ending at 200, the height is 206 and the
    // frame runs from 6 to 200.
    g.height = y - rect.top() + 6;
    if (p) {
        // The frame goes last so that its height is known.
        const QRectF frame = QRectF(card.left(), card.top(), card.width(), g.height - 12).adjusted(0.5, 0.5, -0.5, -0.5);
        p->setPen(QPen(t.border, 1));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(frame, Metrics::radiusCard, Metrics::radiusCard);
    }
    return g;
}

ReviewDelegate::ReviewDelegate(ReviewView *view) : QStyledItemDelegate(view), m_view(view) {}

QSize ReviewDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The width comes from the viewport, and dataChanged() measures with the same one; its
    // comparison of heights depends on that.
    const int width = m_view->viewport()->width();
    const ReviewGeometry g = walk(*m_view, index.row(), QRect(0, 0, width, 0), nullptr);
    return {option.rect.width(), g.height};
}

void ReviewDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // walk() leaves its own font, pen and brush behind, so the painter is restored for the next
    // card.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_HasFocus)
        p->fillRect(option.rect.adjusted(0, 6, 0, -6), withAlpha(theme().accent, 0.06));
    const QPoint mouse = option.widget ? option.widget->mapFromGlobal(QCursor::pos()) : QPoint(-1, -1);
    // A card that is not under the mouse gets (-1, -1), which lies left of its headers and button,
    // so nothing in it looks hovered.
    walk(*m_view, index.row(), option.rect, p, (option.state & QStyle::State_MouseOver) ? mouse : QPoint(-1, -1));
    p->restore();
}

ReviewView::ReviewView(ReviewModel *model, QWidget *parent) : QListView(parent), m_model(model)
{
    setModel(model);
    setItemDelegate(new ReviewDelegate(this));
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Cards can be taller than the view; scrolling by whole items would leave parts of them out of
    // reach.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    setResizeMode(QListView::Adjust);
    // Colours are read from the theme during painting, so a repaint is enough and the layout
    // stays.
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { viewport()->update(); });
}

ReviewGeometry ReviewView::geometryOf(int row) const
{
    // visualRect() puts the result in viewport coordinates, the same as mouse positions. It holds
    // only until the next scroll or layout, which is why callers ask again for each event.
    return ReviewDelegate::walk(*this, row, visualRect(m_model->index(row)), nullptr);
}

int ReviewView::rowOfKey(const QString &key) const
{
    // The selection remembers a key because row numbers shift when reviews come and go; -1 tells
    // that the card is gone.
    for (int i = 0; i < m_model->rowCount(); ++i)
        if (m_model->row(i).key == key)
            return i;
    return -1;
}

std::pair<int, ReviewGeometry::Text> ReviewView::textAt(const QPoint &pos) const
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return {-1, {}};
    // The text is returned as a copy that shares its layout, so the layout stays alive after the
    // geometry is dropped.
    for (const ReviewGeometry::Text &t : geometryOf(index.row()).texts)
        if (t.rect.contains(pos))
            return {index.row(), t};
    return {-1, {}};
}

void ReviewView::dropTextSelection()
{
    // Repaints only if there was a highlight to remove, as each left press comes through here.
    const bool had = !m_selection.empty();
    m_selection = {};
    m_selecting = false;
    if (had)
        viewport()->update();
}

QString ReviewView::selectedText() const
{
    if (m_selection.empty())
        return {};
    // Only while the card still holds the text the selection was made in.
    const int row = rowOfKey(m_selection.key);
    if (row < 0)
        return {};
    for (const ReviewGeometry::Text &t : geometryOf(row).texts)
        if (t.block == m_selection.block && t.layout->text() == m_selection.text) {
            // Anchor and pos may stand in either order: 9 and 4 give 5 characters from offset 4.
            const int from = std::min(m_selection.anchor, m_selection.pos);
            return m_selection.text.mid(from, std::max(m_selection.anchor, m_selection.pos) - from);
        }
    return {};
}

void ReviewView::mousePressEvent(QMouseEvent *event)
{
    QListView::mousePressEvent(event);
    // Other buttons keep the selection, so a right click can still offer to copy it.
    if (event->button() != Qt::LeftButton)
        return;
    dropTextSelection();
    const QPoint pos = event->position().toPoint();
    const auto [row, text] = textAt(pos);
    if (row < 0)
        return;
    // The layout counts from its own corner, so the text's position in the viewport is taken off
    // first.
    const int at = text.layout->hitTest(QPointF(pos - text.rect.topLeft()));
    // Both ends start at the same offset; mouseMoveEvent() then moves only pos, and the anchor
    // stays where the press was.
    m_selection = {m_model->row(row).key, text.block, text.layout->text(), at, at};
    m_selecting = true;
}

void ReviewView::contextMenuEvent(QContextMenuEvent *event)
{
    // Mouse events come through the viewport, in its coordinates.
    int row = -1;
    ReviewGeometry::Text under;
    if (event->reason() == QContextMenuEvent::Keyboard) {
        // The menu key has no useful mouse position, so it acts on the current card and offers its
        // artifact, if it has one.
        row = currentIndex().isValid() ? currentIndex().row() : -1;
        if (row >= 0)
            for (const ReviewGeometry::Text &t : geometryOf(row).texts)
                if (t.block == 0)
                    under = t;
    } else {
        std::tie(row, under) = textAt(event->pos());
    }
    if (row < 0)
        return;
    // What to copy is taken now: a push may change the cards while the menu is open.
    const QString selection = m_selection.key == m_model->row(row).key ? selectedText() : QString();
    // No layout means that no text was found, for example on a card without an artifact, and then
    // there is nothing to offer.
    const QString whole = under.layout ? under.layout->text() : QString();
    QMenu menu(this);
    if (!selection.isEmpty())
        menu.addAction(::tr(QStringLiteral("Copy")), [selection] { QApplication::clipboard()->setText(selection); });
    if (!whole.isEmpty())
        menu.addAction(::tr(QStringLiteral("Copy text")), [whole] { QApplication::clipboard()->setText(whole); });
    if (menu.isEmpty())
        return;
    menu.exec(event->globalPos());
}

void ReviewView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    // Card heights follow the width.
    scheduleDelayedItemsLayout();
}

void ReviewView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    // Cards that keep their height repaint alone; only a card that grew or shrank lays the
    // list out again (the list would otherwise measure every card for one changed verdict).
    const int width = viewport()->width();
    // With an invalid index there is no range to compare, so the full path is taken.
    bool sameHeights = topLeft.isValid() && bottomRight.isValid();
    // Compares the height the new content needs with the height from the last layout, and stops at
    // the first card that differs.
    for (int row = topLeft.row(); sameHeights && row <= bottomRight.row(); ++row)
        sameHeights = ReviewDelegate::walk(*this, row, QRect(0, 0, width, 0), nullptr).height
            == visualRect(m_model->index(row)).height();
    if (sameHeights)
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    else
        QListView::dataChanged(topLeft, bottomRight, roles);
}

void ReviewView::mouseMoveEvent(QMouseEvent *event)
{
    // During a text drag the move does not reach QListView. If the card has vanished meanwhile,
    // the loop has nothing to visit and pos stays as it was.
    if (m_selecting) {
        const QPoint pos = event->position().toPoint();
        const int row = rowOfKey(m_selection.key);
        for (const ReviewGeometry::Text &t : row >= 0 ? geometryOf(row).texts : QList<ReviewGeometry::Text>())
            if (t.block == m_selection.block)
                m_selection.pos = t.layout->hitTest(QPointF(pos - t.rect.topLeft()));
        viewport()->update();
        return;
    }
    QListView::mouseMoveEvent(event);
    // Headers and buttons light up inside a card, so moving within the same card needs a repaint
    // too.
    viewport()->update();
}

void ReviewView::mouseReleaseEvent(QMouseEvent *event)
{
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // The end of a drag that selected text is no click on a tile or a button.
    const bool dragged = m_selecting && !m_selection.empty();
    // Cleared before the early return, otherwise later moves without a button held would go on
    // extending the selection.
    m_selecting = false;
    if (dragged)
        return;
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return;
    // A press that selected nothing gets here as a plain click, and is tested against a freshly
    // measured card.
    const ReviewGeometry g = geometryOf(index.row());
    if (g.button.contains(pos)) {
        // Both kinds of button report the same way, with only the review's key.
        if (onRule)
            onRule(m_model->row(index.row()).key);
        return;
    }
    for (int i = 0; i < g.tileHeaders.size(); ++i)
        if (g.tileHeaders.at(i).contains(pos)) {
            m_model->toggleTile(index.row(), i);
            return;
        }
}

void ReviewView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        // The shortcut is used up even without a selection; the clipboard then keeps its content.
        const QString text = selectedText();
        if (!text.isEmpty())
            QApplication::clipboard()->setText(text);
        return;
    }
    const QModelIndex index = currentIndex();
    // Selects the current card's artifact: with the keyboard alone it can be copied too.
    if (event->matches(QKeySequence::SelectAll)) {
        if (index.isValid())
            for (const ReviewGeometry::Text &t : geometryOf(index.row()).texts)
                if (t.block == 0) {
                    // Anchor 0 and the text's full length cover the whole artifact. A card without
                    // one has no block 0, so the existing selection stays.
                    m_selection = {m_model->row(index.row()).key, 0, t.layout->text(), 0, int(t.layout->text().size())};
                    viewport()->update();
                }
        return;
    }
    if (index.isValid()) {
        const ReviewRow &r = m_model->row(index.row());
        // Enter rules on the current card; Space opens or closes its verdicts.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && r.button != ReviewRow::Button::None
            && onRule) {
            onRule(r.key);
            return;
        }
        if (event->key() == Qt::Key_Space) {
            // Each tile flips on its own, so one open and one closed verdict swap their states.
            for (int i = 0; i < r.verdicts.size(); ++i)
                m_model->toggleTile(index.row(), i);
            return;
        }
    }
    QListView::keyPressEvent(event);
}
