/*
 * Paints one fixed-size total card and repaints it only when something shown has changed. setValue
 * stores the value, the optional percentage and the limit text together, and the next paintEvent
 * draws from those fields and the current theme. Without a percentage the painting ends after the
 * label, so the limit text appears only together with a bar.
 */
#include "ui/project/panels/stat_card.h"

#include "core/text/i18n.h"

#include <QPainter>
#include <QPainterPath>

StatCard::StatCard(QString label, CellTone tone, QWidget *parent) : ThemedWidget(parent), m_label(std::move(label)), m_tone(tone)
{
    setFixedSize(190, 96);
}

void StatCard::setValue(const QString &value, std::optional<double> percent, const QString &limitText)
{
    // Every sync calls this, so equal input must not cost a repaint. All three parts count: a
    // changed limit alone still has to redraw the bar.
    if (value == m_value && percent == m_percent && limitText == m_limit)
        return;
    m_value = value;
    m_percent = percent;
    m_limit = limitText;
    update();
}

QColor StatCard::valueColor() const
{
    // The status colours are dark inks: on the dark card they take the badges' lightening.
    return PillBadge::readable(toneColor(m_tone), themeIsDark());
}

void StatCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme &t = theme();
    // A one-pixel pen is centred on its path; the half-pixel inset keeps the border inside the
    // widget and sharp.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(t.border, 1));
    p.setBrush(t.lowest);
    p.drawRoundedRect(box, Metrics::radiusCard, Metrics::radiusCard);
    const QColor colour = valueColor();
    // This leaves 162 by 76. The rows below use all of that height: the last one starts at 60 and
    // is 16 high.
    const QRect inner = rect().adjusted(14, 10, -14, -10);
    p.setFont(uiFont(22, 700));
    p.setPen(colour);
    p.drawText(QRect(inner.left(), inner.top(), inner.width(), 30), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(m_value, Qt::ElideRight, inner.width()));
    p.setFont(uiFont(12));
    p.setPen(t.hint);
    p.drawText(QRect(inner.left(), inner.top() + 32, inner.width(), 18), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(m_label, Qt::ElideRight, inner.width()));
    if (!m_percent)
        return;
    const UsageLevel level = usageLevel(*m_percent);
    const QRectF track(inner.left(), inner.top() + 54, inner.width(), 4);
    p.setPen(Qt::NoPen);
    p.setBrush(t.border);
    p.drawRoundedRect(track, 2, 2);
    p.setBrush(level.tone == UsageLevel::Tone::Red     ? StatusColor::red()
               : level.tone == UsageLevel::Tone::Amber ? StatusColor::amber()
                                                        : t.accent);
    // The fill is a share of the track: a level value of 50 covers 81 of the 162 pixels.
    p.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * level.value / 100.0, 4), 2, 2);
    p.setFont(uiFont(11));
    p.setPen(t.hint);
    p.drawText(QRect(inner.left(), inner.top() + 60, inner.width(), 16), Qt::AlignLeft | Qt::AlignVCenter, m_limit);
}
