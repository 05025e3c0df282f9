#pragma once

#include <QTimer>
#include <QWidget>

class QPainter;

// An indeterminate progress circle; it animates only while visible.
class BusyCircle : public QWidget {
    Q_OBJECT
public:
    explicit BusyCircle(double diameter = 22, double stroke = 2, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    // Paints one frame of the circle at a phase in 0..1 (rows with a loading marker use it too).
    static void paintArc(QPainter &p, const QRectF &box, double stroke, double phase);
    // The phase of "now", shared so every circle turns alike.
    static double phaseNow();

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    double m_diameter, m_stroke;
    QTimer m_timer;
};
