#pragma once
// The launch yardsticks' side of the start-up probe: one line "window_painted <CLOCK_MONOTONIC ms>"
// appended to the file VELQUORA_LAUNCH_PROBE names, written on the event loop's turn after the
// paint, as the application's own probe does (ui/shell/launch_probe.h).
#include <QFile>
#include <QObject>
#include <QTimer>

#include <ctime>

inline void reportPaintedSoon(QObject *context)
{
    QTimer::singleShot(0, context, [] {
        QFile file(qEnvironmentVariable("VELQUORA_LAUNCH_PROBE"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        timespec ts {};
        ::clock_gettime(CLOCK_MONOTONIC, &ts);
        const double ms = double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
        file.write("window_painted " + QByteArray::number(ms, 'f', 3) + '\n');
    });
}
