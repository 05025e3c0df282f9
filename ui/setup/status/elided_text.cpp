/*
 * Shortens its text at paint time to the current width, and works out the tooltip again whenever
 * text, width or font changes.
 */
#include "ui/setup/status/elided_text.h"

#include "ui/kit/plain_text.h"

#include <QEvent>
#include <QPainter>

ElidedText::ElidedText(QWidget *parent) : QWidget(parent)
{
    // Ignored lets the layout give less width than sizeHint() asks for, so a long text does not
    // widen its parent.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void ElidedText::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    syncToolTip();
    update();
}

void ElidedText::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QSize ElidedText::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(m_text), fontMetrics().height()};
}

QSize ElidedText::minimumSizeHint() const
{
    return {20, fontMetrics().height()};
}

void ElidedText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Until setColor() is given a valid colour, the palette's text colour is used.
    p.setPen(m_color.isValid() ? m_color : palette().color(QPalette::WindowText));
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(m_text, Qt::ElideRight, width()));
}

void ElidedText::resizeEvent(QResizeEvent *)
{
    syncToolTip();
}

void ElidedText::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        updateGeometry();
        syncToolTip();
    }
}

void ElidedText::syncToolTip()
{
    // A text exactly as wide as the widget still fits; the empty string then removes an earlier
    // tooltip.
    setToolTip(fontMetrics().horizontalAdvance(m_text) > width() ? plainToolTip(m_text) : QString());
}
