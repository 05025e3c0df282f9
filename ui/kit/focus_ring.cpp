/*
 * Paints a focus outline, leaving the caller's painter state as it was, and tests for activation
 * keys.
 */
#include "ui/kit/focus_ring.h"

#include "ui/kit/style.h"

#include <QKeyEvent>
#include <QPainter>

void paintFocusRing(QPainter &p, const QRectF &r, double radius) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(withAlpha(theme().accent, 0.9), 1.5));
  p.setBrush(Qt::NoBrush);
  // Inset by 0.75, half the 1.5 pen, so the stroke's outer edge lies on r.
  p.drawRoundedRect(r.adjusted(0.75, 0.75, -0.75, -0.75), radius, radius);
  p.restore();
}

bool activatesControl(const QKeyEvent *e) {
  return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space;
}
