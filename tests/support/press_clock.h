#pragma once

// A manual clock for every PressGuard while it lives: presses on controls that just appeared or
// moved count only once the test has moved it on by the double-click interval (settle()).

#include "tests/support/manual_clock.h"
#include "ui/kit/press_guard.h"

struct PressClock {
    ManualClock clock;
    PressClock() { PressGuard::setClock(&clock); }
    ~PressClock() { PressGuard::setClock(nullptr); }
    PressClock(const PressClock &) = delete;
    PressClock &operator=(const PressClock &) = delete;
    // The controls stood still for the interval: a press now counts.
    void settle() { clock.advance(PressGuard::intervalMs()); }
};
