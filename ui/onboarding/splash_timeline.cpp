/*
 * Runs the splash's phases on an injected clock: the intro, an optional wait, the fade, then done.
 * Timers and setReady() both funnel into maybeLeave(), which alone decides between waiting and
 * fading, while the value getters derive progress from the clock on each call, so a painter can
 * poll them at any frame rate. Nothing moves until start() is called, and phases never go
 * backwards.
 */
#include "ui/onboarding/splash_timeline.h"

#include <algorithm>

SplashTimeline::SplashTimeline(Clock &c, qint64 introMs, qint64 outroMs, qint64 maxWaitMs, QObject *parent)
    : QObject(parent), clock(c), intro(introMs), outro(outroMs), maxWait(maxWaitMs)
{
}

SplashTimeline::~SplashTimeline()
{
    // Zero means no timer is pending, which is why each callback clears its own handle first.
    for (int h : {safetyHandle, introHandle, outHandle, passHandle})
        if (h)
            clock.cancel(h);
}

void SplashTimeline::start()
{
    if (phaseNow != Phase::Idle)
        return;
    t0 = clock.now();
    setPhase(Phase::Intro);
    introHandle = clock.after(intro, this, [this] {
        introHandle = 0;
        introDone = true;
        maybeLeave();
    });
    // A backend that never answers must not keep the card up for ever.
    safetyHandle = clock.after(intro + maxWait, this, [this] {
        safetyHandle = 0;
        if (phaseNow == Phase::Done)
            return;
        timedOutFlag = true;
        maybeLeave();
    });
}

void SplashTimeline::setReady(bool r)
{
    // Only a change from false to true can start the fade. If it comes during the intro,
    // maybeLeave() returns and the intro timer picks up the stored flag; a later false does not
    // undo a running fade.
    const bool turnedReady = r && !ready;
    ready = r;
    if (turnedReady)
        maybeLeave();
}

SplashTimeline::Phase SplashTimeline::phase() const
{
    return phaseNow;
}

void SplashTimeline::maybeLeave()
{
    if (phaseNow == Phase::Done || phaseNow == Phase::Fading || !introDone)
        return;
    if (ready || timedOutFlag) {
        // Set before the phase changes, because slots on phaseChanged may read outValue() at once.
        outStart = clock.now();
        setPhase(Phase::Fading);
        // The first moment at which the fade's value is past the threshold.
        const qint64 passDelay = qint64(double(outro) * passThroughAt) + 1;
        if (passDelay < outro) {
            passHandle = clock.after(passDelay, this, [this] {
                passHandle = 0;
                passSignalled = true;
                Q_EMIT passThroughChanged(true);
            });
        }
        outHandle = clock.after(outro, this, [this] {
            outHandle = 0;
            // Still pending when readiness, not the time limit, started the fade.
            if (safetyHandle) {
                clock.cancel(safetyHandle);
                safetyHandle = 0;
            }
            if (passHandle) {
                clock.cancel(passHandle);
                passHandle = 0;
            }
            setPhase(Phase::Done);
            // Covers a fade too short for its own pass timer: with outro 0, passDelay is 1, so
            // none was set.
            if (!passSignalled) {
                passSignalled = true;
                Q_EMIT passThroughChanged(true);
            }
            Q_EMIT finished();
        });
        return;
    }
    if (phaseNow != Phase::Waiting) {
        waitStart = clock.now();
        setPhase(Phase::Waiting);
    }
}

void SplashTimeline::setPhase(Phase p)
{
    if (p == phaseNow)
        return;
    phaseNow = p;
    Q_EMIT phaseChanged(p);
}

bool SplashTimeline::passesThrough() const
{
    if (phaseNow == Phase::Done)
        return true;
    return phaseNow == Phase::Fading && outValue() > passThroughAt;
}

double SplashTimeline::introValue() const
{
    if (phaseNow == Phase::Idle)
        return 0.0;
    if (introDone || intro <= 0)
        return 1.0;
    return std::clamp(double(clock.now() - t0) / double(intro), 0.0, 1.0);
}

std::optional<double> SplashTimeline::waitValue() const
{
    if (phaseNow != Phase::Waiting)
        return std::nullopt;
    // The remainder restarts the arc each cycle and keeps the result below 1.
    const qint64 in = (clock.now() - waitStart) % waitCycle;
    return double(in) / double(waitCycle);
}

double SplashTimeline::outValue() const
{
    if (phaseNow == Phase::Done)
        return 1.0;
    if (phaseNow != Phase::Fading || outro <= 0)
        return 0.0;
    return std::clamp(double(clock.now() - outStart) / double(outro), 0.0, 1.0);
}

double SplashTimeline::segment(double p, double from, double to)
{
    // An empty range becomes a step, avoiding division by zero. Otherwise, p = 0.24 over 0.08 to
    // 0.4 gives 0.5.
    if (to <= from)
        return p >= to ? 1.0 : 0.0;
    return std::clamp((p - from) / (to - from), 0.0, 1.0);
}
