#include "ui/kit/page_scroll.h"

#include "ui/kit/focus_guard.h"
#include "ui/kit/focus_ring.h"
#include "ui/kit/themed_widget.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace {

constexpr int kRingInset = 3;
constexpr double kRingRadius = 8;
// Room kept above and below a child that scrolls into view.
constexpr int kRevealMargin = 16;

// Lies over the viewport (or round the whole area) and draws only the ring; presses go through.
class PageRing : public ThemedWidget {
public:
    PageRing(QWidget *parent, int inset) : ThemedWidget(parent), m_inset(inset)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        paintFocusRing(p, QRectF(rect()).adjusted(m_inset, m_inset, -m_inset, -m_inset), kRingRadius);
    }

private:
    int m_inset;
};

} // namespace

PageScroll::PageScroll(QWidget *parent, Qt::Orientation orientation)
    : QScrollArea(parent), m_ring(new PageRing(this, kRingInset)), m_orientation(orientation)
{
    setFrameShape(QFrame::NoFrame);
    if (orientation == Qt::Vertical)
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    else
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
    viewport()->installEventFilter(this);
    connect(bar(), &QScrollBar::rangeChanged, this,
            [this](int, int max) { setFocusPolicy(max > 0 ? Qt::StrongFocus : Qt::NoFocus); });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && widget() && widget()->isAncestorOf(now))
            reveal(now);
    });
}

PageScroll::~PageScroll()
{
    // A ring drawn round the area lives in the parent, which may outlive the area.
    if (m_outset > 0)
        delete m_ring;
}

// Scrolls the whole of `child` into view, with room above and below; its top when it is taller
// than the view. (ensureWidgetVisible reveals a text field's caret only, and may leave the
// field's frame cut off.)
// Sideways, a child wider than the view stays where it is while the view lies within it.
void PageScroll::reveal(QWidget *child)
{
    const QRect at(child->mapTo(widget(), QPoint(0, 0)), child->size());
    const bool across = m_orientation == Qt::Horizontal;
    const int start = across ? at.left() : at.top();
    const int end = (across ? at.right() : at.bottom()) + 1;
    const int view = across ? viewport()->width() : viewport()->height();
    const int value = bar()->value();
    const int last = end + kRevealMargin - view, first = start - kRevealMargin;
    if (across && last < first && value >= last && value <= first)
        return;
    bar()->setValue(std::min(std::max(value, last), first));
}

QScrollBar *PageScroll::bar() const
{
    return m_orientation == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
}

void PageScroll::focusInEvent(QFocusEvent *e)
{
    m_keyFocus = keyboardFocusReason(e->reason());
    showRing(m_keyFocus);
    QScrollArea::focusInEvent(e);
}

void PageScroll::focusOutEvent(QFocusEvent *e)
{
    m_keyFocus = false;
    showRing(false);
    QScrollArea::focusOutEvent(e);
}

void PageScroll::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Home && e->modifiers() == Qt::NoModifier)
        bar()->setValue(bar()->minimum());
    else if (e->key() == Qt::Key_End && e->modifiers() == Qt::NoModifier)
        bar()->setValue(bar()->maximum());
    else
        QScrollArea::keyPressEvent(e);
}

void PageScroll::setRingOutset(int outset, QWidget *host)
{
    if (outset <= 0 || m_outset > 0)
        return;
    delete m_ring;
    m_outset = outset;
    m_ringHost = host;
    m_ring = new PageRing(host ? host : window(), 0);
    showRing(showsFocusRing());
}

bool PageScroll::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        placeRing();
    else if (m_ring && watched == m_ring->parentWidget() && watched != this &&
             event->type() == QEvent::Resize)
        placeRing(); // the window around may move the area without moving it in its parent
    return QScrollArea::eventFilter(watched, event);
}

void PageScroll::moveEvent(QMoveEvent *e)
{
    QScrollArea::moveEvent(e);
    placeRing();
}

void PageScroll::resizeEvent(QResizeEvent *e)
{
    QScrollArea::resizeEvent(e);
    placeRing();
}

void PageScroll::placeRing()
{
    if (!m_ring)
        return;
    if (m_outset > 0) {
        // The ring lives in the window (or the host): the area's own parent may be no larger than
        // the area.
        QWidget *host = m_ringHost ? m_ringHost.data() : window();
        if (m_ring->parentWidget() != host) {
            if (m_ring->parentWidget())
                m_ring->parentWidget()->removeEventFilter(this);
            m_ring->setParent(host);
            host->installEventFilter(this);
        }
        m_ring->setGeometry(
            QRect(mapTo(host, QPoint(0, 0)), size()).adjusted(-m_outset, -m_outset, m_outset, m_outset));
    } else
        m_ring->setGeometry(viewport()->geometry());
}

void PageScroll::showRing(bool on)
{
    if (!m_ring)
        return;
    if (on) {
        placeRing();
        m_ring->raise();
    }
    m_ring->setVisible(on);
}
