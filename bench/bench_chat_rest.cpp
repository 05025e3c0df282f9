// The chat at rest, in the real window (the root view, shown offscreen) connected to the test
// backend as the program is: the scale state (10,000 messages, 40 agents, 16 of them busy),
// the backend pushing that unchanged state every 500 ms as it does under load, and its live
// poll answering the same busy agents, whose live rows fill the chat below the last message
// with the list pinned at its end. Nothing changes; only the dots animate.
//   chat_rest_cpu_ratio       process CPU per second (every thread) with the chat shown, over
//                             the same window showing the terminal tab;
//   chat_rest_cpu_ms_per_s    the first, chat_rest_terminal_cpu_ms_per_s the second;
//   chat_rest_paints_per_s    paints of the chat list's viewport per second, beside
//   chat_rest_dots_per_s      the frames of the live rows' dots per second.
// Each case runs in a process of its own (this program again with "--case chat|terminal"),
// VELQUORA_BENCH_ROUNDS times each (3 by default), the two taking turns; the figures are medians.
// VELQUORA_REST_SECONDS sets the measured stretch of each case (8 s by default).
#include "bench/support/backend_bench.h"
#include "bench/support/bench_loop.h"
#include "bench/support/state_generator.h"
#include "core/app_controller.h"
#include "core/text/i18n.h"
#include "engine/plugins/settings_preferences_store.h"
#include "tests/support/test_backend.h"
#include "ui/kit/style.h"
#include "ui/onboarding/splash.h"
#include "ui/shell/root_view.h"
#include "ui/work/chat/chat_list.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int busyCount = 16;
constexpr int pushPeriodMs = 500;
constexpr int waitLimitMs = 60000;

[[noreturn]] void fail(const char *why)
{
    std::fprintf(stderr, "bench_chat_rest: %s\n", why);
    std::exit(1);
}

// Counts the paints a widget receives.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// One case: the window connected to the backend on one tab, settled, then measured. Prints
// "<cpu ms per s> <paints per s> <dot frames per s>".
int runCase(const QString &tab, const QString &url, const QString &token, int seconds)
{
    I18n::load();
    ThemeManager::instance().applyTo(qApp);
    QTemporaryDir dir;
    SettingsPreferencesStore prefs(dir.filePath(QStringLiteral("prefs.json")));
    storeReturningUser(prefs, url, token);
    AppController app(&prefs, AppController::Services{});
    app.connect();
    if (!runUntil([&app] { return app.state() != nullptr; }, waitLimitMs))
        fail("no state arrived");
    RootView root(&app);
    root.resize(1440, 900);
    root.show();
    if (!runUntil([] { return LaunchSplash::finished().value(); }, waitLimitMs))
        fail("the splash did not finish");
    app.setTab(tab);
    ChatList *list = nullptr;
    if (tab == QLatin1String("chat")) {
        const bool shown = runUntil([&] {
            list = root.findChild<ChatList *>();
            return list && list->live().size() == busyCount;
        }, waitLimitMs);
        if (!shown)
            fail("the chat did not show the busy agents");
    }
    runFor(2000);
    if (list) {
        // The state this measures: pinned at the end, no message row in view.
        const auto [first, last] = list->visibleRows();
        if (!list->pinned() || last >= first)
            fail("the live rows do not fill the chat's view");
    }
    PaintCounter counter;
    if (list)
        list->viewport()->installEventFilter(&counter);
    const quint64 frames = list ? list->dotFrames() : 0;
    const double cpu = processCpuMs();
    runFor(seconds * 1000);
    const double spent = processCpuMs() - cpu;
    const double dots = list ? double(list->dotFrames() - frames) : 0.0;
    std::printf("%.3f %.3f %.3f\n", spent / seconds, counter.paints / double(seconds), dots / seconds);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const int seconds = qEnvironmentVariableIntValue("VELQUORA_REST_SECONDS") > 0
        ? qEnvironmentVariableIntValue("VELQUORA_REST_SECONDS")
        : 8;
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 5 && args.at(1) == QLatin1String("--case"))
        return runCase(args.at(2), args.at(3), args.at(4), seconds);

    TestBackend backend(QStringLiteral("chat-rest-bench-token"));
    if (!backend.start())
        fail(qPrintable(QStringLiteral("the test backend did not start: %1").arg(backend.errorString())));
    StateShape shape;
    shape.messages = 10000;
    const QJsonObject state = generateState(shape);
    if (!backend.loadState(modelOf(state, busyAgents(busyCount, QDateTime::currentMSecsSinceEpoch()))))
        fail(qPrintable(QStringLiteral("the state was not loaded: %1").arg(backend.errorString())));

    const auto measure = [&](const QString &tab) {
        return figuresOfChild({QStringLiteral("--case"), tab, backend.url().toString(), backend.token()},
                              (seconds + 120) * 1000, [&backend] { backend.pushState(); }, pushPeriodMs);
    };
    std::vector<double> chatCpu, terminalCpu, paints, dots;
    const int rounds = benchRounds(3);
    for (int round = 0; round < rounds; ++round) {
        // In turns, each first every other round: a machine whose load drifts tilts both alike.
        std::vector<double> chat, terminal;
        if (round % 2) {
            terminal = measure(QStringLiteral("terminal"));
            chat = measure(QStringLiteral("chat"));
        } else {
            chat = measure(QStringLiteral("chat"));
            terminal = measure(QStringLiteral("terminal"));
        }
        if (chat.size() < 3 || terminal.empty())
            fail("a case printed too few figures");
        chatCpu.push_back(chat[0]);
        paints.push_back(chat[1]);
        dots.push_back(chat[2]);
        terminalCpu.push_back(terminal[0]);
    }
    const double chat = median(chatCpu), terminal = median(terminalCpu);
    std::printf("chat_rest_cpu_ratio: %.3f\n", chat / std::max(terminal, 1e-6));
    std::printf("chat_rest_paints_per_s: %.2f\n", median(paints));
    std::printf("chat_rest_dots_per_s: %.2f\n", median(dots));
    std::printf("chat_rest_cpu_ms_per_s: %.2f\n", chat);
    std::printf("chat_rest_terminal_cpu_ms_per_s: %.2f\n", terminal);
    return 0;
}
