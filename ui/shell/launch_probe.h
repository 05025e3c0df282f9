#pragma once

class QObject;

// The start-up probe, for measuring how long the program takes to show its first frame and its
// workspace. Off unless the environment variable VELQUORA_LAUNCH_PROBE names a file; then, once
// per process and event, a painted frame appends one line to that file:
//   first_painted <ms>       the window's first frame with the interface in it (the splash)
//   workspace_painted <ms>   the first frame with the workspace on screen (once the splash's card
//                            no longer hides it)
// where <ms> is the monotonic clock (CLOCK_MONOTONIC) in milliseconds, with a fraction, when the
// frame had been painted. The clock is the machine's, so a launcher that read it just before
// starting the program gets the elapsed time by a subtraction. Costs one flag test when off.
namespace LaunchProbe {

// Whether the probe is on and has not reported this event yet (the variable is read once).
bool armed(const char *event);
// Reports the first frame painted by context's window: the line is written on the next turn
// of the event loop, once the whole frame (children included) is painted and flushed.
// Later calls for the same event do nothing.
void framePainted(QObject *context, const char *event);

} // namespace LaunchProbe
