#pragma once

#include "ui/kit/anim.h"
#include "ui/kit/tap_surface.h"

#include <QMargins>

#include <functional>

// A clickable row with hover and press feedback in the accent.
class Pressable : public TapSurface {
  Q_OBJECT
public:
  Pressable(QWidget *content, std::function<void()> onTap, const QMargins &padding = {8, 4, 8, 4},
            double radius = 6, QWidget *parent = nullptr);
  // The row shows its hover and press and takes the focus even without a callback.
  bool tappable() const override { return true; }

protected:
  void paintEvent(QPaintEvent *) override;
  void feedbackChanged() override;

private:
  double m_radius;
  AnimatedValue m_fill;    // 0 none, 1 hovered, 2 pressed
  AnimatedValue m_scale;   // 1 .. 0.97
};
