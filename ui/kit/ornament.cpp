/*
 * Draws a diamond, alone or centred between two thin rules, at a fixed size worked out once in the
 * constructor. The colour is settled at paint time, so an unset one follows the current theme.
 */
#include "ui/kit/ornament.h"

#include "ui/kit/style.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

Ornament::Ornament(double size, const QColor &color, double rule, QWidget *parent)
    : ThemedWidget(parent), m_size(size), m_rule(rule), m_color(color) {
  setFixedSize(sizeHint());
}

QSize Ornament::sizeHint() const {
  // A square turned by 45 degrees is as wide as its diagonal: size 5 gives 7.07, rounded up to 8.
  // With rules of 20 the width is 40 + 14 + 7.07, so 62.
  const double diag = m_size * std::sqrt(2.0);
  if (m_rule > 0)
    return QSize(int(std::ceil(2 * m_rule + 14 + diag)), int(std::ceil(std::max(diag, 7.5))));
  return QSize(int(std::ceil(std::max(7.5, diag))), int(std::ceil(std::max(7.5, diag))));
}

void Ornament::paintDiamond(QPainter &p, QPointF c, double size, const QColor &color) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // Moving the origin to the centre first makes the square turn about its own middle.
  p.translate(c);
  p.rotate(45.0);
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawRect(QRectF(-size / 2, -size / 2, size, size));
  p.restore();
}

void Ornament::paintEvent(QPaintEvent *) {
  QPainter p(this);
  const QColor c = m_color.isValid() ? m_color : theme().accent;
  const QPointF centre(width() / 2.0, height() / 2.0);
  p.setRenderHint(QPainter::Antialiasing);
  if (m_rule > 0) {
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(c, 0.7));
    p.drawRect(QRectF(0, centre.y() - 0.4, m_rule, 0.8));
    p.drawRect(QRectF(width() - m_rule, centre.y() - 0.4, m_rule, 0.8));
  }
  paintDiamond(p, centre, m_size, c);
}
