#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// Paints one ring of the plan meter: a thin track circle and, from the top clockwise, an arc
// for the filled fraction.
struct GaugePainter {
    double fraction = 0;   // 0..1
    QColor color;          // the value arc
    QColor track;          // the whole circle under it

    void paint(QPainter &p, const QRectF &box) const;
    // Whether this painter draws differently from the previous one; a fraction that is not a
    // number always counts as different.
    bool shouldRepaint(const GaugePainter &previous) const;
};
