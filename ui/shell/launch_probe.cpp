#include "ui/shell/launch_probe.h"

#include <QFile>
#include <QTimer>

#include <ctime>

namespace {

QString probePath()
{
    static const QString path = qEnvironmentVariable("VELQUORA_LAUNCH_PROBE");
    return path;
}

bool reported = false;

double monotonicMs()
{
    timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

} // namespace

namespace LaunchProbe {

bool armed()
{
    static const bool on = !probePath().isEmpty();
    return on && !reported;
}

void framePainted(QObject *context, const char *event)
{
    if (!armed())
        return;
    reported = true;
    const QByteArray name(event);
    QTimer::singleShot(0, context, [name] {
        QFile file(probePath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        file.write(name + ' ' + QByteArray::number(monotonicMs(), 'f', 3) + '\n');
    });
}

} // namespace LaunchProbe
