/*
 * Turns a usage percentage into a clamped value, a tone and a tooltip, and paints them as a bar
 * four pixels high. setPercent() stores the result of usageLevel() and paintEvent() draws from
 * that stored level alone, so the colour, length and tooltip agree.
 */
#include "ui/kit/usage_bar.h"

#include "ui/kit/style.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

UsageLevel usageLevel(double percent) {
  UsageLevel l;
  double v = percent;
  if (std::isnan(v))
    v = 0;
  v = std::clamp(v, 0.0, 100.0);
  l.value = v;
  l.tone = v >= 95 ? UsageLevel::Tone::Red : v >= 80 ? UsageLevel::Tone::Amber : UsageLevel::Tone::Accent;
  // The tone is chosen from the unrounded value: 79.6 reads "80%" but keeps the accent colour.
  l.tooltip = QString::number(qint64(std::floor(v + 0.5))) + QLatin1Char('%');
  return l;
}

UsageBar::UsageBar(double percent, QWidget *parent) : ThemedWidget(parent) {
  setFixedHeight(4);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setPercent(percent);
}

void UsageBar::setPercent(double percent) {
  m_level = usageLevel(percent);
  setToolTip(m_level.tooltip);
  update();
}

void UsageBar::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(withAlpha(theme().border, 0.5));
  p.drawRoundedRect(QRectF(rect()), 2, 2);
  const double w = width() * m_level.value / 100.0;
  if (w <= 0)
    return;
  const QColor c = m_level.tone == UsageLevel::Tone::Red     ? StatusColor::red()
                   : m_level.tone == UsageLevel::Tone::Amber ? StatusColor::amber()
                                                             : theme().accent;
  p.setBrush(c);
  p.drawRoundedRect(QRectF(0, 0, w, height()), 2, 2);
}
