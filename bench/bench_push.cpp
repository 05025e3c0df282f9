// Handling dashboard state pushes in the controller, each figure against the bare
// QJsonDocument::fromJson of the same bytes measured in the same run (medians):
//   push_apply_ratio  a push handled on the calling thread (handleSocketText: decode, apply, notify)
//   push_ui_ratio     UI-thread CPU time of a push that appends one message, from the frame handed
//                     over as the socket hands it until the views are idle again
//   push_cpu_ratio    CPU time of that push on every thread of the process
//   push_full_ratio   CPU time on every thread of a push where every section changed (a session switch)
//   push_stall_ratio  the longest busy stretch of the UI thread's event loop (its CPU time; the
//                     wall-clock figure beside it) while 20 pushes of the 10,000-message state
//                     arrive, over the bare parse of that state
// on the reference state (5,000 messages) and on a 10,000-message one.
// Times are CPU times of the threads named (the stall excepted), so that a machine shared with
// other work tilts the ratios little; the absolute figures are printed beside them.

#include "bench/support/bench_frames.h"
#include "bench/support/bench_loop.h"
#include "bench/support/state_generator.h"
#include "core/app_controller.h"

#include "engine/plugins/settings_preferences_store.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

double cpuSeconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

volatile quint64 sink = 0;

// Waits without spinning until the controller has notified once more.
void waitForNotification(AppController &app, quint64 after)
{
    while (app.revisions().any == after)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    drain();
}

struct Figures {
    qsizetype bytes = 0;
    double parse = 0;
    double apply = 0;
    double ui = 0;
    double cpu = 0;
    double full = 0;
    double stall = 0;    // wall clock, preemption by other work on the machine included
    double stallCpu = 0; // the UI thread's own CPU time in its longest busy stretch
};

Figures measure(const StateShape &shape, bool withStall)
{
    const QJsonObject base = generateState(shape);
    // Pushes that each append one message to the one before.
    const int rounds = 21;
    std::vector<QString> appends;
    for (int i = 0; i <= rounds + 2; ++i)
        appends.push_back(stateFrame(withMoreMessages(base, i)));
    StateShape other = shape;
    other.seed += 7;
    QJsonObject otherData = generateState(other);
    otherData.insert(QStringLiteral("sessionId"), QStringLiteral("another-session"));
    const QString switched = stateFrame(otherData);
    const QByteArray bytes = appends.front().toUtf8();

    QTemporaryDir dir;
    SettingsPreferencesStore prefs(dir.filePath(QStringLiteral("prefs.json")));
    AppController app(&prefs, {});

    Figures f;
    f.bytes = bytes.size();
    std::vector<double> parse, apply, ui, cpu, full;
    // CPU time throughout (the parse too), so that other work on a shared machine does not
    // tilt the ratios.
    for (int round = 0; round < rounds + 2; ++round) {
        double t = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const QJsonDocument doc = QJsonDocument::fromJson(bytes);
        parse.push_back(cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - t);
        sink = sink + quint64(doc.object().size());

        // On the calling thread, alternating two states (every message list differs by one).
        t = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        app.handleSocketText(appends[size_t(round % 2)]);
        apply.push_back(cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - t);
    }
    // Through the decoder's thread: the state, one message more, then another session (every
    // section changed), and back (every section changed again).
    const auto receive = [&app](const QString &frame, std::vector<double> *all, std::vector<double> *uiOnly) {
        const quint64 before = app.revisions().any;
        const double cpu0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double ui0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        app.receiveSocketText(frame);
        waitForNotification(app, before);
        // The push is over once the state it replaced is let go on the decoder's thread: else
        // a switched session's history would be freed in the next push's time.
        app.waitForDecoder();
        if (uiOnly)
            uiOnly->push_back(cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - ui0);
        if (all)
            all->push_back(cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0);
    };
    app.waitForDecoder();
    receive(switched, nullptr, nullptr);
    for (int round = 0; round < rounds; ++round) {
        // The bare parse again between the pushes, so that a machine whose speed drifts
        // tilts both sides of the ratios alike.
        const double t = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const QJsonDocument doc = QJsonDocument::fromJson(bytes);
        parse.push_back(cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - t);
        sink = sink + quint64(doc.object().size());
        receive(appends[0], &full, nullptr);
        receive(appends[1], &cpu, &ui);
        receive(switched, &full, nullptr);
    }

    if (withStall) {
        // The event loop's busy stretches (awake until about to block) while pushes arrive at
        // the socket's pace.
        double longest = 0;
        double longestCpu = 0;
        QElapsedTimer busy;
        double busyCpu = 0;
        auto *dispatcher = QCoreApplication::eventDispatcher();
        const auto a = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [&busy, &busyCpu] {
            if (!busy.isValid()) {
                busy.start();
                busyCpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            }
        });
        const auto b = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [&] {
            if (busy.isValid()) {
                longest = std::max(longest, double(busy.nsecsElapsed()) * 1e-9);
                longestCpu = std::max(longestCpu, cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - busyCpu);
            }
            busy.invalidate();
        });
        for (int i = 0; i < 20; ++i) {
            const quint64 before = app.revisions().any;
            app.receiveSocketText(appends[size_t(2 + i % rounds)]);
            waitForNotification(app, before);
        }
        QObject::disconnect(a);
        QObject::disconnect(b);
        f.stall = longest;
        f.stallCpu = longestCpu;
    }

    f.parse = median(parse);
    f.apply = median(std::vector<double>(apply.begin() + 2, apply.end()));
    f.ui = median(ui);
    f.cpu = median(cpu);
    f.full = median(full);
    return f;
}

void print(const char *suffix, const Figures &f, bool withStall)
{
    std::printf("push_bytes%s: %lld\n", suffix, static_cast<long long>(f.bytes));
    std::printf("push_parse_ms%s: %.2f\n", suffix, f.parse * 1000.0);
    std::printf("push_apply_ms%s: %.2f\n", suffix, f.apply * 1000.0);
    std::printf("push_apply_ratio%s: %.3f\n", suffix, f.apply / f.parse);
    std::printf("push_ui_ms%s: %.3f\n", suffix, f.ui * 1000.0);
    std::printf("push_ui_ratio%s: %.3f\n", suffix, f.ui / f.parse);
    std::printf("push_cpu_ms%s: %.2f\n", suffix, f.cpu * 1000.0);
    std::printf("push_cpu_ratio%s: %.3f\n", suffix, f.cpu / f.parse);
    std::printf("push_full_ms%s: %.2f\n", suffix, f.full * 1000.0);
    std::printf("push_full_ratio%s: %.3f\n", suffix, f.full / f.parse);
    if (withStall) {
        std::printf("push_stall_wall_ms%s: %.2f\n", suffix, f.stall * 1000.0);
        std::printf("push_stall_wall_ratio%s: %.3f\n", suffix, f.stall / f.parse);
        std::printf("push_stall_ms%s: %.2f\n", suffix, f.stallCpu * 1000.0);
        std::printf("push_stall_ratio%s: %.3f\n", suffix, f.stallCpu / f.parse);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication qapp(argc, argv);
    print("", measure(StateShape{}, false), false);
    StateShape large;
    large.messages = 10000;
    large.sessions = 500;
    print("_10k", measure(large, true), true);
    return 0;
}
