#pragma once

#include <QWidget>

class QTimer;

// A small circling arc that turns only while it is shown.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(int size = 28, double stroke = 2.5, QWidget *parent = nullptr);
    bool spinning() const;
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    int m_size;
    double m_stroke;
    QTimer *m_timer;
    int m_phase = 0;
};
