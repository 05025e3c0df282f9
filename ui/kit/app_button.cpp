/*
 * Sizes and paints a button from a style function that is called afresh for each size hint and
 * each paint. paintEvent gathers hover, press, focus and enabled state, hands them to the static
 * paint, then adds the focus mark on top. While busy, m_spin runs from 0 to 1 over and over and
 * serves as the angle of a turning arc. Focus handlers record whether focus came in a way that
 * should show, and showsFocusRing reads that.
 */
#include "ui/kit/app_button.h"

#include "ui/kit/focus_ring.h"
#include "ui/kit/icons.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <utility>

AppButton::AppButton(const QString &text, std::function<ButtonStyle()> style, QWidget *parent)
    : QAbstractButton(parent), m_style(std::move(style)), m_spin(this, 0) {
  setText(text);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::StrongFocus);
  // A theme may change fonts and padding as well as colours, so the layout is asked to measure
  // again too.
  connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] {
    updateGeometry();
    update();
  });
  m_spin.onFinished = [this] {
    if (m_busy) {
      // After a turn the value rests on 1, and animateTo ignores a target already reached; going
      // back to 0 first lets the next turn start.
      m_spin.jumpTo(0);
      m_spin.animateTo(1, 900, QEasingCurve::Linear);
    }
  };
}

void AppButton::setBusy(bool busy) {
  if (m_busy == busy)
    return;
  // Set before the phase moves, because onFinished reads it to decide on another turn. jumpTo does
  // not call onFinished, so clearing the flag ends the loop at once.
  m_busy = busy;
  if (busy)
    m_spin.animateTo(1, 900, QEasingCurve::Linear);
  else
    m_spin.jumpTo(0);
  update();
}

// The minimums apply last: text 50 wide with padding of 12 on each side and an icon gives 50 + 24
// + 22 = 96, which a minWidth of 110 raises to 110.
QSize AppButton::sizeFor(const ButtonStyle &s, const QString &text, bool hasIcon) {
  QFont f = uiFont(s.fontSize, s.fontWeight, s.letterSpacing);
  const QFontMetrics fm(f);
  int w = fm.horizontalAdvance(text) + s.padding.left() + s.padding.right() + (hasIcon ? 22 : 0);
  int h = fm.height() + s.padding.top() + s.padding.bottom();
  // With no text, a Send button takes its size from the style's minimums alone.
  if (s.kind == ButtonStyle::Kind::Send && text.isEmpty())
    w = h = 0;
  return QSize(std::max(w, s.minWidth), std::max(h, s.minHeight));
}

QSize AppButton::sizeHint() const { return sizeFor(m_style(), text(), !m_icon.isEmpty()); }

void AppButton::paint(QPainter &p, const QRectF &r, const ButtonStyle &s, const ButtonState &st, const QString &text,
                      const QString &iconName, bool busy, double phase) {
  const ButtonLook l = s.look(st);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset centres a 1-wide border on whole pixels, so it stays sharp and inside the
  // rectangle.
  const QRectF box = r.adjusted(0.5, 0.5, -0.5, -0.5);
  if (l.elevation > 0) {
    p.setPen(Qt::NoPen);
    // Three translucent shapes, largest first, overlap into a shadow that is densest near the box.
    // They must come before the face, which covers their middle.
    for (int i = 3; i >= 1; --i) {
      p.setBrush(withAlpha(l.shadow, l.shadow.alphaF() * 0.35));
      p.drawRoundedRect(box.translated(0, l.elevation * 0.6).adjusted(-i * 0.5, -i * 0.2, i * 0.5, i * 0.6), s.radius + i,
                        s.radius + i);
    }
  }
  // A pen of width 0 would still draw a hairline in Qt, so a missing border needs NoPen.
  p.setPen(l.borderWidth > 0 && l.border.alpha() > 0 ? QPen(l.border, l.borderWidth) : QPen(Qt::NoPen));
  p.setBrush(l.background.alpha() > 0 ? QBrush(l.background) : QBrush(Qt::NoBrush));
  p.drawRoundedRect(box, s.radius, s.radius);
  if (l.overlay.alpha() > 0) {
    p.setPen(Qt::NoPen);
    p.setBrush(l.overlay);
    p.drawRoundedRect(box, s.radius, s.radius);
  }
  // The arc takes the place of icon and text, and sizeHint does not look at the busy state, so the
  // button keeps its size.
  if (busy) {
    const double d = 16;
    const QRectF ring(r.center().x() - d / 2, r.center().y() - d / 2, d, d);
    p.setPen(QPen(l.foreground, 2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. The minus sign
    // makes the arc turn clockwise: phase 0.25 starts it at -1440, which is six o'clock.
    p.drawArc(ring.adjusted(1, 1, -1, -1), int(-phase * 360 * 16), 270 * 16);
    p.restore();
    return;
  }
  QFont f = uiFont(s.fontSize, s.fontWeight, s.letterSpacing);
  p.setFont(f);
  const QFontMetricsF fm(f);
  const double tw = fm.horizontalAdvance(text);
  const double iconW = iconName.isEmpty() ? 0 : (text.isEmpty() ? 20 : 22);
  // Icon and text are centred as one group: in a width of 200 with text 60 wide, x is 100 - 41 =
  // 59 and the text starts at 81.
  double x = r.center().x() - (tw + iconW) / 2;
  if (!iconName.isEmpty()) {
    const int is = 18;
    const QPixmap pm = Icons::pixmap(iconName, l.foreground, is, p.device() ? p.device()->devicePixelRatioF() : 1.0);
    p.drawPixmap(QPointF(x + (text.isEmpty() ? 1 : 0), r.center().y() - is / 2.0), pm);
    x += iconW;
  }
  p.setPen(l.foreground);
  p.drawText(QRectF(x, r.top(), tw + 2, r.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
  p.restore();
}

void AppButton::paintEvent(QPaintEvent *) {
  QPainter p(this);
  ButtonState st;
  st.disabled = !isEnabled();
  st.hovered = m_hover && isEnabled();
  st.pressed = isDown();
  st.focused = showsFocusRing();
  const ButtonStyle style = m_style();
  paint(p, QRectF(rect()), style, st, text(), m_icon, m_busy, m_spin.value());
  if (st.focused) {
    // A wash alone does not show on a filled face: a ring in the face's own text colour does.
    const ButtonLook look = style.look(st);
    if (look.background.alpha() > 0) {
      // paint restored the painter on its way out, so the hint has to be set again.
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
    // travel on to the parent widget.
    if (isEnabled() && !m_busy)
      click();
    e->accept();
    return;
  }
  QAbstractButton::keyPressEvent(e);
}

// The mark is set first because focusInEvent can run inside setFocus. That handler clears it
// whatever the reason, so it counts for one focus event at most.
void AppButton::takeFocusMarked() {
  m_markFocus = true;
  setFocus(Qt::OtherFocusReason);
}

void AppButton::focusInEvent(QFocusEvent *e) {
  // Only focus that came from the keyboard shows; a click leaves no wash behind. A marked
  // focus arrives as the program's or, in a window not yet active, once the window is.
  const bool marked = std::exchange(m_markFocus, false) &&
                      (e->reason() == Qt::OtherFocusReason || e->reason() == Qt::ActiveWindowFocusReason);
  m_keyFocus = marked || e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason ||
               e->reason() == Qt::ShortcutFocusReason;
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
