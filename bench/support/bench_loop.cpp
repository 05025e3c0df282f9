#include "bench/support/bench_loop.h"

#include "core/app_controller.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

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

double figureOfChild(const QStringList &args, int timeoutMs)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), args);
    if (!child.waitForFinished(timeoutMs) || child.exitCode() != 0) {
        std::fprintf(stderr, "the case %s failed\n", qPrintable(args.join(QLatin1Char(' '))));
        std::exit(1);
    }
    return child.readAllStandardOutput().trimmed().toDouble();
}
