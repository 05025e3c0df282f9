#pragma once

#include "ui/kit/clock.h"

#include <QPointer>

#include <map>
#include <utility>

// A clock that moves only when the test says so. advance() fires every due call in time
// order, setting now() to each call's due time first, so chained waits behave as they would
// with real timers.
class ManualClock final : public Clock {
public:
    qint64 now() const override { return current; }

    int after(qint64 delayMs, QObject *context, std::function<void()> fn) override
    {
        const int handle = ++lastHandle;
        pending.emplace(std::make_pair(current + qMax<qint64>(0, delayMs), handle),
                        Entry{QPointer<QObject>(context), context != nullptr, std::move(fn)});
        return handle;
    }

    void cancel(int handle) override
    {
        for (auto it = pending.begin(); it != pending.end(); ++it) {
            if (it->first.second == handle) {
                pending.erase(it);
                return;
            }
        }
    }

    void advance(qint64 ms)
    {
        const qint64 until = current + ms;
        while (!pending.empty() && pending.begin()->first.first <= until) {
            auto it = pending.begin();
            current = it->first.first;
            Entry e = std::move(it->second);
            pending.erase(it);
            if (!e.hasContext || e.context)
                e.fn();
        }
        current = until;
    }

    // Advance to an absolute time on this clock.
    void advanceTo(qint64 t) { advance(qMax<qint64>(0, t - current)); }

    int pendingCount() const { return int(pending.size()); }

private:
    struct Entry {
        QPointer<QObject> context;
        bool hasContext = false;
        std::function<void()> fn;
    };
    std::map<std::pair<qint64, int>, Entry> pending;
    qint64 current = 1000;
    int lastHandle = 0;
};
