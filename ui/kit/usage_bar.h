#pragma once

#include "ui/kit/themed_widget.h"

#include <QString>

struct UsageLevel {
  double value = 0;           // clamped 0..100; non-finite input gives 0 (NaN, -inf) or 100 (+inf)
  enum class Tone { Accent, Amber, Red } tone = Tone::Accent;
  QString tooltip;            // rounded percent (halves upward) and "%"
};
UsageLevel usageLevel(double percent);

// A thin bar of a usage percentage, amber from 80 and red from 95; the percent as tooltip.
class UsageBar : public ThemedWidget {
  Q_OBJECT
public:
  explicit UsageBar(double percent, QWidget *parent = nullptr);
  void setPercent(double percent);
  UsageLevel level() const { return m_level; }
  QSize sizeHint() const override { return {120, 4}; }

protected:
  void paintEvent(QPaintEvent *) override;

private:
  UsageLevel m_level;
};
