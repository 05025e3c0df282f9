/*
 * Paints a compact row of rings with percentages and hides itself when there is none to show.
 * sync() asks ringsOfController() for fresh rings, compares them with the stored ones and, on a
 * difference, stores them with their measured widths. Painting, tooltips and the size hint all
 * work from those stored lists, so the geometry changes only through sync(). A left click, Enter
 * or Space switches the controller to the stats tab.
 */
#include "ui/project/panels/plan_meter.h"

#include "core/app_controller.h"
#include "core/model/records.h"
#include "core/text/i18n.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/style.h"
#include "ui/project/panels/plan_usage_logic.h"

#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace {
constexpr int gaugeSize = 20;
constexpr int gaugeGap = 4;       // between a ring and its percentage
constexpr int dividerGap = 8;     // on each side of the divider between rings
constexpr int height_ = 24;

// Used both to measure the percentages in sync() and to draw them, so the stored widths fit the
// painted text.
QFont percentFont()
{
    return uiFont(12, 600, 0.3);
}
} // namespace

PlanMeter::PlanMeter(AppController *app, QWidget *parent) : ThemedWidget(parent), m_app(app)
{
    setObjectName(QStringLiteral("planMeter"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    connect(app, &AppController::changed, this, [this](Changes what) {
        if (what & (Change::PlanUsage | Change::Settings))
            sync();
    });
    // The accent follows the theme: the rings take it again.
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, &PlanMeter::sync);
    sync();
}

QList<PlanMeter::Ring> PlanMeter::ringsOfController() const
{
    QList<Ring> rings;
    // An empty list makes sync() hide the widget, whether the meter is switched off or no usage
    // has arrived.
    if (!m_app->planMeter() || !m_app->planUsage())
        return rings;
    for (const PlanUsage &usage : *m_app->planUsage()) {
        if (!usage.ok())
            continue;
        Ring r;
        r.level = meterLevel(usage);
        r.letter = providerLetter(usage.provider());
        // The text is rounded but the threshold tests the raw level: 79.6 reads "80%" and keeps
        // the hint colour.
        r.percentText = QString::number(qint64(std::round(r.level))) + QStringLiteral("%");
        r.loud = r.level >= 80;
        r.gauge.fraction = r.level / 100.0;
        r.gauge.color = levelColor(levelTone(r.level));
        // The theme's colours are stored in the ring, so a theme switch shows up as a difference
        // when sync() compares.
        r.gauge.track = theme().border;
        r.tooltip = meterTooltip(usage);
        rings.append(r);
    }
    return rings;
}

void PlanMeter::sync()
{
    // What a screen reader says for the rings, in the person's language.
    setAccessibleName(::tr(QStringLiteral("Plan limits")));
    const QList<Ring> rings = ringsOfController();
    // Set before the comparison, because the first call with no rings finds the lists equal and
    // returns early.
    setVisible(!rings.isEmpty());
    if (rings == m_rings)
        return;
    m_rings = rings;
    const QFontMetrics fm(percentFont());
    // One width per ring, in the same order as m_rings: the circle, the gap and the percentage's
    // advance.
    m_widths.clear();
    for (const Ring &r : m_rings)
        m_widths.append(gaugeSize + gaugeGap + fm.horizontalAdvance(r.percentText));
    ++m_repaints;
    updateGeometry();
    update();
}

QRect PlanMeter::ringRect(int i) const
{
    int x = 0;
    // A ring starts after the widths before it plus 17 pixels for each divider (8 + 1 + 8). With
    // widths 50 and 56 the second ring starts at 67.
    for (int k = 0; k < i && k < m_widths.size(); ++k)
        x += m_widths.at(k) + 2 * dividerGap + 1;
    // An index past the end gives a null rectangle.
    return i < m_widths.size() ? QRect(x, 0, m_widths.at(i), height()) : QRect();
}

QSize PlanMeter::sizeHint() const
{
    int w = 0;
    // The divider's space counts from the second ring on: widths 50 and 56 make 50 + 17 + 56 =
    // 123.
    for (int k = 0; k < m_widths.size(); ++k)
        w += m_widths.at(k) + (k ? 2 * dividerGap + 1 : 0);
    return {w, height_};
}

void PlanMeter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme &t = theme();
    for (int i = 0; i < m_rings.size(); ++i) {
        const Ring &r = m_rings.at(i);
        const QRect cell = ringRect(i);
        const QRectF box(cell.left(), (height() - gaugeSize) / 2.0, gaugeSize, gaugeSize);
        r.gauge.paint(p, box);
        p.setFont(uiFont(9.5, 700));
        p.setPen(t.text);
        p.drawText(box, Qt::AlignCenter, r.letter);
        p.setFont(percentFont());
        p.setPen(r.loud ? r.gauge.color : t.hint);
        p.drawText(QRect(cell.left() + gaugeSize + gaugeGap, 0, cell.width() - gaugeSize - gaugeGap, height()),
                   Qt::AlignVCenter | Qt::AlignLeft, r.percentText);
        if (i + 1 < m_rings.size()) {
            // QRect::right() is left + width - 1, hence the extra 1: a ring covering 0 to 49 puts
            // the divider at 58, with 8 pixels free before it.
            const double x = cell.right() + dividerGap + 1.0;
            p.setPen(QPen(t.border, 0.8));
            p.drawLine(QPointF(x, height() / 2.0 - 7), QPointF(x, height() / 2.0 + 7));
        }
    }
    if (m_keyFocus && hasFocus())
        paintFocusRing(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6);
}

bool PlanMeter::event(QEvent *e)
{
    if (e->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(e);
        for (int i = 0; i < m_rings.size(); ++i)
            if (ringRect(i).contains(help->pos())) {
                // Passing the ring's rectangle lets Qt hide the tip once the cursor leaves that
                // ring.
                QToolTip::showText(help->globalPos(), plainToolTip(m_rings.at(i).tooltip), this, ringRect(i));
                return true;
            }
        // Between rings an open tip is taken down, and the event still counts as handled.
        QToolTip::hideText();
        return true;
    }
    return ThemedWidget::event(e);
}

void PlanMeter::mouseReleaseEvent(QMouseEvent *e)
{
    // A press dragged off the widget is still released here, so the position is checked to let the
    // person back out.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        m_app->setTab(QStringLiteral("stats"));
}

void PlanMeter::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) {
        m_app->setTab(QStringLiteral("stats"));
        return;
    }
    ThemedWidget::keyPressEvent(e);
}

void PlanMeter::focusInEvent(QFocusEvent *e)
{
    // Only focus that came from the keyboard shows the ring.
    m_keyFocus = e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason;
    ThemedWidget::focusInEvent(e);
    update();
}

void PlanMeter::focusOutEvent(QFocusEvent *e)
{
    // Cleared here so that focus regained by other means does not bring the ring back.
    m_keyFocus = false;
    ThemedWidget::focusOutEvent(e);
    update();
}
