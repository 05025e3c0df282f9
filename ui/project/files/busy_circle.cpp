/*
 * Draws a 270° arc in the accent colour whose angle comes from the wall clock; a 33 ms timer,
 * running from show to hide, merely asks for repaints.
 */
#include "ui/project/files/busy_circle.h"

#include "ui/kit/style.h"

#include <QDateTime>
#include <QPainter>

BusyCircle::BusyCircle(double diameter, double stroke, QWidget *parent)
    : QWidget(parent), m_diameter(diameter), m_stroke(stroke)
{
    m_timer.setInterval(33);
    connect(&m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

QSize BusyCircle::sizeHint() const { return QSize(int(m_diameter) + 4, int(m_diameter) + 4); }

double BusyCircle::phaseNow()
{
    return double(QDateTime::currentMSecsSinceEpoch() % 1200) / 1200.0;
}

void BusyCircle::paintArc(QPainter &p, const QRectF &box, double stroke, double phase)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(AppColors::accent(), stroke);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // A pen is centred on its path, so half the stroke comes off each side to keep the line inside
    // the box.
    const QRectF r = box.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    // Qt counts counter-clockwise in sixteenths of a degree, so the minus turns the arc clockwise:
    // phase 0.25 starts it at -1440, that is -90°.
    p.drawArc(r, int(-phase * 360 * 16), 270 * 16);
    p.restore();
}

void BusyCircle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF box((width() - m_diameter) / 2, (height() - m_diameter) / 2, m_diameter, m_diameter);
    paintArc(p, box, m_stroke, phaseNow());
}

void BusyCircle::showEvent(QShowEvent *) { m_timer.start(); }
void BusyCircle::hideEvent(QHideEvent *) { m_timer.stop(); }
