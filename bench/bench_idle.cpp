// Wake-ups of the window at rest: the whole process (every thread) with the application's root
// view (splash, workspace, toasts) shown offscreen on the generated state once the splash ended,
// its periodic timers running, counted as context switches (voluntary and not) over a stretch
// of idle time, each against a yardstick: a bare window in a process of its own whose timers
// fire at the periods the program's own timers ask for, each shot doing the least the
// program's does (a small repaint; the live poll's request to the backend), nothing else.
//   idle_wakeups_ratio        wake-ups per second with file locks held and no agent busy (the
//                             tick repaints the locks' times; no backend behind the polls), over
//                             the bare window with the controller's timers (live poll, tick,
//                             activity and git polls); goal at most 2;
//   idle_wakeups_lock_per_s   the first figure, idle_wakeups_bare_per_s the yardstick,
//                             idle_wakeups_free_per_s the same window without locks;
//   idle_wakeups_busy_ratio   the window connected to the test backend as the program is, on the
//                             chat tab with eight agents busy, nothing changing (the live rows'
//                             dots, the tick and the live poll answered by the backend), over
//                             the bare window with the same timers, its live poll asking the
//                             same backend (idle_wakeups_busy_per_s, idle_wakeups_busy_bare_per_s);
//                             goal at most 2.
// The window settles (the splash ends, first paints) before the count starts.
// VELQUORA_IDLE_SECONDS sets the stretch (10 s by default).
#include "bench/support/backend_bench.h"
#include "bench/support/bench_loop.h"
#include "bench/support/state_generator.h"
#include "core/app_controller.h"
#include "core/net/api_client.h"
#include "core/text/i18n.h"
#include "engine/plugins/settings_preferences_store.h"
#include "ui/kit/style.h"
#include "core/model/app_types.h"
#include "ui/onboarding/splash.h"
#include "ui/shell/root_view.h"
#include "ui/work/chat/chat_list.h"
#include "ui/work/chat/chat_list_metrics.h"
#include "tests/support/test_backend.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>
#include <cstdlib>
#include <cstdio>

// The controller's timers as a connection starts them, without a backend behind them.
class AppControllerTestAccess
{
public:
    static void startPolls(AppController &app) { app.startPolls(); }
};

namespace {

// Context switches of every thread of this process so far.
qint64 contextSwitches()
{
    qint64 total = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tasks.filePath(tid + QStringLiteral("/status")));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : f.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                total += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
    }
    return total;
}

void run(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double wakeupsPerSecond(bool locks, int seconds)
{
    QTemporaryDir dir;
    SettingsPreferencesStore prefs(dir.filePath(QStringLiteral("prefs.json")));
    prefs.setString(QStringLiteral("mode"), QStringLiteral("remote"));
    // Tours seen: an open tour is not the idle window this measures.
    for (const QString &id : {QStringLiteral("home"), QStringLiteral("session")})
        prefs.setFlag(QStringLiteral("tour_shown_") + id, true);
    for (const QString &tab : visibleTabs())
        prefs.setFlag(QStringLiteral("tour_shown_tab_") + tab, true);
    AppController app(&prefs, AppController::Services{});

    StateShape shape;
    shape.messages = 200;
    QJsonObject data = generateState(shape);
    if (!locks)
        data.insert(QStringLiteral("fileLocks"), QJsonArray());
    const QJsonObject push{{QStringLiteral("type"), QStringLiteral("state")}, {QStringLiteral("data"), data}};
    app.handleSocketText(QString::fromUtf8(QJsonDocument(push).toJson(QJsonDocument::Compact)));

    RootView root(&app);
    root.resize(1440, 900);
    root.show();
    AppControllerTestAccess::startPolls(app);
    // The window settles (first paints, the splash's end) before counting.
    for (int waited = 0; waited < 15000 && !LaunchSplash::finished().value(); waited += 100)
        run(100);
    if (!LaunchSplash::finished().value()) {
        std::fprintf(stderr, "the splash did not finish\n");
        std::exit(1);
    }
    run(2000);
    const qint64 before = contextSwitches();
    run(seconds * 1000);
    return double(contextSwitches() - before) / seconds;
}

// The window connected to the backend, on the chat tab, with the busy agents' live rows in view.
double busyWakeupsPerSecond(const QString &url, const QString &token, int expectedBusy, int seconds)
{
    QTemporaryDir dir;
    SettingsPreferencesStore prefs(dir.filePath(QStringLiteral("prefs.json")));
    storeReturningUser(prefs, url, token);
    AppController app(&prefs, AppController::Services{});
    app.connect();
    if (!runUntil([&app] { return app.state() != nullptr; }, 60000)) {
        std::fprintf(stderr, "no state arrived\n");
        std::exit(1);
    }
    RootView root(&app);
    root.resize(1440, 900);
    root.show();
    if (!runUntil([] { return LaunchSplash::finished().value(); }, 15000)) {
        std::fprintf(stderr, "the splash did not finish\n");
        std::exit(1);
    }
    app.setTab(QStringLiteral("chat"));
    const bool live = runUntil([&] {
        const ChatList *list = root.findChild<ChatList *>();
        return list && list->live().size() == expectedBusy && list->dotsRunning();
    }, 60000);
    if (!live) {
        std::fprintf(stderr, "the chat did not show the busy agents\n");
        std::exit(1);
    }
    run(2000);
    const qint64 before = contextSwitches();
    run(seconds * 1000);
    return double(contextSwitches() - before) / seconds;
}

// The periods of the controller's own timers (core/connection_polls.cpp): live poll, tick,
// activity poll, git poll; and the live rows' dots.
const QStringList controllerTimers = {QStringLiteral("800"), QStringLiteral("1000"), QStringLiteral("1500"),
                                      QStringLiteral("5000")};
const QString dotsTimer = QString::number(ChatListMetrics::dotsFrameMs);

// The yardstick: a bare window whose timers fire at the given periods ("800" or, for the live
// poll, "800:live": the shot asks the backend at `url` for the live map of session `sid`, one
// request at a time, as the program's poll does), each shot repainting a corner of the window.
double bareWakeupsPerSecond(const QStringList &periods, const QString &url, const QString &token, const QString &sid,
                            int seconds)
{
    QWidget window;
    window.resize(1440, 900);
    window.show();
    std::unique_ptr<ApiClient> api;
    if (!url.isEmpty())
        api = std::make_unique<ApiClient>(url, token);
    bool loading = false;
    std::vector<std::unique_ptr<QTimer>> timers;
    for (const QString &period : periods) {
        auto timer = std::make_unique<QTimer>();
        timer->setInterval(period.section(QLatin1Char(':'), 0, 0).toInt());
        const bool live = period.endsWith(QLatin1String(":live"));
        QObject::connect(timer.get(), &QTimer::timeout, &window, [&, live] {
            window.update(0, 0, 24, 8);
            if (!live || !api || loading)
                return;
            loading = true;
            api->get(QStringLiteral("/api/live"), {{QStringLiteral("session_id"), sid}})
                ->then(&window, [&loading](const QJsonValue &) { loading = false; },
                       [&loading](const ApiException &) { loading = false; });
        });
        timer->start();
        timers.push_back(std::move(timer));
    }
    run(2000);
    const qint64 before = contextSwitches();
    run(seconds * 1000);
    return double(contextSwitches() - before) / seconds;
}

constexpr int busyAgentCount = 8;

} // namespace

// Each case runs in a process of its own (this program again, with "--case lock" or "--case
// free"), so that nothing of one window's life is left in the other's.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const int seconds = qEnvironmentVariableIntValue("VELQUORA_IDLE_SECONDS") > 0
        ? qEnvironmentVariableIntValue("VELQUORA_IDLE_SECONDS")
        : 10;
    const QStringList args = QCoreApplication::arguments();
    if (args.size() >= 3 && args.at(1) == QLatin1String("--case")) {
        I18n::load();
        ThemeManager::instance().applyTo(&qapp);
        if (args.size() == 5 && args.at(2) == QLatin1String("busy"))
            std::printf("%.3f\n", busyWakeupsPerSecond(args.at(3), args.at(4), busyAgentCount, seconds));
        else if (args.size() >= 6 && args.at(2) == QLatin1String("bare"))
            std::printf("%.3f\n", bareWakeupsPerSecond(args.mid(6), args.at(3), args.at(4), args.at(5), seconds));
        else
            std::printf("%.3f\n", wakeupsPerSecond(args.at(2) == QLatin1String("lock"), seconds));
        return 0;
    }
    const auto measure = [](const QString &which) {
        return figureOfChild({QStringLiteral("--case"), which}, 120000);
    };
    const double free = measure(QStringLiteral("free"));
    const double locked = measure(QStringLiteral("lock"));
    const double bare = figureOfChild(QStringList{QStringLiteral("--case"), QStringLiteral("bare"), QString(), QString(),
                                                  QString()} + controllerTimers,
                                      120000);
    // The busy case's backend runs in this process's child, not in the measured one.
    TestBackend backend(QStringLiteral("idle-bench-token"));
    if (!backend.start()) {
        std::fprintf(stderr, "the test backend did not start: %s\n", qPrintable(backend.errorString()));
        return 1;
    }
    StateShape shape;
    shape.messages = 200;
    const QJsonObject state = generateState(shape);
    if (!backend.loadState(modelOf(state, busyAgents(busyAgentCount, QDateTime::currentMSecsSinceEpoch())))) {
        std::fprintf(stderr, "the state was not loaded: %s\n", qPrintable(backend.errorString()));
        return 1;
    }
    const double busy = figureOfChild(
        {QStringLiteral("--case"), QStringLiteral("busy"), backend.url().toString(), backend.token()}, 180000);
    QStringList busyTimers = controllerTimers;
    busyTimers[0] += QStringLiteral(":live");
    busyTimers.append(dotsTimer);
    const double busyBare = figureOfChild(QStringList{QStringLiteral("--case"), QStringLiteral("bare"),
                                                      backend.url().toString(), backend.token(),
                                                      state.value(QStringLiteral("sessionId")).toString()}
                                              + busyTimers,
                                          120000);
    std::printf("idle_wakeups_ratio: %.3f\n", locked / std::max(bare, 1e-6));
    std::printf("idle_wakeups_lock_per_s: %.1f\n", locked);
    std::printf("idle_wakeups_bare_per_s: %.1f\n", bare);
    std::printf("idle_wakeups_free_per_s: %.1f\n", free);
    std::printf("idle_wakeups_busy_ratio: %.3f\n", busy / std::max(busyBare, 1e-6));
    std::printf("idle_wakeups_busy_per_s: %.1f\n", busy);
    std::printf("idle_wakeups_busy_bare_per_s: %.1f\n", busyBare);
    return 0;
}
