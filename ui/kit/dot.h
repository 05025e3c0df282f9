/*
 * A fixed-size widget that paints one circle; after construction its colour can change, but its
 * size has no setter.
 */
#pragma once

#include "ui/kit/themed_widget.h"

#include <QColor>

// A filled round dot of a colour.
class Dot : public ThemedWidget {
  Q_OBJECT
public:
  Dot(const QColor &color, double size = 8, QWidget *parent = nullptr);
  void setColor(const QColor &c);
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent *) override;

private:
  QColor m_color;
  double m_size;
};
