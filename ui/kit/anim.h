#pragma once

#include "ui/kit/clock.h"

#include <QEasingCurve>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <functional>

// One clock drives every running animation of the kit. It ticks only while an animation is
// live, so an idle window runs no timer; an animated value is read in paintEvent.
class AnimatedValue;

class AnimationClock : public QObject {
  Q_OBJECT
public:
  static AnimationClock &instance();
  bool running() const { return m_timer.isActive(); }
  int liveCount() const { return int(m_live.size()); }
  qint64 now() const;
  // Jumps every live animation to its end (tests and screenshots).
  void finishAll();
  // The time animations follow, the system's when null. A test hands in a clock that moves
  // only when told, so that it can look at an animation part-way whatever the machine's speed;
  // it finishes the animations before it hands the system's back.
  void setClock(const Clock *clock) { m_clock = clock; }

private:
  friend class AnimatedValue;
  AnimationClock();
  void start(AnimatedValue *v);
  void stop(AnimatedValue *v);
  void tick();
  QTimer m_timer;
  QSet<AnimatedValue *> m_live;
  const Clock *m_clock = nullptr;
};

// A number that moves toward a target over a duration; repaints its widget on each tick.
class AnimatedValue {
public:
  explicit AnimatedValue(QWidget *owner, double initial = 0.0);
  ~AnimatedValue();
  AnimatedValue(const AnimatedValue &) = delete;
  AnimatedValue &operator=(const AnimatedValue &) = delete;

  double value() const { return m_value; }
  double target() const { return m_to; }
  bool animating() const { return m_live; }
  void animateTo(double target, int ms, QEasingCurve::Type curve = QEasingCurve::OutCubic);
  void jumpTo(double v);
  // Called after every step (and at the end) besides repainting the owner.
  std::function<void(double)> onStep;
  std::function<void()> onFinished;

private:
  friend class AnimationClock;
  void step(qint64 now);
  QPointer<QWidget> m_owner;
  double m_value, m_from = 0, m_to = 0;
  qint64 m_start = 0;
  int m_ms = 0;
  QEasingCurve m_curve;
  bool m_live = false;
};
