#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>

// A soft drop shadow under a rounded rectangle, blurred once per (size, radius, blur, colour,
// pixel ratio) and then drawn from the pixmap cache.
void paintSoftShadow(QPainter &p, const QRectF &rect, double radius, double blur, QPointF offset, const QColor &color);

// How a floating window draws its panel: corner radius, shadow blur and offset, the shadow's
// strength in the light and the dark theme, and the accent border's width.
struct FloatingPanelLook {
  double radius;
  double blur;
  QPointF offset;
  double lightShadow, darkShadow;
  double border;
};

// The panel of a translucent floating window (a dialog, the setup wizard): its shadow in the
// clear margin around it, then the surface with a thin accent border and rounded corners. With
// no margin (no compositor) the window is the panel, square and opaque to its edges.
void paintFloatingPanel(QPainter &p, const QRect &window, int margin, const FloatingPanelLook &look);
