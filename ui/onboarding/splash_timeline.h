#pragma once

#include "ui/kit/clock.h"

#include <QObject>

#include <optional>

// The decisions of the launch splash: when the intro ends, when it waits, when it fades and
// when clicks reach the view beneath. All values are read from the clock, so the painter
// only has to ask.
class SplashTimeline : public QObject {
    Q_OBJECT
public:
    enum class Phase { Idle, Intro, Waiting, Fading, Done };
    Q_ENUM(Phase)

    static constexpr qint64 defaultIntro = 2200;
    static constexpr qint64 defaultOutro = 520;
    static constexpr qint64 defaultMaxWait = 25000;
    static constexpr qint64 waitCycle = 1600;
    // Share of the fade after which the card stops taking pointer events.
    static constexpr double passThroughAt = 0.3;

    explicit SplashTimeline(Clock &clock, qint64 intro = defaultIntro, qint64 outro = defaultOutro,
                            qint64 maxWait = defaultMaxWait, QObject *parent = nullptr);
    ~SplashTimeline() override;

    // Starts the intro and the safety limit; only the first call counts.
    void start();
    // The root's ready flag; turning true lets the splash leave once the intro is over.
    void setReady(bool ready);

    Phase phase() const;
    bool isReady() const { return ready; }
    bool timedOut() const { return timedOutFlag; }
    bool isDone() const { return phaseNow == Phase::Done; }

    // Whether the wrapped view is built beneath the card.
    bool showsChild() const { return ready || timedOutFlag; }
    // Whether pointer events pass through the card to the view beneath.
    bool passesThrough() const;

    // p of the intro, 0..1 (linear).
    double introValue() const;
    // The waiting loop's phase 0..1, absent while it does not run.
    std::optional<double> waitValue() const;
    // The fade's raw value 0..1 (linear).
    double outValue() const;

    // The progress of one intro element: p mapped from [from, to] onto [0, 1], clamped.
    // The caller applies the element's curve.
    static double segment(double p, double from, double to);

    qint64 startedAt() const { return t0; }
    qint64 fadeStartedAt() const { return outStart; }

Q_SIGNALS:
    void phaseChanged(SplashTimeline::Phase phase);
    void finished();
    // Pointer events start (or stop) reaching the view beneath.
    void passThroughChanged(bool passes);

private:
    void maybeLeave();
    void setPhase(Phase p);

    Clock &clock;
    const qint64 intro;
    const qint64 outro;
    const qint64 maxWait;
    Phase phaseNow = Phase::Idle;
    bool ready = false;
    bool timedOutFlag = false;
    bool introDone = false;
    qint64 t0 = 0;
    qint64 waitStart = 0;
    qint64 outStart = 0;
    int safetyHandle = 0;
    int introHandle = 0;
    int outHandle = 0;
    int passHandle = 0;
    bool passSignalled = false;
};
