#pragma once

// The loop pieces every window benchmark uses.

#include <QStringList>

#include <functional>
#include <vector>

class AppController;

// Runs the event loop until nothing is left to do: posted events, timers due, paints. Leaves
// the benchmark with a message when that does not end (a view that keeps repainting itself).
void drain();
// The middle value (the upper one of an even count); 0 for none.
double median(std::vector<double> values);
// Rounds to run: VELQUORA_BENCH_ROUNDS when set to a positive number, else `fallback`.
int benchRounds(int fallback);
// Hands a frame over as the dashboard socket does (decoded on the decoder's thread, whose
// allocations, like the real window's, are not the interface thread's), waits until it is
// applied, then drains.
void receivePush(AppController &app, const QString &frame);
// Runs this benchmark's own executable again with `args` (a case measured in a fresh process)
// and answers the number it prints; leaves the benchmark when the case fails or outlasts
// `timeoutMs`.
double figureOfChild(const QStringList &args, int timeoutMs);
// The same for a case that prints several numbers on one line, in order. `whileRunning`, when
// given, is called every `periodMs` while the case runs (a push of the backend, say).
std::vector<double> figuresOfChild(const QStringList &args, int timeoutMs,
                                   const std::function<void()> &whileRunning = {}, int periodMs = 0);
// Runs `warmUp` untimed rounds, then `rounds` timed ones, each taking the same step on both runs
// (step(run, round, timed)), the two taking the first place by turns: a step that follows the
// other run's finds the caches as that one left them, whichever run it is.
template <typename Run, typename Step>
void takeTurns(Run &big, Run &small, int rounds, int warmUp, Step step)
{
    for (int round = 0; round < rounds + warmUp; ++round) {
        const bool timed = round >= warmUp;
        step(round % 2 ? small : big, round, timed);
        step(round % 2 ? big : small, round, timed);
    }
}
