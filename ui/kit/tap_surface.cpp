/*
 * Turns left clicks and activation keys into calls of tap(). The mouse handlers update the hover
 * and press flags before they call feedbackChanged(), so an override reads the new state.
 */
#include "ui/kit/tap_surface.h"

#include "ui/kit/focus_guard.h"
#include "ui/kit/focus_ring.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>

TapSurface::TapSurface(std::function<void()> onTap, QWidget *parent)
    : ThemedWidget(parent), m_onTap(std::move(onTap)) {
  setFocusPolicy(m_onTap ? Qt::StrongFocus : Qt::NoFocus);
}

void TapSurface::tap() {
  if (m_onTap)
    m_onTap();
}

void TapSurface::keyPressEvent(QKeyEvent *e) {
  // A key held down taps once; its repeats go on to the base class.
  if (tappable() && activatesControl(e) && !e->isAutoRepeat()) {
    tap();
    return;
  }
  ThemedWidget::keyPressEvent(e);
}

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
  if (!tappable())
    return;
  m_hover = true;
  feedbackChanged();
}
void TapSurface::leaveEvent(QEvent *) {
  // Runs without asking tappable(), so a surface that lost its callback under the pointer still
  // drops its hover.
  m_hover = m_pressed = false;
  feedbackChanged();
}
void TapSurface::mousePressEvent(QMouseEvent *e) {
  if (!tappable() || e->button() != Qt::LeftButton)
    return QWidget::mousePressEvent(e);
  m_pressed = true;
  feedbackChanged();
}
void TapSurface::mouseReleaseEvent(QMouseEvent *e) {
  if (!tappable())
    return QWidget::mouseReleaseEvent(e);
  // Read before the flag is cleared below; a release outside the surface ends the press without a
  // tap.
  const bool fire = m_pressed && rect().contains(e->position().toPoint());
  m_pressed = false;
  feedbackChanged();
  if (fire)
    tap();
}
