/*
 * Implements the kit's small painted widgets and the text, colour and size helpers they share.
 * Most of them read the theme while painting, so a theme change needs only a repaint; those that
 * keep colours in a palette restyle themselves instead. Clickable surfaces follow one pattern:
 * input handlers set hover, press and focus flags, ask for a repaint, and run the callback on a
 * release inside the widget or on an activating key. Several faces are drawn by functions that
 * take a painter and plain values. Pick keeps the chosen value itself and pushes its state into a
 * dropdown button, whose face reads it back.
 */
#include "ui/kit/widgets.h"

#include "ui/kit/focus_guard.h"

#include "core/text/format.h"
#include "core/text/i18n.h"
#include "ui/kit/dropdown.h"
#include "ui/kit/icons.h"
#include "ui/kit/spaced_label.h"
#include "ui/kit/tour_keys.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include <cmath>


// The handler only repaints, so a subclass must read theme() inside paintEvent(); a colour cached
// in a constructor would stay that of the old theme. Passing this as context ends the connection
// when the widget is destroyed.
ThemedWidget::ThemedWidget(QWidget *parent) : QWidget(parent) {
  connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { update(); });
}

// ---- pure helpers ----------------------------------------------------------------------

namespace {

// Cuts after n user-visible characters instead of n UTF-16 units, so an emoji or a letter with a
// combining accent is not split. A text shorter than n comes back whole: for "A" and n = 2 the
// finder gives 1, then -1, and the loop stops with end at 1.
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

// Two or more words give the first character of the first two, so "build-agent two" becomes "BA";
// a single word gives its first two, so "reviewer" becomes "RE". A blank name, or one made of
// separators alone, gives "?".
QString initials(const QString &name) {
  static const QRegularExpression sep(QStringLiteral("[\\s_\\-]+"));
  // Empty parts are skipped because trimming removes only whitespace: "_build" would otherwise
  // start with an empty part and lose its first initial.
  const QStringList parts = name.trimmed().split(sep, Qt::SkipEmptyParts);
  if (parts.isEmpty())
    return QStringLiteral("?");
  if (parts.size() == 1)
    return firstGraphemes(parts.first(), 2).toUpper();
  return (firstGraphemes(parts.at(0), 1) + firstGraphemes(parts.at(1), 1)).toUpper();
}

// The comparison is exact. An unknown type gives an empty string, which Avatar takes as a sign to
// leave its corner badge out.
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

UsageLevel usageLevel(double percent) {
  UsageLevel l;
  double v = percent;
  // NaN has to go before the clamp: it compares false with both limits, so std::clamp would hand
  // it back, and the later conversion to an integer would be undefined. Infinities need no such
  // step, as the clamp brings them to 0 or 100.
  if (std::isnan(v))
    v = 0;
  v = std::clamp(v, 0.0, 100.0);
  l.value = v;
  // The limits are inclusive and tested from the top down: 95 is red, 94.9 and 80 are amber, 79.9
  // is accent.
  l.tone = v >= 95 ? UsageLevel::Tone::Red : v >= 80 ? UsageLevel::Tone::Amber : UsageLevel::Tone::Accent;
  l.tooltip = QString::number(qint64(std::floor(v + 0.5))) + QLatin1Char('%');
  return l;
}

// ---- PillBadge ----------------------------------------------------------------------------

// ---- TapSurface ------------------------------------------------------------------------

void paintFocusRing(QPainter &p, const QRectF &r, double radius) {
  // The painter's state is saved and restored, so a caller can draw the ring in the middle of its
  // own painting without losing its pen or brush.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(withAlpha(theme().accent, 0.9), 1.5));
  p.setBrush(Qt::NoBrush);
  // The inset is half the pen's width, which keeps the whole 1.5 pixel stroke inside r; drawn on
  // the edge itself, its outer half would be clipped by the widget.
  p.drawRoundedRect(r.adjusted(0.75, 0.75, -0.75, -0.75), radius, radius);
  p.restore();
}

namespace {
// Modifiers are not looked at, so Ctrl+Enter activates a surface too. AppButton has its own,
// stricter test.
bool activates(const QKeyEvent *e) {
  return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space;
}
} // namespace

// An empty callback makes the surface inert: it takes no focus, shows no hover and leaves mouse
// events to QWidget. The body tests m_onTap because the parameter has already been moved from.
TapSurface::TapSurface(std::function<void()> onTap, QWidget *parent)
    : ThemedWidget(parent), m_onTap(std::move(onTap)) {
  setFocusPolicy(m_onTap ? Qt::StrongFocus : Qt::NoFocus);
}

void TapSurface::keyPressEvent(QKeyEvent *e) {
  // Auto-repeat is excluded so that holding the key down runs the callback once. Returning without
  // the base call keeps the key from travelling on to the parent.
  if (m_onTap && activates(e) && !e->isAutoRepeat()) {
    m_onTap();
    return;
  }
  ThemedWidget::keyPressEvent(e);
}

// Remembers whether the focus came from the keyboard, so that focus gained by a click can be told
// apart when the ring is drawn. The flag must be set before the repaint is asked for.
void TapSurface::focusInEvent(QFocusEvent *e) {
  m_keyFocus = keyboardFocusReason(e->reason());
  update();
  ThemedWidget::focusInEvent(e);
}

void TapSurface::focusOutEvent(QFocusEvent *e) {
  m_keyFocus = false;
  update();
  ThemedWidget::focusOutEvent(e);
}

void TapSurface::enterEvent(QEnterEvent *) {
  if (!m_onTap)
    return;
  m_hover = true;
  update();
}
void TapSurface::leaveEvent(QEvent *) {
  // Leaving also cancels a press, so a release that arrives afterwards does not run the callback.
  m_hover = m_pressed = false;
  update();
}
void TapSurface::mousePressEvent(QMouseEvent *e) {
  // QWidget's handler ignores the event, which lets it pass to the parent; a badge without a
  // callback therefore does not block clicks on the row around it.
  if (!m_onTap || e->button() != Qt::LeftButton)
    return QWidget::mousePressEvent(e);
  m_pressed = true;
  update();
}
void TapSurface::mouseReleaseEvent(QMouseEvent *e) {
  if (!m_onTap)
    return QWidget::mouseReleaseEvent(e);
  // The press must have begun here and the release must fall inside the widget, so dragging off
  // before letting go cancels the tap. The result is taken before m_pressed is cleared, and the
  // callback runs last, when the widget's state is already settled.
  const bool fire = m_pressed && rect().contains(e->position().toPoint());
  m_pressed = false;
  update();
  if (fire)
    m_onTap();
}

// The callback has been moved into the base class by the time the body runs, so whether the badge
// is clickable has to be read from m_onTap. A badge without one keeps the normal cursor.
PillBadge::PillBadge(const QString &text, const QColor &color, const QString &tooltip, std::function<void()> onTap,
               QWidget *parent)
    : TapSurface(std::move(onTap), parent), m_text(text), m_color(color) {
  if (!tooltip.isEmpty())
    setToolTip(plainToolTip(tooltip));
  if (m_onTap)
    setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAttribute(Qt::WA_Hover, bool(m_onTap));
}

// Mixes the colour with white for text on a dark theme and leaves it as it is on a light one. Only
// the text uses the result; the border and fill are made from the raw colour.
QColor PillBadge::readable(const QColor &color, bool dark) {
  return dark ? blend(color, theme().white, 0.45) : color;
}

void PillBadge::setText(const QString &text) {
  m_text = text;
  // The size hint depends on the text and the size policy is fixed, so without this the layout
  // would keep the old width. A change of colour needs only the repaint.
  updateGeometry();
  update();
}

void PillBadge::setColor(const QColor &color) {
  m_color = color;
  update();
}

// Must use the same font as paintEvent(), or the text would not fit the box. A text 40.2 pixels
// wide gives 41 + 14 + 2 = 57; the fractions are rounded up so that the last letter is not cut.
QSize PillBadge::sizeHint() const {
  const QFontMetricsF fm(uiFont(11.5, 500));
  return QSize(int(std::ceil(fm.horizontalAdvance(m_text))) + 14 + 2, int(std::ceil(fm.height())) + 4 + 2);
}

void PillBadge::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // Half the height gives fully round ends: a badge 20 pixels high has r.height() 19 and a radius
  // of 9.5. The cap of 20 matters only for badges taller than 41 pixels.
  const double rad = std::min(20.0, r.height() / 2);
  p.setPen(QPen(withAlpha(m_color, 0.35), 1));
  p.setBrush(withAlpha(m_color, 0.13));
  p.drawRoundedRect(r, rad, rad);
  // The wash goes over the fill but under the text, so the label keeps its full contrast while
  // hovered or pressed.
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


// ---- Avatar ----------------------------------------------------------------------------

Avatar::Avatar(const QString &name, const QColor &color, double size, const QString &agentType,
               std::optional<QColor> status, QWidget *parent)
    : ThemedWidget(parent), m_name(name), m_color(color), m_size(size), m_agentType(agentType), m_status(status) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // sizeHint() reads m_size, which the initialiser list has set by now. The size is fixed from
  // here on; setStatus() repaints without a new layout because room for the dot is always
  // reserved.
  setFixedSize(sizeHint());
}

// Takes the colour from the slot's id, so the same id gives the same colour whatever the name. A
// missing agent type counts as "claude", whereas an empty string is kept and results in no glyph
// badge. The caller owns the widget when parent is null.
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
  // With m_size 32 the widget is 35 by 36 and the disc covers x 0 to 32 and y 1 to 33. The glyph
  // badge below is 14.72 wide and ends at x 35 and y 36, exactly on the widget's edge; a larger
  // offset would need a larger sizeHint().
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
    // The two-pixel ring in the surface colour separates the dot from the disc behind it. The
    // inset of 1 is half that pen, which keeps the ring within s.
    p.setPen(QPen(t.surface, 2));
    p.setBrush(*m_status);
    p.drawEllipse(s.adjusted(1, 1, -1, -1));
  }
}

// ---- HumanAvatar, Dot, Ornament ---------------------------------------------------------

HumanAvatar::HumanAvatar(QWidget *parent) : ThemedWidget(parent) { setFixedSize(32, 32); }

void HumanAvatar::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(theme().primary);
  p.drawEllipse(QRectF(0, 0, 32, 32));
  // The pixmap is requested for the screen's pixel ratio so that it stays sharp on scaled
  // displays. The offset centres it: (32 - 19) / 2 = 6.5.
  const QPixmap pm = Icons::pixmap(QStringLiteral("person"), theme().white, 19, devicePixelRatioF());
  p.drawPixmap(QPointF(6.5, 6.5), pm);
}

Dot::Dot(const QColor &color, double size, QWidget *parent) : ThemedWidget(parent), m_color(color), m_size(size) {
  setFixedSize(sizeHint());
}

void Dot::setColor(const QColor &c) {
  m_color = c;
  update();
}

QSize Dot::sizeHint() const { return QSize(int(std::ceil(m_size)), int(std::ceil(m_size))); }

void Dot::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(m_color);
  p.drawEllipse(QRectF(0, 0, m_size, m_size));
}

Ornament::Ornament(double size, const QColor &color, double rule, QWidget *parent)
    : ThemedWidget(parent), m_size(size), m_rule(rule), m_color(color) {
  setFixedSize(sizeHint());
}

// A square turned by 45 degrees is as wide as its diagonal. Size 5 without rules gives 7.07,
// raised to 7.5 and rounded up to 8 by 8; with rules of 22 the width is 44 + 14 + 7.07, rounded up
// to 66, which leaves a gap of about 7 on each side of the diamond.
QSize Ornament::sizeHint() const {
  const double diag = m_size * std::sqrt(2.0);
  if (m_rule > 0)
    return QSize(int(std::ceil(2 * m_rule + 14 + diag)), int(std::ceil(std::max(diag, 7.5))));
  return QSize(int(std::ceil(std::max(7.5, diag))), int(std::ceil(std::max(7.5, diag))));
}

// Here size is the side of the square before turning, so the diamond spans about 1.41 times as
// much. The painter's transform is restored, and the caller's coordinates stay valid.
void Ornament::paintDiamond(QPainter &p, QPointF c, double size, const QColor &color) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(c);
  p.rotate(45.0);
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawRect(QRectF(-size / 2, -size / 2, size, size));
  p.restore();
}

void Ornament::paintEvent(QPaintEvent *) {
  QPainter p(this);
  // An invalid colour stands for the theme's accent. It is resolved at paint time, so such an
  // ornament follows a theme change while one with its own colour does not.
  const QColor c = m_color.isValid() ? m_color : theme().accent;
  const QPointF centre(width() / 2.0, height() / 2.0);
  p.setRenderHint(QPainter::Antialiasing);
  if (m_rule > 0) {
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(c, 0.7));
    p.drawRect(QRectF(0, centre.y() - 0.4, m_rule, 0.8));
    p.drawRect(QRectF(width() - m_rule, centre.y() - 0.4, m_rule, 0.8));
  }
  paintDiamond(p, centre, m_size, c);
}

// ---- HoverInk --------------------------------------------------------------------------

HoverInk::HoverInk(QWidget *child, std::function<void()> onTap, double radius, QWidget *parent)
    : TapSurface(std::move(onTap), parent), m_radius(radius) {
  auto *l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  if (child)
    l->addWidget(child);
  if (m_onTap) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
  }
}

void HoverInk::paintEvent(QPaintEvent *) {
  // Children are painted after their parent, so the wash drawn here lies beneath the child and
  // shows only where the child leaves its background clear.
  if (!m_onTap || !(m_hover || m_pressed || showsFocusRing()))
    return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (m_hover || m_pressed) {
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(theme().accent, m_pressed ? 0.18 : 0.10));
    p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
  }
  if (showsFocusRing())
    paintFocusRing(p, QRectF(rect()), m_radius);
}


// ---- UsageBar --------------------------------------------------------------------------

UsageBar::UsageBar(double percent, QWidget *parent) : ThemedWidget(parent) {
  setFixedHeight(4);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setPercent(percent);
}

void UsageBar::setPercent(double percent) {
  // The clamped level is stored, not the raw input, so the painted length below can never exceed
  // the widget's width.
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
  // At zero only the track is drawn. Otherwise the length is proportional: 45 percent of a 200
  // pixel bar is 90.
  if (w <= 0)
    return;
  const QColor c = m_level.tone == UsageLevel::Tone::Red     ? StatusColor::red()
                   : m_level.tone == UsageLevel::Tone::Amber ? StatusColor::amber()
                                                             : theme().accent;
  p.setBrush(c);
  p.drawRoundedRect(QRectF(0, 0, w, height()), 2, 2);
}

// ---- CardBox ---------------------------------------------------------------------------

namespace {

// A one-line title that shortens itself with an ellipsis. Measuring and painting both go through
// font_(), so the extra letter spacing is counted in the size hint as well as in the elision.
class TitleLabel : public ThemedWidget {
public:
  TitleLabel(const QString &text, double size, double spacing, QWidget *parent = nullptr)
      : ThemedWidget(parent), m_text(text), m_size(size), m_spacing(spacing) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  }
  QSize sizeHint() const override {
    const QFontMetrics fm(font_());
    return QSize(fm.horizontalAdvance(m_text), fm.height());
  }
  // The small minimum lets a layout squeeze the title below its text width, down to 20 pixels;
  // with the full width as minimum a long title would force its card to grow and the elision would
  // not come into play.
  QSize minimumSizeHint() const override { return QSize(20, sizeHint().height()); }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setFont(font_());
    p.setPen(theme().text);
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(font_()).elidedText(m_text, Qt::ElideRight, width()));
  }

private:
  QFont font_() const {
    QFont f = AppFonts::title(m_size);
    f.setLetterSpacing(QFont::AbsoluteSpacing, m_spacing);
    return f;
  }
  QString m_text;
  double m_size, m_spacing;
};

} // namespace

// The title row and the body are stacked in a column; trailing, body and tourKey may each be null.
// The widgets passed in become children through the layouts. A tour key moves to this card from
// whatever control it marked before.
CardBox::CardBox(const QString &title, QWidget *trailing, QWidget *body, const QMargins &padding, TourKey *tourKey,
                 QWidget *parent)
    : ThemedWidget(parent), m_body(body) {
  if (tourKey)
    tourKey->attach(this);
  auto *outer = new QVBoxLayout(this);
  // The extra 14 at the bottom is an empty strip below the card, so stacked cards stand apart.
  // paintEvent() leaves out the same 14; change both together, or the border will cut through the
  // body or float beneath it.
  outer->setContentsMargins(1, 1, 1, 1 + 14);
  outer->setSpacing(0);
  m_header = new QWidget(this);
  auto *h = new QHBoxLayout(m_header);
  h->setContentsMargins(14, 10, 10, 10);
  h->setSpacing(8);
  h->addWidget(new Ornament(5, {}, 0, m_header), 0, Qt::AlignVCenter);
  h->addWidget(new TitleLabel(title, 13.5, 1.0, m_header), 1);
  if (trailing)
    h->addWidget(trailing, 0, Qt::AlignVCenter);
  outer->addWidget(m_header);
  // The inner box exists even without a body and takes the stretch, so the header keeps its height
  // at the top when the card grows.
  auto *bodyBox = new QWidget(this);
  auto *b = new QVBoxLayout(bodyBox);
  b->setContentsMargins(padding);
  if (body)
    b->addWidget(body);
  outer->addWidget(bodyBox, 1);
}

void CardBox::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Theme &t = theme();
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5 - 14);
  p.setPen(QPen(t.border, 1));
  p.setBrush(t.surface);
  p.drawRoundedRect(box, 10, 10);
  // QRect::bottom() is the last row inside the header, and the half pixel centres the line on that
  // row. A header at y 1 with height 40 gives bottom 40 and a line at 40.5, which fills one row
  // instead of blurring over two.
  const double y = m_header->geometry().bottom() + 0.5;
  p.setPen(QPen(t.border, 1));
  p.drawLine(QPointF(box.left(), y), QPointF(box.right(), y));
}

// ---- EmptyNote -------------------------------------------------------------------------

namespace {
// The note's text: the hint colour, letter spacing 0.6 and a line height of 1.6.
class HintLabel : public SpacedLabel {
public:
  HintLabel(const QString &text, double size, QWidget *parent) : SpacedLabel(text, 1.6, parent), m_size(size) {
    restyle();
    // The label's colour is held in its palette, so a repaint alone would keep the old theme's
    // hint colour; it has to be set again.
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { restyle(); });
  }

private:
  void restyle() {
    QFont f = uiFont(m_size, 400, 0.6);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, theme().hint);
    setPalette(pal);
  }
  double m_size;
};
} // namespace

EmptyNote::EmptyNote(const QString &text, QWidget *action, QWidget *parent) : ThemedWidget(parent) {
  auto *l = new QVBoxLayout(this);
  l->setContentsMargins(32, 32, 32, 32);
  l->setSpacing(12);
  // This stretch and the equal one at the end keep the ornament, text and optional action in the
  // vertical middle of whatever height the note gets.
  l->addStretch(1);
  l->addWidget(new Ornament(5, {}, 22, this), 0, Qt::AlignHCenter);
  m_label = new HintLabel(text, 13, this);
  m_label->setAlignment(Qt::AlignCenter);
  l->addWidget(m_label);
  if (action)
    l->addWidget(action, 0, Qt::AlignHCenter);
  l->addStretch(1);
}

// ---- MonoBlock ------------------------------------------------------------------------------

MonoBlock::MonoBlock(const QString &text, std::optional<QColor> color, QWidget *parent) : QLabel(parent), m_color(color) {
  // Set before the text, so that content which looks like markup is shown literally and is never
  // laid out as rich text.
  setTextFormat(Qt::PlainText);
  setText(text);
  setWordWrap(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setContentsMargins(8, 8, 8, 8);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  restyle();
  connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { restyle(); });
}

void MonoBlock::restyle() {
  setFont(AppFonts::mono(12));
  // Starts from the present palette and replaces only the text colour. A colour given to the
  // constructor wins over the theme's and so stays the same when the theme changes.
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, m_color.value_or(theme().text));
  setPalette(pal);
  update();
}

void MonoBlock::changeEvent(QEvent *e) { QLabel::changeEvent(e); }

void MonoBlock::paintEvent(QPaintEvent *e) {
  {
    // The inner scope ends this painter before QLabel opens its own, as Qt allows only one active
    // painter on a widget. The background has to come first, or it would cover the text.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme().container);
    p.drawRoundedRect(QRectF(rect()), 6, 6);
  }
  QLabel::paintEvent(e);
}

// ---- Pressable -------------------------------------------------------------------------

Pressable::Pressable(QWidget *content, std::function<void()> onTap, const QMargins &padding, double radius,
                     QWidget *parent)
    : ThemedWidget(parent), m_onTap(std::move(onTap)), m_radius(radius), m_fill(this, 0), m_scale(this, 1) {
  auto *l = new QHBoxLayout(this);
  l->setContentsMargins(padding);
  if (content)
    l->addWidget(content);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::StrongFocus);
}

void Pressable::keyPressEvent(QKeyEvent *e) {
  if (activates(e) && !e->isAutoRepeat()) {
    // Without a callback the key is still consumed, so it does not reach a parent that might act
    // on it.
    if (m_onTap)
      m_onTap();
    return;
  }
  ThemedWidget::keyPressEvent(e);
}

void Pressable::focusInEvent(QFocusEvent *e) {
  m_keyFocus = keyboardFocusReason(e->reason());
  update();
  ThemedWidget::focusInEvent(e);
}

void Pressable::focusOutEvent(QFocusEvent *e) {
  m_keyFocus = false;
  update();
  ThemedWidget::focusOutEvent(e);
}

// The single place where the flags become animation targets; handlers change a flag and then call
// this. A press outranks hover, so releasing inside the widget fades back to the hover level and
// not to nothing.
void Pressable::sync() {
  m_fill.animateTo(m_pressed ? 2 : m_hover ? 1 : 0, 160, QEasingCurve::OutQuad);
  m_scale.animateTo(m_pressed ? 0.97 : 1.0, 110, QEasingCurve::OutQuad);
}

void Pressable::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double f = m_fill.value();
  // Opacity follows the animated level: 0 at rest, 0.1 when hovered, 0.15 halfway into a press and
  // 0.2 when fully pressed.
  const double alpha = f <= 1 ? 0.1 * f : 0.1 + 0.1 * (f - 1);
  const double s = m_scale.value();
  QRectF r = QRectF(rect()).adjusted(0.4, 0.4, -0.4, -0.4);
  // The box shrinks about its centre while pressed; the content stays put.
  r = QRectF(r.center().x() - r.width() * s / 2, r.center().y() - r.height() * s / 2, r.width() * s, r.height() * s);
  const QColor a = theme().accent;
  p.setBrush(withAlpha(a, alpha));
  // The outline fades in with the hover and stops growing at level 1, so a press deepens only the
  // fill. Near zero the pen is dropped altogether.
  p.setPen(f > 0.01 ? QPen(withAlpha(a, 0.35 * std::min(1.0, f)), 0.8) : QPen(Qt::NoPen));
  p.drawRoundedRect(r, m_radius, m_radius);
  if (showsFocusRing())
    paintFocusRing(p, QRectF(rect()), m_radius);
}

void Pressable::enterEvent(QEnterEvent *) {
  m_hover = true;
  sync();
}
void Pressable::leaveEvent(QEvent *) {
  m_hover = m_pressed = false;
  sync();
}
void Pressable::mousePressEvent(QMouseEvent *e) {
  if (e->button() != Qt::LeftButton)
    return QWidget::mousePressEvent(e);
  m_pressed = true;
  sync();
}
void Pressable::mouseReleaseEvent(QMouseEvent *e) {
  const bool fire = m_pressed && rect().contains(e->position().toPoint());
  m_pressed = false;
  sync();
  if (fire && m_onTap)
    m_onTap();
}

// ---- AppButton -------------------------------------------------------------------------

AppButton::AppButton(const QString &text, std::function<ButtonStyle()> style, QWidget *parent)
    : QAbstractButton(parent), m_style(std::move(style)), m_spin(this, 0) {
  setText(text);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::StrongFocus);
  // A theme change may alter the style's font, padding or minimum size, so the layout is told as
  // well as the painter.
  connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] {
    updateGeometry();
    update();
  });
  // Repeats the spinner: each run goes from 0 to 1 and, while the button is busy, begins again.
  // The jump back to 0 is needed because a finished run rests at 1 and would have no distance left
  // to cover.
  m_spin.onFinished = [this] {
    if (m_busy) {
      m_spin.jumpTo(0);
      m_spin.animateTo(1, 900, QEasingCurve::Linear);
    }
  };
}

void AppButton::setBusy(bool busy) {
  // Repeating the present state returns early, so a caller may set it on each refresh without
  // making the spinner start over. Being busy does not change isEnabled().
  if (m_busy == busy)
    return;
  m_busy = busy;
  if (busy)
    m_spin.animateTo(1, 900, QEasingCurve::Linear);
  else
    m_spin.jumpTo(0);
  update();
}

// Works from its arguments alone. Text 50 wide with padding 12 on both sides and an icon needs 50
// + 24 + 22 = 96, then the style's minimum applies if it is larger.
QSize AppButton::sizeFor(const ButtonStyle &s, const QString &text, bool hasIcon) {
  QFont f = uiFont(s.fontSize, s.fontWeight, s.letterSpacing);
  const QFontMetrics fm(f);
  int w = fm.horizontalAdvance(text) + s.padding.left() + s.padding.right() + (hasIcon ? 22 : 0);
  int h = fm.height() + s.padding.top() + s.padding.bottom();
  // A Send button without text drops its computed size, so its minimum width and height alone
  // decide the result.
  if (s.kind == ButtonStyle::Kind::Send && text.isEmpty())
    w = h = 0;
  return QSize(std::max(w, s.minWidth), std::max(h, s.minHeight));
}

QSize AppButton::sizeHint() const { return sizeFor(m_style(), text(), !m_icon.isEmpty()); }

// Draws from the inside of the style outwards in fixed order: shadow, face, overlay, then either
// the spinner or the icon and text. It reads no widget state, so state, text and phase must all
// come from the caller.
void AppButton::paint(QPainter &p, const QRectF &r, const ButtonStyle &s, const ButtonState &st, const QString &text,
                      const QString &iconName, bool busy, double phase) {
  const ButtonLook l = s.look(st);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = r.adjusted(0.5, 0.5, -0.5, -0.5);
  if (l.elevation > 0) {
    p.setPen(Qt::NoPen);
    // Three translucent shapes, the widest first, overlap towards the middle, so the shadow is
    // darkest near the button and fades outwards. They come before the face, which covers their
    // centre.
    for (int i = 3; i >= 1; --i) {
      p.setBrush(withAlpha(l.shadow, l.shadow.alphaF() * 0.35));
      p.drawRoundedRect(box.translated(0, l.elevation * 0.6).adjusted(-i * 0.5, -i * 0.2, i * 0.5, i * 0.6), s.radius + i,
                        s.radius + i);
    }
  }
  p.setPen(l.borderWidth > 0 && l.border.alpha() > 0 ? QPen(l.border, l.borderWidth) : QPen(Qt::NoPen));
  p.setBrush(l.background.alpha() > 0 ? QBrush(l.background) : QBrush(Qt::NoBrush));
  p.drawRoundedRect(box, s.radius, s.radius);
  if (l.overlay.alpha() > 0) {
    p.setPen(Qt::NoPen);
    p.setBrush(l.overlay);
    p.drawRoundedRect(box, s.radius, s.radius);
  }
  // The spinner replaces the icon and text while the size stays the same. This early return needs
  // its own restore() to match the save() above.
  if (busy) {
    const double d = 16;
    const QRectF ring(r.center().x() - d / 2, r.center().y() - d / 2, d, d);
    p.setPen(QPen(l.foreground, 2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, with positive values anticlockwise. The
    // minus sign turns the arc clockwise: phase 0.25 gives -1440, a quarter turn. The span of 270
    // * 16 leaves a quarter of the ring open.
    p.drawArc(ring.adjusted(1, 1, -1, -1), int(-phase * 360 * 16), 270 * 16);
    p.restore();
    return;
  }
  QFont f = uiFont(s.fontSize, s.fontWeight, s.letterSpacing);
  p.setFont(f);
  const QFontMetricsF fm(f);
  const double tw = fm.horizontalAdvance(text);
  // Beside text the 18 pixel icon gets a gap of 4; alone it gets one pixel on each side. With text
  // 50 wide and the centre at 60, x starts at 60 - 36 = 24, where the icon goes, and the text
  // begins at 46.
  const double iconW = iconName.isEmpty() ? 0 : (text.isEmpty() ? 20 : 22);
  double x = r.center().x() - (tw + iconW) / 2;
  if (!iconName.isEmpty()) {
    const int is = 18;
    const QPixmap pm = Icons::pixmap(iconName, l.foreground, is, p.device() ? p.device()->devicePixelRatioF() : 1.0);
    p.drawPixmap(QPointF(x + (text.isEmpty() ? 1 : 0), r.center().y() - is / 2.0), pm);
    x += iconW;
  }
  p.setPen(l.foreground);
  // Two pixels of slack keep rounding between the measured and the painted width from clipping the
  // last letter.
  p.drawText(QRectF(x, r.top(), tw + 2, r.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
  p.restore();
}

void AppButton::paintEvent(QPaintEvent *) {
  QPainter p(this);
  ButtonState st;
  st.disabled = !isEnabled();
  // m_hover may still be set when the button is disabled under the pointer, so it is masked here
  // to avoid a hover look on a disabled face.
  st.hovered = m_hover && isEnabled();
  st.pressed = isDown();
  st.focused = showsFocusRing();
  const ButtonStyle style = m_style();
  paint(p, QRectF(rect()), style, st, text(), m_icon, m_busy, m_spin.value());
  if (st.focused) {
    // A wash alone does not show on a filled face: a ring in the face's own text colour does.
    const ButtonLook look = style.look(st);
    if (look.background.alpha() > 0) {
      // Antialiasing has to be switched on again, since paint() restored the painter to the state
      // it had before. The 1.5 pixel ring is centred 2.75 pixels in, so it covers 2 to 3.5 pixels
      // from the edge.
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(QPen(withAlpha(look.foreground, 0.85), 1.5));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(QRectF(rect()).adjusted(2.75, 2.75, -2.75, -2.75), std::max(1.0, style.radius - 2),
                        std::max(1.0, style.radius - 2));
    } else {
      paintFocusRing(p, QRectF(rect()), style.radius);
    }
  }
}

void AppButton::keyPressEvent(QKeyEvent *e) {
  // Enter presses a focused button, as Space does.
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !(e->modifiers() & ~Qt::KeypadModifier)) {
    // The event is accepted even when nothing is clicked, so Enter on a busy button does not
    // travel on to a parent that reacts to it. The keypad modifier is let through because the
    // numeric pad's Enter carries it; with other modifiers the key goes to the base class.
    if (isEnabled() && !m_busy)
      click();
    e->accept();
    return;
  }
  QAbstractButton::keyPressEvent(e);
}

void AppButton::focusInEvent(QFocusEvent *e) {
  // Only focus that came from the keyboard shows; a click leaves no wash behind.
  m_keyFocus = e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason ||
               e->reason() == Qt::ShortcutFocusReason;
  // The base handler asks for the repaint, so the flag must be set before it is called.
  QAbstractButton::focusInEvent(e);
}

void AppButton::focusOutEvent(QFocusEvent *e) {
  m_keyFocus = false;
  QAbstractButton::focusOutEvent(e);
}

void AppButton::enterEvent(QEnterEvent *e) {
  m_hover = true;
  update();
  QAbstractButton::enterEvent(e);
}
void AppButton::leaveEvent(QEvent *e) {
  m_hover = false;
  update();
  QAbstractButton::leaveEvent(e);
}

// ---- Pick ------------------------------------------------------------------------------

namespace {
// The padding between the box's border and its content. paintPickFace() and boxed() share it, so a
// face painted by hand and a boxed widget line up.
constexpr double kPickPadX = 10, kPickPadY = 6;
// Beside the text: the chevron and a gap before it.
constexpr int kPickChevronRoom = 20;
// The drop-down button's margin on each side of its face.
constexpr int kPickFaceMargin = 4;

// A Pick's text and chevron inside its box's padding.
void paintPickText(QPainter &p, const QRectF &r, const QString &text, bool hasSelection, bool enabled) {
  const Theme &t = theme();
  const QFont f = uiFont(13, 500);
  p.setFont(f);
  p.setPen(hasSelection ? t.text : t.hint);
  // In a rectangle 120 wide the text gets 100 and the 18 pixel chevron starts at 102, which leaves
  // a gap of 2. Text that does not fit is elided instead of running under the chevron.
  const QRectF textRect(r.left(), r.top() + 2, r.width() - kPickChevronRoom, r.height() - 4);
  p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
             QFontMetrics(f).elidedText(text, Qt::ElideRight, int(textRect.width())));
  const QColor ic = enabled ? t.primary : t.disabled;
  const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  p.drawPixmap(QPointF(r.right() - 18, r.top() + (r.height() - 18) / 2.0), Icons::pixmap(QStringLiteral("expand_more"), ic, 18, dpr));
}

void paintPickBox(QPainter &p, const QRectF &r, bool hovered) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(hovered ? theme().accent : theme().border, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  p.restore();
}
} // namespace

void paintPickFace(QPainter &p, const QRectF &rect, const QString &text, bool hasSelection, bool enabled, bool hovered) {
  // Side padding is 10 + 4 on each side: a box 160 wide leaves 132 for text and chevron, of which
  // the text may use 112.
  paintPickBox(p, rect, hovered);
  // The box's padding, then the drop-down button's own margin around its face; the text and
  // the chevron sit on the box's middle, whatever its height.
  paintPickText(p, rect.adjusted(kPickPadX + kPickFaceMargin, 0, -kPickPadX - kPickFaceMargin, 0), text, hasSelection,
                enabled);
}

// The visible part of a Pick. It keeps no copy of the text or the selection but asks the Pick on
// each paint, so the Pick must request a repaint when either changes.
class PickFace : public ThemedWidget {
public:
  explicit PickFace(Pick *pick) : ThemedWidget(pick), m_pick(pick) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override {
    const QFontMetrics fm(uiFont(13, 500));
    return QSize(fm.horizontalAdvance(m_pick->buttonText()) + kPickChevronRoom + 4, std::max(fm.height(), 18) + 4);
  }
  // Allows the face to shrink to 40 pixels, where the painter elides the text.
  QSize minimumSizeHint() const override { return QSize(40, sizeHint().height()); }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    paintPickText(p, QRectF(rect()), m_pick->buttonText(), m_pick->hasSelection(), m_pick->isPickEnabled());
  }

private:
  Pick *m_pick;
};

Pick::Pick(const QVariant &value, const QList<PickItem> &items, std::function<void(const QVariant &)> onChanged,
           const QString &hint, const QVariantList &dividers,
           std::function<std::optional<QString>(const QVariant &)> labelOf, QWidget *parent)
    : QWidget(parent), m_value(value), m_items(items), m_onChanged(std::move(onChanged)), m_hint(hint),
      m_dividers(dividers), m_labelOf(std::move(labelOf)) {
  auto *l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  m_face = new PickFace(this);
  m_button = new GlassDropdownButton(this);
  m_button->setChild(m_face);
  m_button->setMenuWidth(160);
  m_button->setItemHeight(32);
  m_button->setMatchWidth(true);
  // The choice is only reported. m_value stays as it was until the owner calls setValue(), so an
  // owner that accepts the change has to pass the value back.
  m_button->setOnChanged([this](const QVariant &v) {
    if (m_onChanged)
      m_onChanged(v);
  });
  l->addWidget(m_button);
  // Comes last because it writes to both the button and the face.
  rebuild();
}

// Returns -1 when no item has the value. If several do, the first one wins, and its label is the
// one shown.
int Pick::selectedIndex(const QList<PickItem> &items, const QVariant &value) {
  for (int i = 0; i < items.size(); ++i)
    if (items.at(i).value == value)
      return i;
  return -1;
}

// A value that is not among the items shows the hint. Otherwise m_labelOf may supply a separate
// text for the closed button, and where it returns nothing the item's own label is used.
QString Pick::buttonText() const {
  const int i = selectedIndex(m_items, m_value);
  if (i < 0)
    return m_hint;
  if (m_labelOf)
    if (const auto s = m_labelOf(m_items.at(i).value))
      return *s;
  return m_items.at(i).label;
}

// The width at which no choice is elided, counting the hint, each label and each text from
// m_labelOf. A widest text of 100 gives 100 + 1 + 20 + 8 = 129; padding added by boxed() is not
// included.
int Pick::wholeWidth() const {
  const QFontMetrics fm(uiFont(13, 500));
  int widest = fm.horizontalAdvance(m_hint);
  for (const PickItem &it : m_items) {
    widest = std::max(widest, fm.horizontalAdvance(it.label));
    if (m_labelOf)
      if (const auto s = m_labelOf(it.value))
        widest = std::max(widest, fm.horizontalAdvance(*s));
  }
  // A pixel of slack: the painter's text rectangle rounds where the metrics do not.
  return widest + 1 + kPickChevronRoom + 2 * kPickFaceMargin;
}

// The width left for text before eliding begins, the same sum that paintPickText() uses. It means
// something only once the layout has sized the face.
int Pick::textRoom() const { return m_face->width() - kPickChevronRoom; }

void Pick::setValue(const QVariant &value) {
  m_value = value;
  rebuild();
}

void Pick::setItems(const QList<PickItem> &items) {
  m_items = items;
  rebuild();
}

// Pushes the whole state into the button after any change. A value missing from the items is kept
// in m_value, so a later setItems() that contains it shows it as selected again.
void Pick::rebuild() {
  QList<GlassDropdownItem> entries;
  for (const PickItem &it : m_items) {
    GlassDropdownItem e;
    e.value = it.value;
    e.label = it.label;
    e.divider = m_dividers.contains(it.value);
    entries.append(e);
  }
  m_button->setItems(entries);
  const int i = selectedIndex(m_items, m_value);
  m_button->setValue(i >= 0 ? m_items.at(i).value : QVariant());
  // Passed separately because an empty QVariant could also be the value of a real item.
  m_button->setHasValue(i >= 0);
  // A Pick without a change callback is shown as disabled, since a choice would have nowhere to
  // go.
  m_button->setEnabledFlag(bool(m_onChanged));
  // The face's size hint depends on the text just changed, so its layout is told before the
  // repaint.
  m_face->updateGeometry();
  m_face->update();
}

// ---- boxed, badges ---------------------------------------------------------------------

namespace {
// Draws the same border as a Pick that is not hovered, around whatever widget boxed() puts inside.
class BoxFrame : public ThemedWidget {
public:
  explicit BoxFrame(QWidget *parent) : ThemedWidget(parent) {}

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    paintPickBox(p, QRectF(rect()), false);
  }
};
} // namespace

// The child is taken over by the new box; with a null parent the caller owns the box itself. The
// padding matches that of paintPickFace().
QWidget *boxed(QWidget *child, QWidget *parent) {
  auto *box = new BoxFrame(parent);
  auto *l = new QHBoxLayout(box);
  l->setContentsMargins(int(kPickPadX), int(kPickPadY), int(kPickPadX), int(kPickPadY));
  l->addWidget(child);
  return box;
}

// The label is the display text for the state while the tooltip keeps the raw state. The empty
// callback makes the badge inert.
PillBadge *taskBadge(const QString &state, QWidget *parent) {
  const QString label = taskLabel(state);
  return new PillBadge(label, Palette::task(state), QStringLiteral("task_state: ") + state, {}, parent);
}

PillBadge *connBadge(const std::optional<QString> &status, QWidget *parent) {
  // Only the exact text "connected" counts as online; a missing status and any other value both
  // give the grey badge.
  if (status && *status == QLatin1String("connected"))
    return new PillBadge(::tr(QStringLiteral("online")), StatusColor::green(), {}, {}, parent);
  return new PillBadge(::tr(QStringLiteral("offline")), StatusColor::grey(), {}, {}, parent);
}
