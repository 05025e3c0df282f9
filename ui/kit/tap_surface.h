#pragma once

#include "ui/kit/themed_widget.h"

#include <functional>

// A painted surface that runs a callback on a left click (press and release inside), and
// tracks hover and press for its feedback while it has a callback. With a callback it takes
// the keyboard focus too and runs it on Enter or Space.
class TapSurface : public ThemedWidget {
  Q_OBJECT
public:
  explicit TapSurface(std::function<void()> onTap, QWidget *parent = nullptr);
  // Whether hover, press, click and Enter or Space take effect; by default, with a callback.
  virtual bool tappable() const { return bool(m_onTap); }
  bool hovered() const { return m_hover; }
  bool pressed() const { return m_pressed; }
  // Focus from the keyboard shows a ring; a click leaves none.
  bool showsFocusRing() const { return m_keyFocus && hasFocus(); }
  // What a click or Enter or Space runs: the callback, when there is one.
  virtual void tap();

protected:
  // Hover or press changed: repaints. Surfaces that animate their feedback start it here.
  virtual void feedbackChanged() { update(); }
  void enterEvent(QEnterEvent *) override;
  void leaveEvent(QEvent *) override;
  void mousePressEvent(QMouseEvent *) override;
  void mouseReleaseEvent(QMouseEvent *) override;
  void keyPressEvent(QKeyEvent *) override;
  void focusInEvent(QFocusEvent *) override;
  void focusOutEvent(QFocusEvent *) override;

  std::function<void()> m_onTap;
  bool m_hover = false, m_pressed = false, m_keyFocus = false;
};
