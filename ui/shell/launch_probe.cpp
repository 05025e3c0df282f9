/*
 * Appends one timed line per named event to the probe file. The list of reported events, shared by
 * armed and framePainted, is what limits each event to one line per process.
 */
#include "ui/shell/launch_probe.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QTimer>

#include <ctime>

namespace {

QString probePath()
{
    static const QString path = qEnvironmentVariable("VELQUORA_LAUNCH_PROBE");
    return path;
}

// The events reported so far; a handful at most.
QList<QByteArray> &reported()
{
    static QList<QByteArray> events;
    return events;
}

double monotonicMs()
{
    timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    // For example 5 s and 250000000 ns give 5250.0.
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

} // namespace

namespace LaunchProbe {

bool armed(const char *event)
{
    static const bool on = !probePath().isEmpty();
    return on && !reported().contains(QByteArray(event));
}

void framePainted(QObject *context, const char *event)
{
    if (!armed(event))
        return;
    const QByteArray name(event);
    // Recorded before the timer fires, so a second paint in the same turn queues no second line.
    reported().append(name);
    QTimer::singleShot(0, context, [name] {
        QFile file(probePath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        file.write(name + ' ' + QByteArray::number(monotonicMs(), 'f', 3) + '\n');
    });
}

} // namespace LaunchProbe
