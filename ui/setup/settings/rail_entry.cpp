#include "ui/setup/settings/rail_entry.h"

#include "ui/kit/style.h"
#include "ui/kit/tour_icons.h"
#include "ui/setup/settings/setting_blocks.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kEntryHeight = 56;   // one title line and the subtitle
constexpr double kTitleTop = 8;
constexpr double kSubtitleGap = 0;
constexpr double kSubtitleHeight = 18;
constexpr double kBottom = 6;
} // namespace

RailEntry::RailEntry(const QString &icon, std::function<void()> onTap, bool narrow, QWidget *parent)
    : TapSurface(std::move(onTap), parent), m_icon(icon), m_narrow(narrow) {
  setCursor(Qt::PointingHandCursor);
  if (narrow) {
    setFixedHeight(48);
  } else {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Another font or language measures the title anew.
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { updateGeometry(); });
  }
}

void RailEntry::setTexts(const QString &title, const QString &subtitle) {
  const bool relayout = title != m_title;
  m_title = title;
  m_subtitle = subtitle;
  setAccessibleName(title);
  if (relayout)
    updateGeometry();
  update();
}

QFont RailEntry::titleFont(bool selected) const { return uiFont(13.5, selected ? 600 : 500); }

QRectF RailEntry::textColumn(int width) const {
  // The same insets as the painting below: the entry's inset, the icon box and its gap.
  const double left = 6 + 10 + 26 + 8;
  return QRectF(left, 2, std::max(10.0, width - 6 - left - 6), 0);
}

double RailEntry::titleHeight(double width) const {
  // Measured semi-bold, so that selecting an entry never wraps its title anew.
  const QFontMetricsF fm(titleFont(true));
  const QRectF r = fm.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap | Qt::AlignLeft, m_title);
  return std::max(20.0, std::ceil(r.height()));
}

int RailEntry::heightForWidth(int width) const {
  if (m_narrow)
    return 48;
  const double h = 2 + kTitleTop + titleHeight(textColumn(width).width()) + kSubtitleGap + kSubtitleHeight + kBottom;
  return std::max(kEntryHeight, int(std::ceil(h)));
}

QRectF RailEntry::titleRect() const {
  const QRectF col = textColumn(width());
  return QRectF(col.left(), col.top() + kTitleTop, col.width(), titleHeight(col.width()));
}

QRectF RailEntry::subtitleRect() const {
  const QRectF t = titleRect();
  return QRectF(t.left(), t.bottom() + kSubtitleGap, t.width(), kSubtitleHeight);
}

void RailEntry::setSelected(bool on) {
  m_selected = on;
  update();
}

QSize RailEntry::sizeHint() const { return {m_narrow ? 64 : 230, m_narrow ? 48 : heightForWidth(width() > 0 ? width() : 222)}; }

QSize RailEntry::minimumSizeHint() const { return {m_narrow ? 64 : 120, m_narrow ? 48 : kEntryHeight}; }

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
    const QRectF title = titleRect();
    p.setFont(titleFont(m_selected));
    p.setPen(t.text);
    p.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, m_title);
    const QRectF sub = subtitleRect();
    QFont sf = uiFont(11.5);
    p.setFont(sf);
    p.setPen(t.hint);
    p.drawText(sub, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(sf).elidedText(m_subtitle, Qt::ElideRight, int(sub.width())));
  }
  if (showsFocusRing())
    paintFocusRing(p, r, 8);
}
