#pragma once

#include "ui/kit/tap_surface.h"

#include <functional>

// A transparent clickable surface around a child: accent washes on hover and press.
class HoverInk : public TapSurface {
  Q_OBJECT
public:
  HoverInk(QWidget *child, std::function<void()> onTap = {}, double radius = 6, QWidget *parent = nullptr);

protected:
  void paintEvent(QPaintEvent *) override;

private:
  double m_radius;
};
