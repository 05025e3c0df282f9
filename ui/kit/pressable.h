#pragma once

#include "ui/kit/anim.h"
#include "ui/kit/themed_widget.h"

#include <QMargins>

#include <functional>

// A clickable row with hover and press feedback in the accent.
class Pressable : public ThemedWidget {
  Q_OBJECT
public:
  Pressable(QWidget *content, std::function<void()> onTap, const QMargins &padding = {8, 4, 8, 4},
            double radius = 6, QWidget *parent = nullptr);
  bool hovered() const { return m_hover; }
  bool pressed() const { return m_pressed; }
  bool showsFocusRing() const { return m_keyFocus && hasFocus(); }

protected:
  void paintEvent(QPaintEvent *) override;
  void enterEvent(QEnterEvent *) override;
  void leaveEvent(QEvent *) override;
  void mousePressEvent(QMouseEvent *) override;
  void mouseReleaseEvent(QMouseEvent *) override;
  void keyPressEvent(QKeyEvent *) override;
  void focusInEvent(QFocusEvent *) override;
  void focusOutEvent(QFocusEvent *) override;

private:
  void sync();
  std::function<void()> m_onTap;
  double m_radius;
  bool m_hover = false, m_pressed = false, m_keyFocus = false;
  AnimatedValue m_fill;    // 0 none, 1 hovered, 2 pressed
  AnimatedValue m_scale;   // 1 .. 0.97
};
