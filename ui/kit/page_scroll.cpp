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

// Lies over the viewport and draws only the ring; presses go through to the page.
class PageRing : public ThemedWidget {
public:
  explicit PageRing(QWidget *parent) : ThemedWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    paintFocusRing(p, QRectF(rect()).adjusted(kRingInset, kRingInset, -kRingInset, -kRingInset), kRingRadius);
  }
};

} // namespace

PageScroll::PageScroll(QWidget *parent) : QScrollArea(parent), m_ring(new PageRing(this)) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::NoFocus);
  viewport()->setAutoFillBackground(false);
  viewport()->installEventFilter(this);
  connect(verticalScrollBar(), &QScrollBar::rangeChanged, this,
          [this](int, int max) { setFocusPolicy(max > 0 ? Qt::StrongFocus : Qt::NoFocus); });
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
    if (now && widget() && widget()->isAncestorOf(now))
      reveal(now);
  });
}

// Scrolls the whole of `child` into view, with room above and below; its top when it is taller
// than the view. (ensureWidgetVisible reveals a text field's caret only, and may leave the
// field's frame cut off.)
void PageScroll::reveal(QWidget *child) {
  const QRect at(child->mapTo(widget(), QPoint(0, 0)), child->size());
  QScrollBar *bar = verticalScrollBar();
  int value = bar->value();
  value = std::max(value, at.bottom() + 1 + kRevealMargin - viewport()->height());
  value = std::min(value, at.top() - kRevealMargin);
  bar->setValue(value);
}

void PageScroll::focusInEvent(QFocusEvent *e) {
  m_keyFocus = keyboardFocusReason(e->reason());
  showRing(m_keyFocus);
  QScrollArea::focusInEvent(e);
}

void PageScroll::focusOutEvent(QFocusEvent *e) {
  m_keyFocus = false;
  showRing(false);
  QScrollArea::focusOutEvent(e);
}

void PageScroll::keyPressEvent(QKeyEvent *e) {
  QScrollBar *bar = verticalScrollBar();
  if (e->key() == Qt::Key_Home && e->modifiers() == Qt::NoModifier)
    bar->setValue(bar->minimum());
  else if (e->key() == Qt::Key_End && e->modifiers() == Qt::NoModifier)
    bar->setValue(bar->maximum());
  else
    QScrollArea::keyPressEvent(e);
}

bool PageScroll::eventFilter(QObject *watched, QEvent *event) {
  if (watched == viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
    m_ring->setGeometry(viewport()->geometry());
  return QScrollArea::eventFilter(watched, event);
}

void PageScroll::showRing(bool on) {
  if (on) {
    m_ring->setGeometry(viewport()->geometry());
    m_ring->raise();
  }
  m_ring->setVisible(on);
}
