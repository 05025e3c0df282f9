/*
 * Draws rounded text pills and builds two ready-made ones, for a task state and for a connection.
 * The pill sizes itself from its text and paints wash, border, hover tint, label and focus ring in
 * that order. Whether it acts as a button depends on the callback handed to TapSurface.
 */
#include "ui/kit/badges.h"

#include "core/text/format.h"
#include "core/text/i18n.h"
#include "ui/kit/focus_ring.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/style.h"

#include <QPainter>

#include <cmath>

PillBadge::PillBadge(const QString &text, const QColor &color, const QString &tooltip, std::function<void()> onTap,
               QWidget *parent)
    : TapSurface(std::move(onTap), parent), m_text(text), m_color(color) {
  if (!tooltip.isEmpty())
    setToolTip(plainToolTip(tooltip));
  // Tests the member, because the parameter was moved into the base class and can no longer be
  // relied on.
  if (m_onTap)
    setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAttribute(Qt::WA_Hover, bool(m_onTap));
}

QColor PillBadge::readable(const QColor &color, bool dark) {
  return dark ? blend(color, theme().white, 0.45) : color;
}

void PillBadge::setText(const QString &text) {
  m_text = text;
  // The size hint depends on the text, so the layout has to ask again; a new colour needs only a
  // repaint.
  updateGeometry();
  update();
}

void PillBadge::setColor(const QColor &color) {
  m_color = color;
  update();
}

QSize PillBadge::sizeHint() const {
  // Must be the font that paintEvent() uses, or the label would not fit. A text 40.3 wide gives 41
  // + 16 = 57.
  const QFontMetricsF fm(uiFont(11.5, 500));
  return QSize(int(std::ceil(fm.horizontalAdvance(m_text))) + 14 + 2, int(std::ceil(fm.height())) + 4 + 2);
}

void PillBadge::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset keeps the one-pixel border inside the widget instead of cutting it at the
  // edge.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const double rad = std::min(20.0, r.height() / 2);
  p.setPen(QPen(withAlpha(m_color, 0.35), 1));
  p.setBrush(withAlpha(m_color, 0.13));
  p.drawRoundedRect(r, rad, rad);
  if (m_onTap && (m_hover || m_pressed)) {
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(theme().accent, m_pressed ? 0.18 : 0.10));
    p.drawRoundedRect(r, rad, rad);
  }
  p.setFont(uiFont(11.5, 500));
  p.setPen(readable(m_color, themeIsDark()));
  p.drawText(rect(), Qt::AlignCenter, m_text);
  if (showsFocusRing())
    paintFocusRing(p, QRectF(rect()), rad);
}

PillBadge *taskBadge(const QString &state, QWidget *parent) {
  const QString label = taskLabel(state);
  return new PillBadge(label, Palette::task(state), QStringLiteral("task_state: ") + state, {}, parent);
}

PillBadge *connBadge(const std::optional<QString> &status, QWidget *parent) {
  if (status && *status == QLatin1String("connected"))
    return new PillBadge(::tr(QStringLiteral("online")), StatusColor::green(), {}, {}, parent);
  return new PillBadge(::tr(QStringLiteral("offline")), StatusColor::grey(), {}, {}, parent);
}
