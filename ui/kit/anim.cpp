/*
 * Moves numbers over time, with one shared 16 ms timer behind them. animateTo registers a value
 * with the clock, each tick calls step on the live values, and step sets the number, repaints the
 * owner and calls onStep. When the duration is over, the value leaves the live set before
 * onFinished runs, so that callback may start it again.
 */
#include "ui/kit/anim.h"

#include <QElapsedTimer>

namespace {
QElapsedTimer &elapsed() {
  static QElapsedTimer t = [] {
    QElapsedTimer e;
    e.start();
    return e;
  }();
  return t;
}
} // namespace

AnimationClock &AnimationClock::instance() {
  static AnimationClock c;
  return c;
}

AnimationClock::AnimationClock() {
  m_timer.setInterval(16);
  m_timer.setTimerType(Qt::PreciseTimer);
  connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
}

qint64 AnimationClock::now() const { return m_clock ? m_clock->now() : elapsed().elapsed(); }

void AnimationClock::start(AnimatedValue *v) {
  m_live.insert(v);
  if (!m_timer.isActive())
    m_timer.start();
}

void AnimationClock::stop(AnimatedValue *v) {
  m_live.remove(v);
  if (m_live.isEmpty())
    m_timer.stop();
}

void AnimationClock::tick() {
  const qint64 t = now();
  const auto live = m_live;  // steps may finish and remove themselves
  // A callback may stop or destroy another value of the snapshot; the destructor takes it out of
  // m_live, so this check keeps a dangling pointer from being called.
  for (AnimatedValue *v : live)
    if (m_live.contains(v))
      v->step(t);
}

void AnimationClock::finishAll() {
  const auto live = m_live;
  // Going through a snapshot ends the loop even when onFinished starts its value again.
  for (AnimatedValue *v : live)
    if (m_live.contains(v))
      v->step(now() + 1000000);
}

AnimatedValue::AnimatedValue(QWidget *owner, double initial) : m_owner(owner), m_value(initial), m_to(initial) {}

AnimatedValue::~AnimatedValue() {
  if (m_live)
    AnimationClock::instance().stop(this);
}

void AnimatedValue::animateTo(double target, int ms, QEasingCurve::Type curve) {
  // A repeated call for the same target must not restart the curve.
  if (target == m_to && (m_live || m_value == target))
    return;
  if (ms <= 0) {
    jumpTo(target);
    return;
  }
  // Starting from the current value avoids a jump when the target changes midway.
  m_from = m_value;
  m_to = target;
  m_ms = ms;
  m_curve = QEasingCurve(curve);
  m_start = AnimationClock::instance().now();
  if (!m_live) {
    m_live = true;
    AnimationClock::instance().start(this);
  }
}

void AnimatedValue::jumpTo(double v) {
  if (m_live) {
    m_live = false;
    AnimationClock::instance().stop(this);
  }
  m_value = m_to = v;
  if (m_owner)
    m_owner->update();
  if (onStep)
    onStep(v);
}

void AnimatedValue::step(qint64 now) {
  const double t = m_ms > 0 ? qBound(0.0, double(now - m_start) / m_ms, 1.0) : 1.0;
  m_value = m_from + (m_to - m_from) * m_curve.valueForProgress(t);
  if (m_owner)
    m_owner->update();
  if (onStep)
    onStep(m_value);
  if (t >= 1.0) {
    m_value = m_to;
    m_live = false;
    AnimationClock::instance().stop(this);
    if (onFinished)
      onFinished();
  }
}
