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
  bool tappable() const { return bool(m_onTap); }
  // Focus from the keyboard shows a ring; a click leaves none.
  bool showsFocusRing() const { return m_keyFocus && hasFocus(); }

protected:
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
