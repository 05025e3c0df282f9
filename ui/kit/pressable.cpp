/*
 * Draws a row's hover and press feedback behind its content widget. feedbackChanged() sets the
 * targets of two animated values, and paintEvent() turns their current state into fill, outline
 * and box size.
 */
#include "ui/kit/pressable.h"

#include "ui/kit/focus_ring.h"
#include "ui/kit/style.h"

#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>

Pressable::Pressable(QWidget *content, std::function<void()> onTap, const QMargins &padding, double radius,
                     QWidget *parent)
    : TapSurface(std::move(onTap), parent), m_radius(radius), m_fill(this, 0), m_scale(this, 1) {
  auto *l = new QHBoxLayout(this);
  l->setContentsMargins(padding);
  if (content)
    l->addWidget(content);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::StrongFocus);
}

void Pressable::feedbackChanged() {
  m_fill.animateTo(m_pressed ? 2 : m_hover ? 1 : 0, 160, QEasingCurve::OutQuad);
  m_scale.animateTo(m_pressed ? 0.97 : 1.0, 110, QEasingCurve::OutQuad);
}

void Pressable::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double f = m_fill.value();
  // Two straight pieces that meet at hover: f = 0.5 gives 0.05, 1 gives 0.1, 1.5 gives 0.15 and 2
  // gives 0.2.
  const double alpha = f <= 1 ? 0.1 * f : 0.1 + 0.1 * (f - 1);
  const double s = m_scale.value();
  // The inset is half the 0.8 px pen, which keeps the outline inside the widget.
  QRectF r = QRectF(rect()).adjusted(0.4, 0.4, -0.4, -0.4);
  // The box shrinks about its centre while pressed; the content stays put.
  r = QRectF(r.center().x() - r.width() * s / 2, r.center().y() - r.height() * s / 2, r.width() * s, r.height() * s);
  const QColor a = theme().accent;
  p.setBrush(withAlpha(a, alpha));
  p.setPen(f > 0.01 ? QPen(withAlpha(a, 0.35 * std::min(1.0, f)), 0.8) : QPen(Qt::NoPen));
  p.drawRoundedRect(r, m_radius, m_radius);
  // Drawn around the full rect, so the ring does not shrink with the pressed box.
  if (showsFocusRing())
    paintFocusRing(p, QRectF(rect()), m_radius);
}
