/*
 * Shows a row of tabs with optional badge pills that scrolls sideways when it does not fit.
 * TabStripRow measures the tabs into rectangles, and painting, hit testing and keyboard movement
 * all work from those. A click or Enter only reports the tab's id through onTap; the selection
 * itself changes when the caller comes back with setTabs. TabStrip puts the row into a scroll area
 * and brings the selected or keyboard tab into view. Text widths are cached per font and dropped
 * when the theme generation changes.
 */
#include "ui/shell/tab_strip.h"

#include "ui/kit/focus_guard.h"
#include "ui/kit/scroll_row.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kHeight = 42;
constexpr int kPadX = 14;
constexpr int kPillGap = 6;
constexpr int kPillPadX = 7;
constexpr int kPillHeight = 18;
// More than half the pill's height, so the ends come out fully round.
constexpr double kPillRadius = 10;

QFont labelFont(bool selected)
{
    return uiFont(13, selected ? 600 : 400);
}

QFont pillFont()
{
    return uiFont(11, 500);
}

} // namespace

// The last character decides: "3!" gets the amber look, "3" the plain one.
PillLook pillLook(const QString &badge, const Theme &t)
{
    if (badge.endsWith(u'!')) {
        const QColor amber = StatusColor::amber();
        return {withAlpha(amber, t.dark ? 0.25 : 0.18), amber,
                t.dark ? PillBadge::readable(amber, true) : blend(amber, t.text, 0.4)};
    }
    // The container colour alone is barely apart from the strip (1.1:1 in dark): the outline
    // in the hint colour marks the pill.
    return {t.container, t.hint, withAlpha(t.text, 0.85)};
}

TabStripRow::TabStripRow(QWidget *parent) : ThemedWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Theme switches can change the font, and with it every tab's width.
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { relayout(); });
}

void TabStripRow::setTabs(const QList<Tab> &tabs, int selected)
{
    // A theme switch needs no handling here, as the changed signal already lays the row out again.
    if (tabs == m_tabs && selected == m_selected)
        return;
    bool widthsSame = tabs.size() == m_tabs.size();
    // Only labels and badges affect widths. The size comparison above must come first, because it
    // keeps the index into m_tabs in range.
    for (qsizetype i = 0; widthsSame && i < tabs.size(); ++i)
        widthsSame = tabs[i].label == m_tabs[i].label && tabs[i].badge == m_tabs[i].badge;
    const bool selectionMoved = selected != m_selected;
    m_tabs = tabs;
    m_selected = selected;
    // The selected label is semi-bold, so a moved selection changes widths too.
    if (!widthsSame || selectionMoved || m_generation != themeGeneration())
        relayout();
    else
        update();
}

// Measures on first use and answers from the cache afterwards, with one table per font because the
// same text has a different width in each. A table that has grown past 256 entries is emptied
// before the next new text goes in.
double TabStripRow::textWidth(TextFont font, const QString &text) const
{
    if (m_widthsGeneration != themeGeneration()) {
        for (QHash<QString, double> &widths : m_widths)
            widths.clear();
        m_widthsGeneration = themeGeneration();
    }
    QHash<QString, double> &widths = m_widths[int(font)];
    if (const auto it = widths.constFind(text); it != widths.cend())
        return *it;
    // Counts come and go: the cache stays small.
    if (widths.size() > 256)
        widths.clear();
    const QFontMetricsF fm(font == TextFont::Pill ? pillFont() : labelFont(font == TextFont::SelectedLabel));
    return *widths.insert(text, fm.horizontalAdvance(text));
}

int TabStripRow::pillWidth(const QString &badge) const
{
    if (badge.isEmpty())
        return 0;
    // Never narrower than it is high: text 3.2 wide needs 4 + 14 = 18, text 5.1 wide gives 6 + 14
    // = 20.
    return std::max(kPillHeight, int(std::ceil(textWidth(TextFont::Pill, badge))) + 2 * kPillPadX);
}

// Places the tabs edge to edge from x = 4 and fixes the row's size to fit. A label 40.3 wide with
// an 18 wide pill takes 41 + 28 + 6 + 18 = 93, so the next tab starts at 97.
void TabStripRow::relayout()
{
    ++m_layouts;
    m_generation = themeGeneration();
    m_rects.clear();
    int x = 4;
    for (qsizetype i = 0; i < m_tabs.size(); ++i) {
        const Tab &t = m_tabs[i];
        // Reserve the semi-bold width for every label so selecting a tab never shifts the row.
        int w = int(std::ceil(textWidth(TextFont::SelectedLabel, t.label))) + 2 * kPadX;
        if (!t.badge.isEmpty())
            w += kPillGap + pillWidth(t.badge);
        m_rects.append(QRect(x, 0, w, kHeight));
        x += w;
    }
    setFixedSize(x + 4, kHeight);
    updateGeometry();
    update();
}

QRect TabStripRow::tabRect(int i) const
{
    // An index out of range, such as -1 for no selection, gives an invalid rectangle, which the
    // scrolling code tests for.
    return i >= 0 && i < m_rects.size() ? m_rects[i] : QRect();
}

int TabStripRow::tabAt(const QPoint &pos) const
{
    for (qsizetype i = 0; i < m_rects.size(); ++i)
        if (m_rects[i].contains(pos))
            return int(i);
    return -1;
}

QSize TabStripRow::sizeHint() const
{
    // QRect::right() is the last pixel inside, so 5 is added to match relayout: a single tab at 4,
    // 93 wide, ends at 96 and the row is 101 wide.
    return m_rects.isEmpty() ? QSize(0, kHeight) : QSize(m_rects.last().right() + 5, kHeight);
}

QSize TabStripRow::minimumSizeHint() const
{
    return sizeHint();
}

void TabStripRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme &t = theme();
    for (qsizetype i = 0; i < m_tabs.size() && i < m_rects.size(); ++i) {
        const Tab &tab = m_tabs[i];
        const QRect r = m_rects[i];
        const bool selected = i == m_selected;
        ButtonState st;
        st.hovered = i == m_hover;
        st.pressed = i == m_pressed;
        const QColor wash = AppButtons::wash(t.accent, st);
        if (wash.alpha() > 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(wash);
            p.drawRoundedRect(QRectF(r).adjusted(2, 5, -2, -5), 6, 6);
        }
        const QFont lf = labelFont(selected);
        // The label's real width, not the reserved semi-bold one, so that an unselected label is
        // still centred in its tab.
        const double labelW = textWidth(selected ? TextFont::SelectedLabel : TextFont::Label, tab.label);
        const int pillW = pillWidth(tab.badge);
        const double contentW = labelW + (pillW > 0 ? kPillGap + pillW : 0);
        // QRect::center() rounds down to a whole pixel: for a tab at 4, 93 wide, it gives 50, and
        // the added half makes the true centre 50.5.
        double x = r.center().x() + 0.5 - contentW / 2;
        p.setFont(lf);
        p.setPen(selected ? t.text : withAlpha(t.text, 0.72));
        p.drawText(QRectF(x, r.top(), labelW + 1, r.height()), Qt::AlignLeft | Qt::AlignVCenter, tab.label);
        x += labelW;
        if (pillW > 0) {
            x += kPillGap;
            const PillLook look = pillLook(tab.badge, t);
            const QRectF pill(x, r.center().y() + 0.5 - kPillHeight / 2.0, pillW, kPillHeight);
            p.setPen(QPen(look.border, 1));
            p.setBrush(look.fill);
            p.drawRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), kPillRadius, kPillRadius);
            p.setFont(pillFont());
            p.setPen(look.text);
            p.drawText(pill, Qt::AlignCenter, tab.badge);
        }
        if (selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(AppColors::accent());
            // The accent line covers the lowest two pixel rows, 40 and 41 of 42.
            p.drawRect(QRectF(r.left(), r.bottom() + 1 - 2, r.width(), 2));
        }
        if (m_keyFocus && hasFocus() && i == m_keyTab)
            paintFocusRing(p, QRectF(r).adjusted(2, 5, -2, -5), 6);
    }
}

// Moves the keyboard's tab without selecting it, stopping at either end instead of wrapping. The
// empty check also protects std::clamp, whose upper bound would otherwise be -1, below the lower
// one. The signal lets TabStrip scroll the tab into view.
void TabStripRow::moveKeyTab(int index)
{
    if (m_tabs.isEmpty())
        return;
    m_keyTab = std::clamp(index, 0, int(m_tabs.size()) - 1);
    m_keyFocus = true;
    update();
    Q_EMIT keyTabMoved(tabRect(m_keyTab));
}

void TabStripRow::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Left:
        moveKeyTab(m_keyTab - 1);
        return;
    case Qt::Key_Right:
        moveKeyTab(m_keyTab + 1);
        return;
    case Qt::Key_Home:
        moveKeyTab(0);
        return;
    case Qt::Key_End:
        moveKeyTab(int(m_tabs.size()) - 1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // setTabs leaves m_keyTab alone, so it can point past the end after tabs have gone; the
        // key then does nothing.
        if (m_keyTab >= 0 && m_keyTab < m_tabs.size() && onTap)
            onTap(m_tabs[m_keyTab].id);
        return;
    default:
        ThemedWidget::keyPressEvent(e);
    }
}

void TabStripRow::focusInEvent(QFocusEvent *e)
{
    // The keyboard starts on the selected tab.
    m_keyFocus = keyboardFocusReason(e->reason());
    // With nothing selected, the keyboard stays on the tab it was on before.
    if (m_selected >= 0)
        m_keyTab = m_selected;
    if (m_keyFocus)
        Q_EMIT keyTabMoved(tabRect(m_keyTab));
    update();
    ThemedWidget::focusInEvent(e);
}

void TabStripRow::focusOutEvent(QFocusEvent *e)
{
    m_keyFocus = false;
    update();
    ThemedWidget::focusOutEvent(e);
}

void TabStripRow::mouseMoveEvent(QMouseEvent *e)
{
    const int i = tabAt(e->position().toPoint());
    // Mouse tracking sends a move for every small step; repainting is needed only when another tab
    // is reached.
    if (i != m_hover) {
        m_hover = i;
        setCursor(i >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
}

void TabStripRow::leaveEvent(QEvent *)
{
    m_hover = -1;
    m_pressed = -1;
    update();
}

void TabStripRow::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    m_pressed = tabAt(e->position().toPoint());
    update();
}

void TabStripRow::mouseReleaseEvent(QMouseEvent *e)
{
    // A tap counts only if the button goes up over the tab it went down on, so dragging off
    // cancels it. The second tabAt also makes sure the index still exists if the tabs changed in
    // between.
    const int pressed = m_pressed;
    m_pressed = -1;
    update();
    if (e->button() != Qt::LeftButton || pressed < 0 || pressed != tabAt(e->position().toPoint()))
        return;
    if (onTap)
        onTap(m_tabs[pressed].id);
}

TabStrip::TabStrip(QWidget *parent) : ThemedWidget(parent)
{
    m_scroll = new ScrollRow(this);
    // The row keeps its own fixed width, which may exceed the viewport's; resizing it to fit would
    // leave nothing to scroll.
    m_scroll->setWidgetResizable(false);
    // Cut between two tabs, a fade alone would go unseen: chevrons say there are more.
    m_scroll->setEdgeArrows(true);
    m_scroll->viewport()->installEventFilter(this);
    m_row = new TabStripRow;
    m_scroll->setWidget(m_row);
    // The margin is counted from the tab's centre: for a 93 wide tab it is 46 + 24 = 70, which
    // leaves about 24 pixels clear on each side.
    connect(m_row, &TabStripRow::keyTabMoved, this, [this](const QRect &r) {
        if (r.isValid())
            m_scroll->ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + 24, 0);
    });
    auto *l = new QVBoxLayout(this);
    // The bottom pixel stays free for the line drawn in paintEvent. sizeHint adds the same
    // margins, 16 across and 1 down.
    l->setContentsMargins(8, 0, 8, 1);
    l->addWidget(m_scroll);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TabStrip::setTabs(const QList<TabStripRow::Tab> &tabs, int selected)
{
    // Compared before the call below, which overwrites the row's old selection.
    const bool moved = selected != m_row->selectedIndex();
    m_row->setTabs(tabs, selected);
    // A push (a new message, a count) leaves where the person scrolled the strip; only a
    // tab that became the selected one is brought into view.
    if (moved)
        keepSelectedInView();
}

void TabStrip::keepSelectedInView()
{
    // Keep the selected tab in view when the strip is narrower than the row, clear of the
    // chevrons at the edges.
    const QRect r = m_row->tabRect(m_row->selectedIndex());
    if (r.isValid())
        m_scroll->ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + 24, 0);
}

bool TabStrip::eventFilter(QObject *watched, QEvent *event)
{
    // A narrower strip (a pane opened, the window shrank) keeps the selected tab in view.
    // Once the scroll range has followed the new width.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        QMetaObject::invokeMethod(this, [this] { keepSelectedInView(); }, Qt::QueuedConnection);
    // The resize is only observed, so the viewport still handles it.
    return ThemedWidget::eventFilter(watched, event);
}

QSize TabStrip::sizeHint() const
{
    return QSize(m_row->sizeHint().width() + 16, m_row->sizeHint().height() + 1);
}

QSize TabStrip::minimumSizeHint() const
{
    // The width may shrink to 80 whatever the tabs need, since the rest scrolls; the height never
    // gives way.
    return QSize(80, m_row->sizeHint().height() + 1);
}

void TabStrip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(QPen(theme().border, 1));
    // The half pixel centres the 1 wide pen on the last pixel row, so the line stays sharp.
    p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
}
