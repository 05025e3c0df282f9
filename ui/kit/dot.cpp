/*
 * Paints one antialiased filled circle; the widget is fixed at the diameter rounded up to whole
 * pixels, so a size of 7.5 gets an 8 by 8 box.
 */
#include "ui/kit/dot.h"

#include <QPainter>

#include <cmath>

Dot::Dot(const QColor &color, double size, QWidget *parent) : ThemedWidget(parent), m_color(color), m_size(size) {
  setFixedSize(sizeHint());
}

void Dot::setColor(const QColor &c) {
  m_color = c;
  update();
}

QSize Dot::sizeHint() const { return QSize(int(std::ceil(m_size)), int(std::ceil(m_size))); }

void Dot::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(m_color);
  p.drawEllipse(QRectF(0, 0, m_size, m_size));
}
