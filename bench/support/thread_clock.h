#pragma once

// The CPU time of the calling thread as a std::chrono clock. Benchmarks of UI-thread work use
// it so that other processes on a shared machine tilt the figures little: time the thread
// spends waiting for a core is not counted.
#include <chrono>
#include <ctime>

struct ThreadCpuClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<ThreadCpuClock>;
    static constexpr bool is_steady = true;

    static time_point now() noexcept
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return time_point(duration(rep(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec));
    }
};
