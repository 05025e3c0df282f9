#pragma once

#include "ui/kit/widgets.h"
#include "ui/project/panels/gauge_painter.h"

class AppController;

// The plan meter of the top bar: one small ring per subscription provider whose usage
// answered, filled to its fullest window; a click (or Enter) opens the usage tab. One painted
// widget; it repaints only when a ring's level, colour or text changed.
class PlanMeter : public ThemedWidget
{
    Q_OBJECT
public:
    explicit PlanMeter(AppController *app, QWidget *parent = nullptr);

    struct Ring {
        QString letter;
        double level = 0;
        QString percentText;
        bool loud = false;      // at least 80: the percentage in the level colour
        GaugePainter gauge;
        QString tooltip;
        bool operator==(const Ring &o) const
        {
            return letter == o.letter && level == o.level && percentText == o.percentText && loud == o.loud
                && !gauge.shouldRepaint(o.gauge) && tooltip == o.tooltip;
        }
    };
    const QList<Ring> &rings() const { return m_rings; }
    // How often the rings changed and a repaint was asked for (tests).
    int repaints() const { return m_repaints; }
    QRect ringRect(int i) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
    bool event(QEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    void sync();
    QList<Ring> ringsOfController() const;

    AppController *m_app;
    QList<Ring> m_rings;
    QList<int> m_widths;
    int m_repaints = 0;
    bool m_keyFocus = false;
};
