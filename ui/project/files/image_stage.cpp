/*
 * Shows one image with two pieces of view state: a zoom factor relative to the fitted size, and a
 * pan offset from the centre in widget pixels. Wheel, pinch, keys and double click go through
 * setZoom(), which clamps and repaints, while dragging moves the offset. paintEvent() works out
 * the rectangle anew from both and the current widget size, so a resize needs no handling of its
 * own.
 */
#include "ui/project/files/image_stage.h"

#include "ui/kit/style.h"
#include "ui/project/files/style_files.h"

#include <QKeyEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

ImageStage::ImageStage(const QImage &image, QWidget *parent) : QWidget(parent), m_image(image)
{
    setObjectName(QStringLiteral("imageStage"));
    // Without a focus policy the zoom keys would not arrive after a click.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setCursor(Qt::OpenHandCursor);
}

void ImageStage::setImage(const QImage &image)
{
    m_image = image;
    m_zoom = 1.0;
    m_pan = {};
    update();
}

void ImageStage::setZoom(double zoom)
{
    m_zoom = qBound(minZoom, zoom, maxZoom);
    // The fitted size is shown centred. The comparison is exact: the 0 key and double click pass
    // 1.0 itself, while wheel steps may only come near it.
    if (m_zoom == 1.0)
        m_pan = {};
    update();
}

double ImageStage::fitScale() const
{
    // A null image has size 0 and would lead to a division by zero below.
    if (m_image.isNull())
        return 1.0;
    const QSizeF logical = QSizeF(m_image.size()) / m_image.devicePixelRatio();
    // Leaves 18 px on each side. A 1000 x 500 image in a 536 x 536 widget gets min(0.5, 1) = 0.5;
    // the lower bound of 1 keeps the scale positive in a tiny widget.
    const double w = qMax(1.0, width() - 36.0), h = qMax(1.0, height() - 36.0);
    return qMin(1.0, qMin(w / logical.width(), h / logical.height()));
}

void ImageStage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(rect(), theme().lowest);
    if (m_image.isNull())
        return;
    const QSizeF logical = QSizeF(m_image.size()) / m_image.devicePixelRatio();
    const double s = fitScale() * m_zoom;
    const QSizeF size = logical * s;
    const QPointF topLeft(QPointF(width() - size.width(), height() - size.height()) / 2 + m_pan);
    const QRectF img(topLeft, size);
    // Half the 0.8 pen width outside the image, so the border's inner edge meets the picture and
    // is not painted over.
    const QRectF card = img.adjusted(-0.4, -0.4, 0.4, 0.4);
    // A soft shadow: a few widening rounded rects at low opacity, 4 px down.
    for (int i = 0; i < 7; ++i) {
        QColor c = theme().shadow;
        // Falls from 0.044 for the innermost rectangle to about 0.01 for the outermost; as they
        // overlap, the shadow is darkest near the card.
        c.setAlphaF(0.08 / 7.0 * (7 - i) / 2.0 + 0.004);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(card.translated(0, 4).adjusted(-i * 2, -i * 2, i * 2, i * 2), 4 + i * 2, 4 + i * 2);
    }
    p.setBrush(FilesStyle::imageCard());
    p.setPen(QPen(theme().border, 0.8));
    p.drawRect(card);
    p.drawImage(img, m_image);
}

void ImageStage::wheelEvent(QWheelEvent *e)
{
    // A usual wheel notch is 120, so two notches multiply the zoom by 1.15 * 1.15 = 1.3225; finer
    // devices give fractions of a step.
    const double steps = e->angleDelta().y() / 120.0;
    if (steps == 0)
        return;
    setZoom(m_zoom * std::pow(1.15, steps));
    e->accept();
}

void ImageStage::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    m_dragFrom = e->position();
    setCursor(Qt::ClosedHandCursor);
}

void ImageStage::mouseMoveEvent(QMouseEvent *e)
{
    if (!m_dragging)
        return;
    m_pan += e->position() - m_dragFrom;
    // Each move adds only the distance since the last one, so the start point must follow.
    m_dragFrom = e->position();
    update();
}

void ImageStage::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging = false;
    setCursor(Qt::OpenHandCursor);
}

void ImageStage::mouseDoubleClickEvent(QMouseEvent *)
{
    setZoom(m_zoom == 1.0 ? 2.0 : 1.0);
    // Set after setZoom() but still in time, as update() only schedules the repaint.
    m_pan = {};
}

void ImageStage::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        setZoom(m_zoom * 1.25);
        return;
    case Qt::Key_Minus:
        setZoom(m_zoom / 1.25);
        return;
    case Qt::Key_0:
        m_pan = {};
        setZoom(1.0);
        return;
    default:
        QWidget::keyPressEvent(e);
    }
}

bool ImageStage::event(QEvent *e)
{
    if (e->type() == QEvent::NativeGesture) {
        auto *g = static_cast<QNativeGestureEvent *>(e);
        if (g->gestureType() == Qt::ZoomNativeGesture) {
            // The value is the change since the last pinch event: 0.1 enlarges by a tenth.
            setZoom(m_zoom * (1.0 + g->value()));
            return true;
        }
    }
    return QWidget::event(e);
}
