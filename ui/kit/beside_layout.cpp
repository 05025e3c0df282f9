/*
 * Arranges one lead item and the items after it, choosing for each width between one shared line
 * and two stacked ones. underAt() makes that choice from the items' size hints, and both
 * heightForWidth() and setGeometry() ask it, so the height promised to the parent matches the
 * later placement. The lead is simply whatever stands at index 0 of m_items. The measuring and
 * placing of the rest goes through shownTrailing(), so an empty item, such as a hidden widget,
 * takes neither width nor spacing.
 */
#include "ui/kit/beside_layout.h"

#include <QWidget>

BesideLayout::BesideLayout(QWidget *parent, LeadRoom room, int hSpacing, int vSpacing)
    : QLayout(parent), m_room(room), m_h(hSpacing), m_v(vSpacing)
{
  setContentsMargins(0, 0, 0, 0);
}

BesideLayout::~BesideLayout()
{
  // The layout owns its items. takeAt(0) gives null once the list is empty, which ends the loop.
  while (QLayoutItem *i = takeAt(0))
    delete i;
}

void BesideLayout::addItem(QLayoutItem *item) { m_items.append(item); }

void BesideLayout::addLead(QLayout *lead)
{
  addChildLayout(lead);
  // Prepending makes this layout the lead even when controls were added before it; a former lead
  // becomes the first trailing item.
  m_items.prepend(lead);
}

QLayoutItem *BesideLayout::takeAt(int i) { return (i >= 0 && i < m_items.size()) ? m_items.takeAt(i) : nullptr; }

QList<QLayoutItem *> BesideLayout::shownTrailing() const
{
  QList<QLayoutItem *> out;
  for (qsizetype i = 1; i < m_items.size(); ++i)
    if (!m_items.at(i)->isEmpty())
      out.append(m_items.at(i));
  return out;
}

int BesideLayout::trailingWidth() const
{
  int w = 0;
  // The gap is added only once w is above zero, so it falls between items: widths 60 and 40 with a
  // gap of 8 give 60, then 108.
  for (QLayoutItem *i : shownTrailing())
    w += i->sizeHint().width() + (w > 0 ? m_h : 0);
  return w;
}

int BesideLayout::trailingHeight() const
{
  int h = 0;
  for (QLayoutItem *i : shownTrailing())
    h = std::max(h, i->sizeHint().height());
  return h;
}

int BesideLayout::leadHeight(int width) const
{
  if (m_items.isEmpty())
    return 0;
  QLayoutItem *lead = m_items.first();
  return lead->hasHeightForWidth() ? lead->heightForWidth(width) : lead->sizeHint().height();
}

bool BesideLayout::underAt(int width) const
{
  const int trailing = trailingWidth();
  if (trailing == 0 || m_items.isEmpty())
    return false;
  const QMargins m = contentsMargins();
  QLayoutItem *lead = m_items.first();
  const int need = m_room == LeadRoom::Natural ? lead->sizeHint().width() : lead->minimumSize().width();
  // A lead needing 200 with a gap of 8 and 108 of controls stays beside them at an inner width of
  // 316 and gives way at 315.
  return width - m.left() - m.right() < need + m_h + trailing;
}

int BesideLayout::heightForWidth(int w) const
{
  const QMargins m = contentsMargins();
  const int inner = w - m.left() - m.right();
  const int trailing = trailingWidth();
  // Beside the controls the lead is measured at the narrower width left to it, since wrapped text
  // grows taller there.
  const int h = underAt(w) ? leadHeight(inner) + m_v + trailingHeight()
                           : std::max(leadHeight(inner - (trailing > 0 ? trailing + m_h : 0)), trailingHeight());
  return h + m.top() + m.bottom();
}

QSize BesideLayout::minimumSize() const
{
  // The stacked form: the lead's minimum over the controls' row.
  int w = m_items.isEmpty() ? 0 : m_items.first()->minimumSize().width();
  w = std::max(w, trailingWidth());
  const QMargins m = contentsMargins();
  return QSize(w + m.left() + m.right(), heightForWidth(w + m.left() + m.right()));
}

QSize BesideLayout::sizeHint() const
{
  const int trailing = trailingWidth();
  const int lead = m_items.isEmpty() ? 0 : m_items.first()->sizeHint().width();
  const QMargins m = contentsMargins();
  // In Natural mode this is exactly the width underAt() asks for, so the preferred size is the
  // one-line form.
  const int w = lead + (trailing > 0 ? m_h + trailing : 0) + m.left() + m.right();
  return QSize(w, heightForWidth(w));
}

void BesideLayout::setGeometry(const QRect &r)
{
  QLayout::setGeometry(r);
  if (m_items.isEmpty())
    return;
  const QRect area = r.marginsRemoved(contentsMargins());
  const QList<QLayoutItem *> trailing = shownTrailing();
  const int tw = trailingWidth();
  const int th = trailingHeight();
  QLayoutItem *lead = m_items.first();
  int x = 0, y = 0, rowH = 0;
  if (underAt(r.width())) {
    const int lh = leadHeight(area.width());
    lead->setGeometry(QRect(area.x(), area.y(), area.width(), lh));
    x = area.x();
    y = area.y() + lh + m_v;
    rowH = th;
  } else {
    const int leadW = area.width() - (tw > 0 ? tw + m_h : 0);
    rowH = std::max(leadHeight(leadW), th);
    lead->setGeometry(QRect(area.x(), area.y(), leadW, rowH));
    // QRect::right() is the last column inside, hence the + 1: an area from 0, 400 wide, with 108
    // of controls starts them at 292.
    x = area.right() + 1 - tw;
    y = area.y();
  }
  for (QLayoutItem *i : trailing) {
    const QSize s = i->sizeHint();
    i->setGeometry(QRect(x, y + (rowH - s.height()) / 2, s.width(), s.height()));
    x += s.width() + m_h;
  }
}
