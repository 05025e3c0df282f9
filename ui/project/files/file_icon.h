#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

class QPainter;
class QRectF;

// Draws the Material icons of the explorer and the preview header from the system's Material
// Icons font, tinted and cached per (name, colour, size, pixel ratio).
namespace FileIconPainter {
// The glyph of a name this folder uses; a null QChar when unknown.
QChar glyph(const QString &name);
QPixmap pixmap(const QString &name, const QColor &color, int size, qreal dpr = 1.0);
void paint(QPainter &p, const QRectF &box, const QString &name, const QColor &color);
} // namespace FileIconPainter
