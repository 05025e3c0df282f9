/*
 * Draws a rotating arc driven by a 16 ms timer. Showing the widget starts the timer and hiding it
 * stops it; each tick advances m_phase, from which paintEvent derives both angle and length.
 */
#include "ui/kit/spinner.h"

#include "ui/kit/style.h"

#include <QPainter>
#include <QTimer>

#include <cmath>

Spinner::Spinner(int size, double stroke, QWidget *parent)
    : QWidget(parent), m_size(size), m_stroke(stroke), m_timer(new QTimer(this))
{
    setFixedSize(size, size);
    m_timer->setInterval(16);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_phase = (m_phase + 1) % 90;
        update();
    });
}

bool Spinner::spinning() const
{
    return m_timer->isActive();
}

void Spinner::showEvent(QShowEvent *)
{
    m_timer->start();
}

void Spinner::hideEvent(QHideEvent *)
{
    m_timer->stop();
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(m_stroke, m_stroke, -m_stroke, -m_stroke);
    QPen pen(theme().accent, m_stroke);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // One turn every 1.5 s; the arc breathes between a quarter and three quarters of a circle.
    const double t = m_phase / 90.0;
    // drawArc counts sixteenths of a degree, and negative angles run clockwise. Phase 45 gives
    // start -2880 (-180 degrees) and span 4320 (270 degrees).
    const int start = int(-t * 360 * 16);
    const double breath = 0.5 - 0.5 * std::cos(t * 2 * M_PI);
    const int span = int((90 + 180 * breath) * 16);
    p.drawArc(r, start, span);
}
