/*
 * Implements the application's clock with one single-shot timer per pending call, kept in a table
 * under its handle. Firing, cancelling and the end of the context each take the timer out of that
 * table, so the first to come wins and the others find nothing.
 */
#include "ui/kit/clock.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

class SystemClock final : public Clock {
public:
    SystemClock() { elapsed.start(); }

    qint64 now() const override { return elapsed.elapsed(); }

    int after(qint64 delayMs, QObject *context, std::function<void()> fn) override
    {
        const int handle = ++lastHandle;
        auto *timer = new QTimer;
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        timers.insert(handle, timer);
        QPointer<QObject> guard(context);
        QObject::connect(timer, &QTimer::timeout, timer, [this, handle, guard, fn = std::move(fn)] {
            // The entry goes before fn runs, so fn may cancel its own handle without effect;
            // deleteLater() keeps the timer, which holds this lambda, alive until fn returns.
            if (QTimer *t = timers.take(handle))
                t->deleteLater();
            if (guard)
                fn();
        });
        if (context)
            QObject::connect(context, &QObject::destroyed, timer, [this, handle] { cancel(handle); });
        // QTimer takes an int: negative delays become 0 and huge ones the largest int, so the cast
        // cannot wrap.
        timer->start(int(std::clamp<qint64>(delayMs, 0, std::numeric_limits<int>::max())));
        return handle;
    }

    void cancel(int handle) override
    {
        if (QTimer *t = timers.take(handle)) {
            t->stop();
            t->deleteLater();
        }
    }

private:
    QElapsedTimer elapsed;
    QHash<int, QTimer *> timers;
    int lastHandle = 0;
};

} // namespace

Clock &Clock::system()
{
    static SystemClock clock;
    return clock;
}
