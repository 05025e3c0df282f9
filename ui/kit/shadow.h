#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>

// A soft drop shadow under a rounded rectangle, blurred once per (size, radius, blur, colour,
// pixel ratio) and then drawn from the pixmap cache.
void paintSoftShadow(QPainter &p, const QRectF &rect, double radius, double blur, QPointF offset, const QColor &color);
