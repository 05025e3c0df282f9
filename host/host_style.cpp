/*
 * Paints the two toolbar extension icons as vector chevrons and leaves every other standard icon
 * to the wrapped style. standardIcon() gives a new icon engine to a QIcon, which owns it. The
 * engine draws on request, at the size asked for, and its only state is the direction.
 */
#include "host/host_style.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

namespace {

// A chevron (») pointing right, or down for a vertical bar, in the colour of the button text.
class ChevronEngine : public QIconEngine
{
public:
    explicit ChevronEngine(bool vertical) : m_vertical(vertical) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        const QPalette palette = QGuiApplication::palette();
        const QColor ink = palette.color(mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active,
                                         QPalette::ButtonText);
        const qreal side = qMin(rect.width(), rect.height());
        // QRect::center() is a whole pixel, and the added half moves to that pixel's middle: a
        // width of 15 from 0 has centre 7 and gives a box from 0 to 15.
        const QRectF box(rect.center().x() - side / 2 + 0.5, rect.center().y() - side / 2 + 0.5, side, side);
        QPainterPath path;
        for (const qreal offset : {0.2, 0.5}) {
            // Each stroke is a ">" spanning a third of the box.
            const qreal x = box.left() + box.width() * offset;
            const qreal w = box.width() * 0.28;
            // In a box of side 20 at the origin the strokes start at x 4 and 10, have their tips
            // at 9.6 and 15.6, and run from y 5 to 15.
            path.moveTo(x, box.top() + box.height() * 0.25);
            path.lineTo(x + w, box.center().y());
            path.lineTo(x, box.bottom() - box.height() * 0.25);
        }
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (m_vertical) {
            // Turning about the box's centre keeps the chevron inside it; y grows downwards, so 90
            // degrees is clockwise and right becomes down.
            painter->translate(box.center());
            painter->rotate(90);
            painter->translate(-box.center());
        }
        painter->setPen(QPen(ink, qMax<qreal>(1.2, side / 12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(path);
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        // A new pixmap's pixels are undefined, and paint() covers only the strokes.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    QIconEngine *clone() const override { return new ChevronEngine(m_vertical); }

private:
    bool m_vertical;
};

} // namespace

HostStyle::HostStyle(QStyle *base) : QProxyStyle(base) {}

QIcon HostStyle::standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const
{
    switch (icon) {
    case SP_ToolBarHorizontalExtensionButton:
        return QIcon(new ChevronEngine(false));
    case SP_ToolBarVerticalExtensionButton:
        return QIcon(new ChevronEngine(true));
    default:
        return QProxyStyle::standardIcon(icon, option, widget);
    }
}
