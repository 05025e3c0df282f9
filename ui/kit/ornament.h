#pragma once

#include "ui/kit/themed_widget.h"

#include <QColor>
#include <QPointF>

class QPainter;

// The small diamond that marks titles, with optional rules on either side.
class Ornament : public ThemedWidget {
  Q_OBJECT
public:
  // An empty colour means the theme's accent, followed across theme switches.
  Ornament(double size = 5, const QColor &color = {}, double rule = 0, QWidget *parent = nullptr);
  QSize sizeHint() const override;
  static void paintDiamond(QPainter &p, QPointF centre, double size, const QColor &color);

protected:
  void paintEvent(QPaintEvent *) override;

private:
  double m_size, m_rule;
  QColor m_color;
};
