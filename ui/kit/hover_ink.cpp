/*
 * Wraps one child in a tap surface and paints an accent wash, deeper while pressed, and a focus
 * ring beneath it; without a tap handler it paints nothing.
 */
#include "ui/kit/hover_ink.h"

#include "ui/kit/focus_ring.h"
#include "ui/kit/style.h"

#include <QHBoxLayout>
#include <QPainter>

HoverInk::HoverInk(QWidget *child, std::function<void()> onTap, double radius, QWidget *parent)
    : TapSurface(std::move(onTap), parent), m_radius(radius) {
  auto *l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  if (child)
    l->addWidget(child);
  // Tests the member because the parameter was already moved into TapSurface and can no longer be
  // relied on.
  if (m_onTap) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
  }
}

void HoverInk::paintEvent(QPaintEvent *) {
  if (!m_onTap || !(m_hover || m_pressed || showsFocusRing()))
    return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (m_hover || m_pressed) {
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(theme().accent, m_pressed ? 0.18 : 0.10));
    p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
  }
  if (showsFocusRing())
    paintFocusRing(p, QRectF(rect()), m_radius);
}
