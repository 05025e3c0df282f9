#include "ui/setup/settings/rail_entry.h"

#include "ui/kit/style.h"
#include "ui/kit/tour_icons.h"
#include "ui/setup/settings/setting_blocks.h"

#include <QPainter>
#include <QPainterPath>

RailEntry::RailEntry(const QString &icon, std::function<void()> onTap, bool narrow, QWidget *parent)
    : TapSurface(std::move(onTap), parent), m_icon(icon), m_narrow(narrow) {
  setCursor(Qt::PointingHandCursor);
  setFixedHeight(narrow ? 48 : 56);
}

void RailEntry::setTexts(const QString &title, const QString &subtitle) {
  m_title = title;
  m_subtitle = subtitle;
  setAccessibleName(title);
  update();
}

void RailEntry::setSelected(bool on) {
  m_selected = on;
  update();
}

QSize RailEntry::sizeHint() const { return {m_narrow ? 64 : 230, m_narrow ? 48 : 56}; }

void RailEntry::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Theme &t = theme();
  const QColor accent = AppColors::accent();
  const QRectF r = QRectF(rect()).adjusted(6, 2, -6, -2);
  QPainterPath path;
  path.addRoundedRect(r, 8, 8);
  if (m_selected)
    p.fillPath(path, withAlpha(accent, 0.14));
  else if (m_hover)
    p.fillPath(path, withAlpha(accent, 0.07));
  if (m_selected)
    p.fillRect(QRectF(r.left(), r.top() + 8, 2, r.height() - 16), accent);
  p.setFont(TourIcons::font(20));
  p.setPen(m_selected ? accent : t.hint);
  const QRectF iconBox = m_narrow ? r : QRectF(r.left() + 10, r.top(), 26, r.height());
  p.drawText(iconBox, Qt::AlignCenter, QString(GlyphIcon::glyph(m_icon)));
  if (!m_narrow) {
    const double x = iconBox.right() + 8;
    const double w = r.right() - x - 6;
    QFont tf = uiFont(13.5, m_selected ? 600 : 500);
    p.setFont(tf);
    p.setPen(t.text);
    p.drawText(QRectF(x, r.top() + 8, w, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(tf).elidedText(m_title, Qt::ElideRight, int(w)));
    QFont sf = uiFont(11.5);
    p.setFont(sf);
    p.setPen(t.hint);
    p.drawText(QRectF(x, r.top() + 28, w, 18), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(sf).elidedText(m_subtitle, Qt::ElideRight, int(w)));
  }
  if (showsFocusRing())
    paintFocusRing(p, r, 8);
}
