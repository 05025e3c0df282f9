#pragma once

#include <QObject>
#include <QtGlobal>

#include <functional>

// The time source of timed UI decisions (splash, tours). Views and decision classes take a
// Clock so tests can drive them with a manual clock instead of waiting in real time.
class Clock {
public:
    virtual ~Clock() = default;

    // Milliseconds on a monotonic scale; only differences are meaningful.
    virtual qint64 now() const = 0;

    // Calls fn once, delayMs from now, unless the context object has been destroyed
    // or the call was cancelled. Returns a handle for cancel().
    virtual int after(qint64 delayMs, QObject *context, std::function<void()> fn) = 0;
    virtual void cancel(int handle) = 0;

    // The real clock of the application.
    static Clock &system();
};
