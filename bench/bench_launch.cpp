// Start-up time: from exec to the first painted workspace, over a bare window's exec to its
// first paint, both measured in this run on this machine.
//   launch_ms        the velquora program, pointed at the test backend serving the reference
//                    state (bench/support/state_generator.h), through the user's preferences file
//                    of a private home: exec to the first frame of the workspace with the state;
//   launch_bare_ms   launch_bare_window, a Qt Widgets window with nothing in it: exec to first paint;
//   launch_ratio     the first over the second;
//   launch_bare_client_ms
//                    launch_bare_client, the least any Qt client of the dashboard does before it
//                    can show a state: it opens the socket, shows a bare window, parses the first
//                    state frame whole with QJsonDocument and paints again: exec to that paint;
//   launch_client_ratio
//                    launch_ms over launch_bare_client_ms: what the start costs beyond receiving
//                    and parsing the state at all (the goal: at most 1.5);
//   launch_first_frame_ms
//                    exec of the program to the first frame the person sees (the splash over the
//                    connect screen or the workspace), reported as "first_painted";
//   launch_first_frame_ratio
//                    that over launch_bare_ms (the goal: at most 2).
// launch_ratio is printed for reference: no client that receives and parses a state of megabytes
// first can come near an empty window.
// The programs report their frames through the start-up probe (VELQUORA_LAUNCH_PROBE, see
// ui/shell/launch_probe.h), which gives the monotonic clock's reading; the elapsed time is taken
// against the reading just before the program is started. Each figure is the median of
// VELQUORA_LAUNCH_RUNS runs (5 by default), the three programs taking turns, after one
// unmeasured warm-up of each. Every program runs with QT_QPA_PLATFORM=offscreen, or on the X
// display with VELQUORA_LAUNCH_PLATFORM=xcb (scripts/bench does both, the second in an Xvfb),
// whose figures are named launch_xcb_ms, launch_xcb_bare_ms, launch_xcb_ratio and so on.
// VELQUORA_LAUNCH_WRAP (a command and its arguments, split at spaces) runs the velquora program
// (not the bare window) under a tool, e.g. "perf record -g -o /tmp/launch.data" to see where the
// start spends its time; VELQUORA_LAUNCH_PROGRAM times another build of the program (its
// application library beside it), e.g. an older one against this one on the same load.
#include "bench/support/backend_bench.h"
#include "bench/support/state_generator.h"
#include "engine/plugins/settings_preferences_store.h"
#include "tests/support/test_backend.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include <sys/stat.h>

namespace {

constexpr int waitLimitMs = 60000;

double monotonicMs()
{
    timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

[[noreturn]] void fail(const QString &why)
{
    std::fprintf(stderr, "bench_launch: %s\n", qPrintable(why));
    std::exit(1);
}

// A home of its own: nothing of this machine's user (preferences, window frame, keyring,
// running instance) reaches the programs.
QProcessEnvironment privateEnvironment(const QString &root, const QString &probe)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // VELQUORA_LAUNCH_PLATFORM=xcb times both programs on the X display (an Xvfb, say) instead
    // of offscreen: a real window pays for the display connection, fonts and the first expose.
    const QString platform = qEnvironmentVariable("VELQUORA_LAUNCH_PLATFORM", QStringLiteral("offscreen"));
    for (const QString &name : {QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("DISPLAY"),
                                QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("XDG_CONFIG_DIRS"),
                                QStringLiteral("QT_QPA_PLATFORMTHEME"), QStringLiteral("QT_STYLE_OVERRIDE")})
        if (!(name == QLatin1String("DISPLAY") && platform == QLatin1String("xcb")))
            env.remove(name);
    const QDir dir(root);
    const auto sub = [&](const QString &name) {
        dir.mkpath(name);
        return dir.filePath(name);
    };
    env.insert(QStringLiteral("HOME"), sub(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), sub(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), sub(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), sub(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_STATE_HOME"), sub(QStringLiteral("state")));
    const QString runtime = sub(QStringLiteral("runtime"));
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    env.insert(QStringLiteral("VELQUORA_LAUNCH_PROBE"), probe);
    return env;
}

// The preferences a returning user has: the remote server with its token, setup and tours done.
void writePreferences(const QString &configHome, const TestBackend &backend)
{
    SettingsPreferencesStore prefs(configHome + QStringLiteral("/velquora/preferences.json"));
    storeReturningUser(prefs, backend.url().toString(), backend.token());
}

// Starts program and waits for its probe line `until`; the milliseconds from just before the
// start to each frame it reported by then, by event. The program is stopped afterwards
// (terminated, killed when it lingers).
QHash<QByteArray, double> timeToFrames(const QString &program, const QProcessEnvironment &env, const QString &probe,
                                      const QByteArray &until, const QStringList &wrap = {})
{
    QFile::remove(probe);
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.setStandardOutputFile(QProcess::nullDevice());
    QStringList command = wrap;
    command.append(program);
    const double started = monotonicMs();
    child.start(command.takeFirst(), command);
    if (!child.waitForStarted(10000))
        fail(QStringLiteral("%1 did not start: %2").arg(program, child.errorString()));
    // A failing run leaves no program behind (fail() ends this process without unwinding).
    const auto abandon = [&child](const QString &why) {
        child.kill();
        child.waitForFinished(5000);
        fail(why);
    };
    QElapsedTimer waited;
    waited.start();
    QHash<QByteArray, double> frames;
    while (!frames.contains(until)) {
        if (child.state() == QProcess::NotRunning)
            fail(QStringLiteral("%1 ended (code %2) before its first frame").arg(program).arg(child.exitCode()));
        if (waited.elapsed() > waitLimitMs)
            abandon(QStringLiteral("%1 painted nothing within %2 ms").arg(program).arg(waitLimitMs));
        // Only whole lines count: the program may be writing one right now.
        QFile file(probe);
        if (file.open(QIODevice::ReadOnly)) {
            for (QByteArray read = file.readLine(); read.endsWith('\n'); read = file.readLine()) {
                const QList<QByteArray> parts = read.trimmed().split(' ');
                bool ok = false;
                const double painted = parts.size() == 2 ? parts.at(1).toDouble(&ok) : 0;
                if (!ok)
                    abandon(QStringLiteral("unreadable probe line: %1").arg(QString::fromUtf8(read)));
                frames.insert(parts.at(0), painted - started);
            }
        }
        // Also what notices the program's end.
        if (!frames.contains(until))
            child.waitForFinished(2);
    }
    child.terminate();
    if (!child.waitForFinished(10000)) {
        child.kill();
        child.waitForFinished(5000);
    }
    return frames;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = qEnvironmentVariableIntValue("VELQUORA_LAUNCH_RUNS") > 0
        ? qEnvironmentVariableIntValue("VELQUORA_LAUNCH_RUNS")
        : 5;

    TestBackend backend(QStringLiteral("launch-bench-token"));
    if (!backend.start())
        fail(QStringLiteral("the test backend did not start: %1").arg(backend.errorString()));
    if (!backend.loadState(modelOf(generateState())))
        fail(QStringLiteral("the state was not loaded: %1").arg(backend.errorString()));

    QTemporaryDir root;
    if (!root.isValid())
        fail(QStringLiteral("no temporary folder"));
    const QString probe = root.filePath(QStringLiteral("probe.txt"));
    const QProcessEnvironment env = privateEnvironment(root.path(), probe);
    writePreferences(env.value(QStringLiteral("XDG_CONFIG_HOME")), backend);

    const QString launchProgram = qEnvironmentVariableIsEmpty("VELQUORA_LAUNCH_PROGRAM")
        ? QStringLiteral(VELQUORA_PROGRAM)
        : qEnvironmentVariable("VELQUORA_LAUNCH_PROGRAM");
    const QString bareProgram = QStringLiteral(BARE_WINDOW_PROGRAM);
    const QString clientProgram = QStringLiteral(BARE_CLIENT_PROGRAM);
    // Only the bare client is told the socket's address (with its token): the program reads
    // its server from the preferences, as a returning user's does.
    QProcessEnvironment clientEnv = env;
    clientEnv.insert(QStringLiteral("VELQUORA_LAUNCH_SOCKET"), backend.wsUrl().toString());
    const QStringList wrap = qEnvironmentVariable("VELQUORA_LAUNCH_WRAP").split(u' ', Qt::SkipEmptyParts);
    const QByteArray workspace("workspace_painted"), first("first_painted"), window("window_painted");
    timeToFrames(launchProgram, env, probe, workspace, wrap);
    timeToFrames(bareProgram, env, probe, window);
    timeToFrames(clientProgram, clientEnv, probe, window);
    std::vector<double> launch;
    std::vector<double> firstFrame;
    std::vector<double> bare;
    std::vector<double> client;
    for (int i = 0; i < runs; ++i) {
        const QHash<QByteArray, double> frames = timeToFrames(launchProgram, env, probe, workspace, wrap);
        if (!frames.contains(first))
            fail(QStringLiteral("the program reported its workspace but no first frame"));
        launch.push_back(frames.value(workspace));
        firstFrame.push_back(frames.value(first));
        bare.push_back(timeToFrames(bareProgram, env, probe, window).value(window));
        client.push_back(timeToFrames(clientProgram, clientEnv, probe, window).value(window));
    }
    const double launchMs = median(launch);
    const double firstMs = median(firstFrame);
    const double bareMs = median(bare);
    const double clientMs = median(client);
    // Figures on a real display are named apart (launch_xcb_ms, ...): they pay for the display.
    const QString platform = env.value(QStringLiteral("QT_QPA_PLATFORM"));
    const QByteArray tag = platform == QLatin1String("offscreen") ? QByteArray() : "_" + platform.toLatin1();
    std::printf("launch%s_ms: %.1f\n", tag.constData(), launchMs);
    std::printf("launch%s_bare_ms: %.1f\n", tag.constData(), bareMs);
    std::printf("launch%s_ratio: %.3f\n", tag.constData(), launchMs / std::max(bareMs, 1e-6));
    std::printf("launch%s_bare_client_ms: %.1f\n", tag.constData(), clientMs);
    std::printf("launch%s_client_ratio: %.3f\n", tag.constData(), launchMs / std::max(clientMs, 1e-6));
    std::printf("launch%s_first_frame_ms: %.1f\n", tag.constData(), firstMs);
    std::printf("launch%s_first_frame_ratio: %.3f\n", tag.constData(), firstMs / std::max(bareMs, 1e-6));
    return 0;
}
