#include "bench/support/bench_loop.h"

#include "core/app_controller.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

#include <algorithm>

void drain()
{
    QCoreApplication::sendPostedEvents();
    while (QCoreApplication::eventDispatcher()->processEvents(QEventLoop::AllEvents))
        QCoreApplication::sendPostedEvents();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int benchRounds(int fallback)
{
    const int rounds = qEnvironmentVariableIntValue("VELQUORA_BENCH_ROUNDS");
    return rounds > 0 ? rounds : fallback;
}

void receivePush(AppController &app, const QString &frame)
{
    const quint64 before = app.revisions().state;
    app.receiveSocketText(frame);
    while (app.revisions().state == before)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    drain();
}
