#pragma once

// The loop pieces every window benchmark uses.

#include <QStringList>

#include <vector>

class AppController;

// Runs the event loop until nothing is left to do: posted events, timers due, paints.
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
