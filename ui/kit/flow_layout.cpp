/*
 * Places items left to right and starts a new row when the next one would pass the right edge.
 * doLayout serves two uses: setGeometry has it move the items, while heightForWidth runs it with
 * testOnly set and takes only the returned height. heightForSizes repeats the same row arithmetic
 * on bare sizes, so the two must change together.
 */
#include "ui/kit/flow_layout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget *parent, int hSpacing, int vSpacing) : QLayout(parent), m_h(hSpacing), m_v(vSpacing) {
  setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
  while (QLayoutItem *i = takeAt(0))
    delete i;
}

void FlowLayout::addItem(QLayoutItem *item) { m_items.append(item); }

QLayoutItem *FlowLayout::takeAt(int i) { return (i >= 0 && i < m_items.size()) ? m_items.takeAt(i) : nullptr; }

QSize FlowLayout::minimumSize() const {
  QSize s;
  // The widest and the tallest single item set the minimum, since rows can wrap down to one item
  // each.
  for (QLayoutItem *i : m_items)
    s = s.expandedTo(i->minimumSize());
  const QMargins m = contentsMargins();
  return s + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
  // One row of everything: the natural width.
  int w = 0, h = 0;
  for (QLayoutItem *i : m_items) {
    if (i->isEmpty())
      continue;
    w += i->sizeHint().width() + (w > 0 ? m_h : 0);
    h = std::max(h, i->sizeHint().height());
  }
  const QMargins m = contentsMargins();
  return QSize(w + m.left() + m.right(), h + m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect &r) {
  QLayout::setGeometry(r);
  doLayout(r, false);
}

int FlowLayout::doLayout(const QRect &rect, bool testOnly) const {
  const QMargins m = contentsMargins();
  const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
  // Collect rows first so that items can be centred in their row's height.
  struct Placed {
    QLayoutItem *item;
    int x;
    QSize size;
  };
  QList<QList<Placed>> rows(1);
  int x = area.x();
  for (QLayoutItem *i : m_items) {
    if (i->isEmpty())
      continue;
    QSize s = i->sizeHint().boundedTo(QSize(area.width(), QWIDGETSIZE_MAX));
    // right() is the last pixel inside the area, hence the + 1. At width 100 with gap 6, two
    // 47-wide items share a row (53 + 47 = 100), while two 48-wide ones wrap (54 + 48 = 102). The
    // first item of a row never wraps, so no empty row is left ahead of it.
    if (!rows.last().isEmpty() && x + s.width() > area.right() + 1) {
      rows.append(QList<Placed>());
      x = area.x();
    }
    rows.last().append({i, x, s});
    x += s.width() + m_h;
  }
  int y = area.y();
  for (const auto &row : rows) {
    if (row.isEmpty())
      continue;
    int rh = 0;
    for (const Placed &p : row)
      rh = std::max(rh, p.size.height());
    const int used = row.last().x + row.last().size.width() - area.x();
    const int shift = m_centred ? std::max(0, (area.width() - used) / 2) : 0;
    if (!testOnly)
      for (const Placed &p : row)
        p.item->setGeometry(QRect(QPoint(p.x + shift, y + (rh - p.size.height()) / 2), p.size));
    y += rh + m_v;
  }
  // Takes off the gap added after the last row; with no rows placed there is none to remove.
  const int used = y - area.y() - (y > area.y() ? m_v : 0);
  return used + m.top() + m.bottom();
}

int FlowLayout::heightForSizes(const QList<QSize> &sizes, int w) const {
  const QMargins m = contentsMargins();
  const int width = w - m.left() - m.right();
  int x = 0, y = 0, rowH = 0, inRow = 0;
  for (const QSize &size : sizes) {
    const QSize s = size.boundedTo(QSize(width, QWIDGETSIZE_MAX));
    if (inRow > 0 && x + s.width() > width) {
      y += rowH + m_v;
      x = 0;
      rowH = 0;
      inRow = 0;
    }
    x += s.width() + m_h;
    rowH = std::max(rowH, s.height());
    ++inRow;
  }
  return y + rowH + m.top() + m.bottom();
}
