/*
 * Paints the step header from one number, m_current, which the marks and lines read through a
 * pointer each time they paint. A click only runs the go callback with the step's index; the
 * highlight moves when setCurrent() is called. That call stores the index first and then repaints
 * the children, which hold no copy of it.
 */
#include "ui/setup/wizard/wizard_steps.h"

#include "core/text/i18n.h"
#include "ui/kit/style.h"
#include "ui/kit/widgets.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {

// One step: its circle over its label, painted from the header's current step.
class StepMark : public QWidget {
public:
    // current has to stay valid as long as the mark can paint, which is why it points into the
    // header that holds the mark.
    StepMark(const QString &label, int index, const int *current, QWidget *parent)
        : QWidget(parent), m_label(label), m_index(index), m_current(current)
    {
        setFixedSize(120, 50);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool now = *m_current == m_index;
        const bool before = m_index < *m_current;
        // Centred in the 120 px width: x runs from 47 to 73 and y from 2 to 28, which leaves the
        // label its strip from 32 to 48.
        const QRectF circle(width() / 2.0 - 13, 2, 26, 26);
        p.setPen(QPen(now || before ? theme().accent : theme().border, 1));
        p.setBrush(now ? QBrush(theme().accent) : QBrush(Qt::NoBrush));
        p.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
        p.setFont(uiFont(12, 600));
        p.setPen(now ? theme().surface : theme().hint);
        p.drawText(circle, Qt::AlignCenter, QString::number(m_index + 1));
        p.setFont(uiFont(11));
        p.setPen(now ? theme().text : theme().hint);
        p.drawText(QRectF(0, 32, width(), 16), Qt::AlignHCenter | Qt::AlignTop, ::tr(m_label));
    }

private:
    QString m_label;
    int m_index;
    const int *m_current;
};

// The line in front of a step: accent once that step is reached.
class StepLine : public QWidget {
public:
    StepLine(int index, const int *current, QWidget *parent) : QWidget(parent), m_index(index), m_current(current)
    {
        setFixedHeight(30);
        setMinimumWidth(40);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(*m_current >= m_index ? theme().accent : theme().border, 0.8));
        p.drawLine(QPointF(0, 15.5), QPointF(width(), 15.5));
    }

private:
    int m_index;
    const int *m_current;
};

} // namespace

WizardSteps::WizardSteps(const QStringList &labels, std::function<void(int)> go, QWidget *parent)
    : QWidget(parent), m_labels(labels)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(40, 12, 40, 10);
    row->setSpacing(4);
    for (int i = 0; i < labels.size(); ++i) {
        // The first step has no line before it, so n steps get n - 1 lines.
        if (i > 0) {
            auto *line = new StepLine(i, &m_current, this);
            m_lines.append(line);
            row->addWidget(line, 1, Qt::AlignTop);
        }
        auto *mark = new StepMark(labels.at(i), i, &m_current, nullptr);
        auto *button = new HoverInk(mark, [go, i] { go(i); }, 8, this);
        button->setAccessibleName(labels.at(i));
        m_buttons.append(button);
        row->addWidget(button, 0);
    }
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] {
        update();
        // The search is recursive, so it also reaches widgets nested inside the buttons.
        for (QWidget *w : findChildren<QWidget *>())
            w->update();
    });
}

void WizardSteps::setCurrent(int index)
{
    // The index is not checked against the number of steps; one past the end would leave no step
    // filled.
    if (index == m_current)
        return;
    m_current = index;
    for (QWidget *w : findChildren<QWidget *>())
        w->update();
}

void WizardSteps::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_topRadius <= 0) {
        p.fillRect(rect(), theme().lowest);
        return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF band(rect());
    const double r = m_topRadius;
    QPainterPath path;
    path.moveTo(band.bottomLeft());
    path.lineTo(band.left(), band.top() + r);
    // Qt counts angles counter-clockwise from three o'clock, so 180 with a sweep of -90 turns from
    // the left edge up to the top. With r = 14 the arc's box is 28 px square.
    path.arcTo(QRectF(band.left(), band.top(), 2 * r, 2 * r), 180, -90);
    path.lineTo(band.right() - r, band.top());
    path.arcTo(QRectF(band.right() - 2 * r, band.top(), 2 * r, 2 * r), 90, -90);
    path.lineTo(band.bottomRight());
    path.closeSubpath();
    p.fillPath(path, theme().lowest);
}
