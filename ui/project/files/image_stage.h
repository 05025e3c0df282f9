#pragma once

#include <QImage>
#include <QWidget>

// An image on a white card, centred with 18 px around it over the pane's lowest surface, with
// zoom (wheel, pinch, Ctrl/+/-/0 keys) and panning (drag). Fitting is the starting zoom.
class ImageStage : public QWidget {
    Q_OBJECT
public:
    explicit ImageStage(const QImage &image, QWidget *parent = nullptr);
    void setImage(const QImage &image);
    const QImage &image() const { return m_image; }
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    static constexpr double minZoom = 0.25, maxZoom = 8.0;
    // The scale at which the image fits the stage (never above 1).
    double fitScale() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void wheelEvent(QWheelEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void mouseDoubleClickEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    bool event(QEvent *) override;

private:
    QImage m_image;
    double m_zoom = 1.0;   // relative to the fitted size
    QPointF m_pan;
    QPointF m_dragFrom;
    bool m_dragging = false;
};
