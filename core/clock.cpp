/*
 * Gives the current time from the system clock, or from one process-wide pinned value while a
 * ClockOverride has switched it on. Destroying the override returns both readers to the system
 * clock.
 */
#include "core/clock.h"

#include <atomic>

namespace {
std::atomic<bool> pinned{false};
std::atomic<qint64> pinnedMs{0};
} // namespace

qint64 currentMsSinceEpoch()
{
    if (pinned.load(std::memory_order_relaxed))
        return pinnedMs.load(std::memory_order_relaxed);
    return QDateTime::currentMSecsSinceEpoch();
}

QDateTime currentLocalDateTime()
{
    if (pinned.load(std::memory_order_relaxed))
        return QDateTime::fromMSecsSinceEpoch(pinnedMs.load(std::memory_order_relaxed), Qt::LocalTime);
    return QDateTime::currentDateTime();
}

ClockOverride::ClockOverride(qint64 msSinceEpoch)
{
    set(msSinceEpoch);
    pinned.store(true);
}

ClockOverride::~ClockOverride()
{
    pinned.store(false);
}

void ClockOverride::set(qint64 msSinceEpoch)
{
    pinnedMs.store(msSinceEpoch);
}

void ClockOverride::advance(qint64 ms)
{
    // Atomic, so simultaneous calls add up: 1000 advanced by 200 and 300 becomes 1500.
    pinnedMs.fetch_add(ms);
}
