#pragma once

#include <QDateTime>

// The wall clock as everything that shows or compares "now" sees it. Tests pin it with
// ClockOverride so that relative times ("3m ago", "resets in …") are exact.
qint64 currentMsSinceEpoch();
QDateTime currentLocalDateTime();

// Pins the clock to a fixed instant for as long as it lives; not nestable.
class ClockOverride
{
public:
    explicit ClockOverride(qint64 msSinceEpoch);
    ~ClockOverride();
    ClockOverride(const ClockOverride &) = delete;
    ClockOverride &operator=(const ClockOverride &) = delete;

    void set(qint64 msSinceEpoch);
    void advance(qint64 ms);
};

// The local wall-clock date-time of an instant, as a date-time carrying the zone's offset
// at that instant. Reading thousands of message times per state push is the hot path: the
// offset is looked up once per quarter hour of the timeline (zones change offset only on
// quarter-hour boundaries) instead of once per message.
QDateTime localDateTimeAt(qint64 msSinceEpoch);
