#include "ui/kit/scroll_row.h"

#include "ui/kit/style.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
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
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    const QColor c = m_row->fadeColor();
    QLinearGradient g(0, 0, width(), 0);
    g.setColorAt(m_left ? 0 : 1, c);
    g.setColorAt(m_left ? 1 : 0, withAlpha(c, 0));
    p.fillRect(rect(), g);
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
  });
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
  return bar->value() != before;
}

void ScrollRow::wheelEvent(QWheelEvent *e) {
  // A mouse wheel turns vertically; a touchpad may move either way. Both scroll the row.
  const QPoint pixels = e->pixelDelta();
  const QPoint angle = e->angleDelta();
  int dx = 0;
  if (!pixels.isNull())
    dx = -(std::abs(pixels.x()) > std::abs(pixels.y()) ? pixels.x() : pixels.y());
  else
    dx = -(std::abs(angle.x()) > std::abs(angle.y()) ? angle.x() : angle.y()) * kStep / 120;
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
  e->accept();
}

void ScrollRow::resizeEvent(QResizeEvent *e) {
  QScrollArea::resizeEvent(e);
  settle();
}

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
  placeFades();
}

void ScrollRow::placeFades() {
  const QRect vp = viewport()->geometry();
  const int w = std::min(kFadeWidth, vp.width() / 3);
  m_left->setGeometry(vp.left(), vp.top(), w, vp.height());
  m_right->setGeometry(vp.right() + 1 - w, vp.top(), w, vp.height());
  m_left->setVisible(overflowsLeft());
  m_right->setVisible(overflowsRight());
  m_left->raise();
  m_right->raise();
}
