#include "bench/support/bench_loop.h"

#include "core/app_controller.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

void drain()
{
    // Work that is done comes to an end within a few rounds; a view that asks for another paint
    // from each paint (or a timer of no delay that keeps firing) never does. Such a benchmark
    // stops with a message instead of hanging.
    constexpr int roundLimit = 2000;
    QCoreApplication::sendPostedEvents();
    for (int round = 0; QCoreApplication::eventDispatcher()->processEvents(QEventLoop::AllEvents); ++round) {
        if (round == roundLimit) {
            std::fprintf(stderr,
                         "%s: the event loop still had work after %d rounds: a view keeps repainting itself "
                         "(or a timer of no delay keeps firing)\n",
                         qPrintable(QCoreApplication::applicationName()), roundLimit);
            std::exit(1);
        }
        QCoreApplication::sendPostedEvents();
    }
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
    // A frame the controller refuses never brings a new state: say so rather than wait for ever.
    QElapsedTimer waited;
    waited.start();
    QTimer wake;  // wakes the wait now and then to look at the clock
    wake.start(1000);
    while (app.revisions().state == before) {
        if (waited.elapsed() > 60000) {
            std::fprintf(stderr, "%s: a pushed frame was not applied within 60 s\n",
                         qPrintable(QCoreApplication::applicationName()));
            std::exit(1);
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    drain();
}

double figureOfChild(const QStringList &args, int timeoutMs)
{
    return figuresOfChild(args, timeoutMs).front();
}

std::vector<double> figuresOfChild(const QStringList &args, int timeoutMs, const std::function<void()> &whileRunning,
                                   int periodMs)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), args);
    const auto failed = [&child, &args] {
        const QString how = child.state() != QProcess::NotRunning ? QStringLiteral("still running")
            : child.exitStatus() == QProcess::CrashExit          ? QStringLiteral("crashed")
                                                                 : QStringLiteral("exit code %1").arg(child.exitCode());
        std::fprintf(stderr, "the case %s failed (%s)\n", qPrintable(args.join(QLatin1Char(' '))), qPrintable(how));
        child.kill();
        child.waitForFinished(5000);
        std::exit(1);
    };
    QElapsedTimer waited;
    waited.start();
    if (whileRunning && periodMs > 0) {
        while (!child.waitForFinished(periodMs)) {
            // `whileRunning` may run an event loop of its own, which can see the case end; the
            // wait then answers false for a case that is over, and its exit says how it went.
            if (child.state() == QProcess::NotRunning)
                break;
            if (waited.elapsed() > timeoutMs)
                failed();
            whileRunning();
        }
    } else if (!child.waitForFinished(timeoutMs)) {
        failed();
    }
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        failed();
    std::vector<double> figures;
    for (const QByteArray &word : child.readAllStandardOutput().simplified().split(' ')) {
        bool ok = false;
        const double value = word.toDouble(&ok);
        if (ok)
            figures.push_back(value);
    }
    if (figures.empty())
        failed();
    return figures;
}
