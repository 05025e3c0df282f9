/*
 * Scrolls one row of content sideways with its scroll bars hidden, and lays fades, and chevrons if
 * asked, over edges where content is cut off. Wheel, keys and chevron clicks change the horizontal
 * bar's value, whose signal places the overlays again. Range changes and resizes go through
 * settle(), which puts the offset back to 0 when the content fits before placing them. The
 * overlays are children of the row itself, not of the scrolled content, so they stay at the edges
 * while it moves.
 */
#include "ui/kit/scroll_row.h"

#include "ui/kit/style.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QWheelEvent>

namespace {
constexpr int kFadeWidth = 28;
constexpr int kStep = 60;
} // namespace

// The soft edge over hidden content.
class EdgeFade : public QWidget {
public:
  EdgeFade(ScrollRow *row, bool left) : QWidget(row), m_row(row), m_left(left) {
    // Without this the fade would take the clicks meant for the content under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
  }
  // The part at the outer edge painted in the full colour (what a chevron stands on).
  void setSolid(int px) {
    if (px != m_solid) {
      m_solid = px;
      update();
    }
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    // Asked for at each paint, so a theme change needs no more than an update().
    const QColor c = m_row->fadeColor();
    const int solid = std::min(m_solid, width());
    const QRect full = m_left ? QRect(0, 0, solid, height()) : QRect(width() - solid, 0, solid, height());
    p.fillRect(full, c);
    const QRect soft = m_left ? QRect(solid, 0, width() - solid, height()) : QRect(0, 0, width() - solid, height());
    // QRect::right() is the last pixel inside, hence the + 1. A left fade 50 wide with 22 solid
    // runs its gradient from 22 to 50.
    QLinearGradient g(soft.left(), 0, soft.right() + 1, 0);
    g.setColorAt(m_left ? 0 : 1, c);
    g.setColorAt(m_left ? 1 : 0, withAlpha(c, 0));
    p.fillRect(soft, g);
  }

private:
  ScrollRow *m_row;
  bool m_left;
  int m_solid = 0;
};

// A chevron over a fade: says that the row goes on that way, and scrolls there when clicked.
class EdgeArrow : public QWidget {
public:
  EdgeArrow(ScrollRow *row, bool left) : QWidget(row), m_row(row), m_left(left) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    hide();
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = underMouse() ? theme().accent : theme().hint;
    const QPointF c(width() / 2.0, height() / 2.0);
    const double s = 4;
    QPainterPath chevron;
    chevron.moveTo(c.x() + (m_left ? s / 2 : -s / 2), c.y() - s);
    chevron.lineTo(c.x() + (m_left ? -s / 2 : s / 2), c.y());
    chevron.lineTo(c.x() + (m_left ? s / 2 : -s / 2), c.y() + s);
    p.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(chevron);
  }
  void enterEvent(QEnterEvent *) override { update(); }
  void leaveEvent(QEvent *) override { update(); }
  void mousePressEvent(QMouseEvent *e) override {
    e->accept();
    // A viewport 300 wide moves by 200, which keeps a third of the old view in sight; one narrower
    // than 90 still moves by 60.
    m_row->scrollBy((m_left ? -1 : 1) * std::max(kStep, m_row->viewport()->width() * 2 / 3));
  }

private:
  ScrollRow *m_row;
  bool m_left;
};

ScrollRow::ScrollRow(QWidget *parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::NoFocus);
  viewport()->setAutoFillBackground(false);
  m_fadeColor = [] { return theme().surface; };
  m_left = new EdgeFade(this, true);
  m_right = new EdgeFade(this, false);
  QScrollBar *bar = horizontalScrollBar();
  connect(bar, &QScrollBar::valueChanged, this, [this] { placeFades(); });
  connect(bar, &QScrollBar::rangeChanged, this, [this] { settle(); });
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
    // A child reached with Tab scrolls into view (the content itself minds its own place).
    if (now && widget() && widget()->isAncestorOf(now) && now->width() < viewport()->width())
      ensureWidgetVisible(now, 12, 0);
  });
  connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] {
    m_left->update();
    m_right->update();
    if (m_leftArrow) {
      m_leftArrow->update();
      m_rightArrow->update();
    }
  });
}

void ScrollRow::setEdgeArrows(bool on) {
  // Both chevrons exist or neither does, so m_leftArrow alone stands for the pair, here and in
  // placeFades().
  if (on == bool(m_leftArrow))
    return;
  if (on) {
    m_leftArrow = new EdgeArrow(this, true);
    m_rightArrow = new EdgeArrow(this, false);
  } else {
    delete m_leftArrow;
    delete m_rightArrow;
    m_leftArrow = m_rightArrow = nullptr;
  }
  // New chevrons start hidden, and the fades change width with them, so both are placed at once.
  placeFades();
}

QWidget *ScrollRow::edgeArrow(bool left) const {
  QWidget *arrow = left ? static_cast<QWidget *>(m_leftArrow) : static_cast<QWidget *>(m_rightArrow);
  // isHidden() looks at the chevron's own state, so the answer holds even while the row's window
  // is not on screen.
  return arrow && !arrow->isHidden() ? arrow : nullptr;
}

void ScrollRow::setFadeColor(std::function<QColor()> color) {
  m_fadeColor = std::move(color);
  m_left->update();
  m_right->update();
}

QColor ScrollRow::fadeColor() const { return m_fadeColor ? m_fadeColor() : theme().surface; }

int ScrollRow::offset() const { return horizontalScrollBar()->value(); }

bool ScrollRow::overflowsLeft() const { return horizontalScrollBar()->value() > 0; }

bool ScrollRow::overflowsRight() const {
  const QScrollBar *bar = horizontalScrollBar();
  return bar->value() < bar->maximum();
}

bool ScrollRow::scrollBy(int dx) {
  QScrollBar *bar = horizontalScrollBar();
  const int before = bar->value();
  bar->setValue(before + dx);
  // The bar clamps the value to its range, so at an end nothing changes and the answer is false.
  // wheelEvent() relies on this.
  return bar->value() != before;
}

void ScrollRow::wheelEvent(QWheelEvent *e) {
  // A mouse wheel turns vertically; a touchpad may move either way. Both scroll the row.
  const QPoint pixels = e->pixelDelta();
  const QPoint angle = e->angleDelta();
  // The axis that moved more decides, and pixel deltas win over angles. An angle of 120 gives -60,
  // a step to the left; the integer division turns an angle of 1 into 0, and the event is then
  // ignored.
  int dx = 0;
  if (!pixels.isNull())
    dx = -(std::abs(pixels.x()) > std::abs(pixels.y()) ? pixels.x() : pixels.y());
  else
    dx = -(std::abs(angle.x()) > std::abs(angle.y()) ? angle.x() : angle.y()) * kStep / 120;
  // At an end the event is ignored, so a scrolling parent can take the wheel over.
  if (dx != 0 && scrollBy(dx))
    e->accept();
  else
    e->ignore();
}

void ScrollRow::keyPressEvent(QKeyEvent *e) {
  QScrollBar *bar = horizontalScrollBar();
  switch (e->key()) {
  case Qt::Key_Left:
    scrollBy(-kStep);
    break;
  case Qt::Key_Right:
    scrollBy(kStep);
    break;
  case Qt::Key_Home:
    bar->setValue(0);
    break;
  case Qt::Key_End:
    bar->setValue(bar->maximum());
    break;
  default:
    QScrollArea::keyPressEvent(e);
    return;
  }
  // Unlike the wheel, a handled key is accepted even when the row is already at its end.
  e->accept();
}

void ScrollRow::resizeEvent(QResizeEvent *e) {
  QScrollArea::resizeEvent(e);
  settle();
}

// The content can change size while the row keeps its own, which resizeEvent() would miss. The
// base class goes first because it updates the bar's range, which settle() reads.
bool ScrollRow::eventFilter(QObject *o, QEvent *e) {
  const bool handled = QScrollArea::eventFilter(o, e);
  if (o == widget() && e->type() == QEvent::Resize)
    settle();
  return handled;
}

void ScrollRow::settle() {
  QScrollBar *bar = horizontalScrollBar();
  // Content that fits starts at the left edge, whatever the offset was while it did not.
  if (widget() && widget()->width() <= viewport()->width() && bar->value() != 0)
    bar->setValue(0);
  // Needed even when the offset stayed the same: a new range alone can change which edges hide
  // content.
  placeFades();
}

void ScrollRow::placeFades() {
  const QRect vp = viewport()->geometry();
  // A chevron stands on the full background colour, the fade begins beyond it: no half-hidden
  // label shows through the chevron.
  const int arrow = m_leftArrow ? std::min(22, vp.width() / 4) : 0;
  // A viewport 300 wide gives a chevron of 22 and a fade of 50 in all; one 60 wide gives 15 and
  // 35, so the overlays shrink with the row.
  const int w = std::min(arrow + kFadeWidth, vp.width() / 3 + arrow);
  m_left->setSolid(arrow);
  m_right->setSolid(arrow);
  m_left->setGeometry(vp.left(), vp.top(), w, vp.height());
  m_right->setGeometry(vp.right() + 1 - w, vp.top(), w, vp.height());
  m_left->setVisible(overflowsLeft());
  m_right->setVisible(overflowsRight());
  m_left->raise();
  m_right->raise();
  // Raised after the fades, since a chevron under its fade would be covered by the solid part.
  if (m_leftArrow) {
    m_leftArrow->setGeometry(vp.left(), vp.top(), arrow, vp.height());
    m_rightArrow->setGeometry(vp.right() + 1 - arrow, vp.top(), arrow, vp.height());
    m_leftArrow->setVisible(overflowsLeft());
    m_rightArrow->setVisible(overflowsRight());
    m_leftArrow->raise();
    m_rightArrow->raise();
  }
}
