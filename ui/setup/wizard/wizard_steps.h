#pragma once

#include <QWidget>

#include <functional>

class HoverInk;

// The wizard's step header: numbered circles with their labels and a line between them. The
// current step is filled with the accent; a click (or Enter on a focused step) goes there.
class WizardSteps : public QWidget {
    Q_OBJECT
public:
    WizardSteps(const QStringList &labels, std::function<void(int)> go, QWidget *parent = nullptr);
    void setCurrent(int index);
    int current() const { return m_current; }
    HoverInk *stepButton(int index) const { return m_buttons.value(index); }
    // The band's top corners follow the rounded panel it heads.
    void setTopRadius(int radius)
    {
        m_topRadius = radius;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QStringList m_labels;
    QList<HoverInk *> m_buttons;
    QList<QWidget *> m_lines;
    int m_current = 0;
    int m_topRadius = 0;
};
