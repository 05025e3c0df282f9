/*
 * Answers "now" from one process-wide pinned instant while a ClockOverride lives, and from the
 * system clock otherwise. The conversion of a given instant to local time does not look at the
 * pin; it keeps the last zone offset per thread, so no locking is needed.
 */
#include "core/text/clock.h"

#include <atomic>
#include <limits>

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
    pinnedMs.fetch_add(ms);
}

QDateTime localDateTimeAt(qint64 msSinceEpoch)
{
    constexpr qint64 quarterHour = 15 * 60 * 1000;
    struct Cached
    {
        // No instant divides down to this value, so the first call on a thread is sure to look its
        // offset up.
        qint64 bucket = std::numeric_limits<qint64>::min();
        int offsetSeconds = 0;
    };
    thread_local Cached cached;
    // Floor division, so that instants before the epoch land in the right quarter.
    const qint64 bucket = msSinceEpoch / quarterHour - (msSinceEpoch % quarterHour < 0 ? 1 : 0);
    if (bucket != cached.bucket) {
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::LocalTime);
        // Returned before the cache is touched, so the bucket and offset held there still belong
        // together.
        if (!local.isValid())
            return local;
        cached.offsetSeconds = local.offsetFromUtc();
        cached.bucket = bucket;
    }
    return QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::OffsetFromUTC, cached.offsetSeconds);
}
