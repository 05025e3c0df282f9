/*
 * Draws a ring as two arcs on the same circle, the full track first and the value over it, and
 * tells whether a new painter would look different from the last.
 */
#include "ui/project/panels/gauge_painter.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
constexpr double fullTurn = 6.2832;
constexpr double top = -1.5708;
constexpr double radToDeg = 57.29577951308232;
} // namespace

void GaugePainter::paint(QPainter &p, const QRectF &box) const
{
    const QPointF centre = box.center();
    // The 1.2 taken off keeps the stroke inside the box: a 20 by 20 box gives radius 8.8, and half
    // of the 1.8 pen reaches 9.7.
    const double radius = std::min(box.width(), box.height()) / 2.0 - 1.2;
    if (radius <= 0)
        return;
    const QRectF square(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    // Qt's angles run counter-clockwise in sixteenths of a degree; the gauge's run clockwise
    // on the screen from the positive x axis, so every angle changes sign.
    QPen trackPen(track, 1.6, Qt::SolidLine, Qt::FlatCap);
    p.setPen(trackPen);
    p.drawArc(square, 0, -int(std::lround(fullTurn * radToDeg * 16)));
    // NaN and infinity draw an empty ring, and 1.7 draws a full one.
    const double f = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    if (f > 0) {
        QPen valuePen(color, 1.8, Qt::SolidLine, Qt::RoundCap);
        p.setPen(valuePen);
        // The start becomes +1440, twelve o'clock for Qt; a fraction of 0.25 spans -1440, a
        // quarter turn clockwise.
        p.drawArc(square, -int(std::lround(top * radToDeg * 16)), -int(std::lround(f * fullTurn * radToDeg * 16)));
    }
    p.restore();
}

bool GaugePainter::shouldRepaint(const GaugePainter &previous) const
{
    if (std::isnan(fraction) || std::isnan(previous.fraction))
        return true;
    return fraction != previous.fraction || color != previous.color || track != previous.track;
}
