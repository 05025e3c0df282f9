/*
 * Paints round avatars. Avatar draws a coloured disc with initials, then over it an optional agent
 * badge at the bottom right and an optional status dot at the top right; HumanAvatar draws a
 * person icon on a disc of fixed size. Theme colours are read during painting, while the disc
 * colour is given at construction.
 */
#include "ui/kit/avatar.h"

#include "ui/kit/icons.h"
#include "ui/kit/style.h"

#include <QPainter>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <cmath>

namespace {

// Counts what a reader sees as one character, so an emoji or an accented letter made of several
// code units is never cut in half. A shorter string comes back whole.
QString firstGraphemes(const QString &s, int n) {
  QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, s);
  int end = 0;
  for (int i = 0; i < n; ++i) {
    const qsizetype next = f.toNextBoundary();
    if (next < 0)
      break;
    end = int(next);
  }
  return s.left(end);
}

} // namespace

// "build-bot" gives "BB" and "reviewer" gives "RE"; parts after the second are ignored. Unseen
// marks go before the split, so a name made only of them or of separators ends up as "?".
QString initials(const QString &name) {
  static const QRegularExpression sep(QStringLiteral("[\\s_\\-]+"));
  // Marks that draw as nothing (a reordering mark, a zero-width space, a joiner) are no letters.
  static const QRegularExpression unseen(QStringLiteral("[\\p{Cf}\\x{0}-\\x{8}\\x{e}-\\x{1f}\\x{7f}-\\x{9f}]"));
  const QStringList parts = QString(name).remove(unseen).trimmed().split(sep, Qt::SkipEmptyParts);
  if (parts.isEmpty())
    return QStringLiteral("?");
  if (parts.size() == 1)
    return firstGraphemes(parts.first(), 2).toUpper();
  return (firstGraphemes(parts.at(0), 1) + firstGraphemes(parts.at(1), 1)).toUpper();
}

// An unknown type yields an empty string, which paintEvent takes as no badge.
QString agentGlyph(const QString &t) {
  if (t == QLatin1String("claude"))
    return QStringLiteral("✳");
  if (t == QLatin1String("codex"))
    return QStringLiteral("◎");
  if (t == QLatin1String("gemini"))
    return QStringLiteral("✦");
  if (t == QLatin1String("api"))
    return QStringLiteral("⚙");
  if (t == QLatin1String("custom"))
    return QStringLiteral("▸");
  return {};
}

Avatar::Avatar(const QString &name, const QColor &color, double size, const QString &agentType,
               std::optional<QColor> status, QWidget *parent)
    : ThemedWidget(parent), m_name(name), m_color(color), m_size(size), m_agentType(agentType), m_status(status) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setFixedSize(sizeHint());
}

// An absent agent type falls back to "claude", whereas one that is present but empty shows no
// badge.
Avatar *Avatar::slot(const QString &name, qint64 slotId, const std::optional<QString> &agentType, double size,
                     std::optional<QColor> status, QWidget *parent) {
  return new Avatar(name, Palette::slot(slotId), size, agentType.value_or(QStringLiteral("claude")), status, parent);
}

void Avatar::setStatus(std::optional<QColor> status) {
  m_status = status;
  update();
}

// The square sits at (0, 1); decorations stick out 3 to the right and bottom, 1 above.
QSize Avatar::sizeHint() const { return QSize(int(std::ceil(m_size)) + 3, int(std::ceil(m_size)) + 4); }

void Avatar::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Theme &t = theme();
  const QRectF sq(0, 1, m_size, m_size);
  p.setPen(Qt::NoPen);
  p.setBrush(m_color);
  p.drawEllipse(sq);
  QFont f = uiFont(0.36 * m_size, 600);
  p.setFont(f);
  p.setPen(t.white);
  p.drawText(sq, Qt::AlignCenter, initials(m_name));

  const QString g = agentGlyph(m_agentType);
  if (!g.isEmpty()) {
    const double d = 0.46 * m_size;
    // The badge reaches 3 past the disc and ends exactly at the widget's edge: for size 32 it
    // spans 14.72 and stops at 35 by 36, the size from sizeHint.
    const QRectF b(sq.right() + 3 - d, sq.bottom() + 3 - d, d, d);
    p.setPen(QPen(t.border, 1));
    p.setBrush(t.surface);
    p.drawEllipse(b.adjusted(0.5, 0.5, -0.5, -0.5));
    p.setFont(uiFont(0.26 * m_size, 400));
    p.setPen(m_color);
    p.drawText(b, Qt::AlignCenter, g);
  }
  if (m_status) {
    const double d = 0.3 * m_size;
    const QRectF s(sq.right() + 1 - d, sq.top() - 1, d, d);
    // The outline in the surface colour separates the dot from the disc; the inset of 1 below
    // keeps this 2-wide stroke within s.
    p.setPen(QPen(t.surface, 2));
    p.setBrush(*m_status);
    p.drawEllipse(s.adjusted(1, 1, -1, -1));
  }
}

HumanAvatar::HumanAvatar(QWidget *parent) : ThemedWidget(parent) { setFixedSize(32, 32); }

void HumanAvatar::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(theme().primary);
  p.drawEllipse(QRectF(0, 0, 32, 32));
  const QPixmap pm = Icons::pixmap(QStringLiteral("person"), theme().white, 19, devicePixelRatioF());
  // The 19-wide icon is centred in 32: (32 - 19) / 2 = 6.5.
  p.drawPixmap(QPointF(6.5, 6.5), pm);
}
