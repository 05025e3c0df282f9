// The workspace window's view work, measured with the whole window shown offscreen, in CPU
// time of the UI thread:
//   tick_ms       the controller's one-second tick while one agent is busy (its live row shows
//                 the elapsed time) and files are locked, from its notification until the event
//                 queue is idle (layout and painting included), the first tick after the pushes
//                 (the two windows take that place in turns);
//   push_view_ms  a state push that changes one agent's task state and one session's
//                 last_active_at, from the moment the new
//                 state is in the controller until the event queue is idle (decoding is
//                 measured by bench_state_decode);
// each with 500 sessions, 40 agents and 5,000 messages loaded, and the ratios against the same
// with 5 sessions and 50 messages. A ratio near 1 means the view cost does not grow with history.
// Pushes arrive as the socket's do, decoded on the decoder's thread. The two windows take
// their steps in turns; the figures are medians of VELQUORA_BENCH_ROUNDS (200) rounds.
#include "bench/support/bench_app.h"
#include "bench/support/bench_loop.h"
#include "bench/support/state_generator.h"
#include "bench/support/timed_controller.h"
#include "core/app_controller.h"
#include "ui/shell/shell.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <vector>

// The controller's own one-second tick, revisions and all, as its timer raises it, and live
// activity without a backend.
class AppControllerTestAccess
{
public:
    static void tick(AppController &app) { app.onTick(); }
    static void setLive(AppController &app, const QMap<qint64, LiveActivity> &live)
    {
        app.m_liveMap = live;
        app.m_liveSid = app.sid();
        app.m_liveAt.start();
        app.notify(Change::Live);
    }
    static quint64 tickRevision(const AppController &app) { return app.revisions().tick; }
};

namespace {

// Two pushes of one state that differ only in the first agent's task state.
struct Pushes {
    QString a, b;
};

Pushes makePushes(const StateShape &shape)
{
    QJsonObject data = generateState(shape);
    auto variant = [&data](const QString &taskState) {
        QJsonObject d = data;
        QJsonArray slots = d.value(QStringLiteral("slots")).toArray();
        QJsonObject first = slots.at(0).toObject();
        first.insert(QStringLiteral("task_state"), taskState);
        slots.replace(0, first);
        d.insert(QStringLiteral("slots"), slots);
        // The session list sees a session active again (its order stays).
        QJsonArray sessions = d.value(QStringLiteral("sessions")).toArray();
        QJsonObject session = sessions.at(0).toObject();
        const qint64 active = session.value(QStringLiteral("last_active_at")).toInteger();
        session.insert(QStringLiteral("last_active_at"), active + (taskState == QStringLiteral("idle") ? 1 : 0));
        sessions.replace(0, session);
        d.insert(QStringLiteral("sessions"), sessions);
        const QJsonObject push{{QStringLiteral("type"), QStringLiteral("state")}, {QStringLiteral("data"), d}};
        return QString::fromUtf8(QJsonDocument(push).toJson(QJsonDocument::Compact));
    };
    return {variant(QStringLiteral("working")), variant(QStringLiteral("idle"))};
}

// One window with its own controller and state, the first agent busy (the tick has its elapsed
// time to show). The two runs (large and small) live side by side and take their timed steps
// in turns, so that a machine whose speed drifts tilts both alike.
class ShellRun
{
public:
    explicit ShellRun(const StateShape &shape)
        : m_pushes(makePushes(shape))
    {
        app().handleSocketText(m_pushes.a);
        m_shell = std::make_unique<Shell>(&app());
        m_shell->resize(1440, 900);
        m_shell->show();
        drain();
        const qint64 busySlot = app().state()->slots().value(0).id();
        AppControllerTestAccess::setLive(
            app(), {{busySlot, LiveActivity(QJsonObject{{QStringLiteral("busy"), true},
                                                         {QStringLiteral("phase"), QStringLiteral("writing")},
                                                         {QStringLiteral("text"), QStringLiteral("Drafting the answer.")},
                                                         {QStringLiteral("since"), QDateTime::currentMSecsSinceEpoch() - 30000}})}});
        drain();
    }

    void tick(bool timed)
    {
        const quint64 ticked = AppControllerTestAccess::tickRevision(app());
        AppControllerTestAccess::tick(app());
        if (AppControllerTestAccess::tickRevision(app()) == ticked) {
            std::fprintf(stderr, "the tick did not run\n");
            std::exit(1);
        }
        drain();
        if (timed)
            m_ticks.push_back(m_controller.msSinceNotified());
    }

    // The pushes arrive as the socket's do: decoded on the decoder's thread.
    void push(int round, bool timed)
    {
        receivePush(app(), round % 2 ? m_pushes.a : m_pushes.b);
        if (timed)
            m_views.push_back(m_controller.msSinceNotified());
    }

    double tickMs() const { return median(m_ticks); }
    double pushViewMs() const { return median(m_views); }

private:
    AppController &app() { return m_controller.app(); }

    TimedController m_controller; // before the window: its clock runs before the views
    std::unique_ptr<Shell> m_shell;
    Pushes m_pushes;
    std::vector<double> m_ticks, m_views;
};

} // namespace

int main(int argc, char **argv)
{
    BenchApp qapp(argc, argv);

    StateShape big;
    big.sessions = 500;
    big.slots = 40;
    big.messages = 5000;
    StateShape small = big;
    small.sessions = 5;
    small.messages = 50;

    ShellRun s(small);
    ShellRun b(big);
    // Enough rounds that a median of sub-millisecond ticks holds on a busy machine.
    const int rounds = benchRounds(200);
    for (int round = 0; round < rounds + 4; ++round) {
        const bool timed = round >= 4;
        // The first tick after the pushes finds the caches cold (the decoder's thread has just
        // been through megabytes), whichever window it is; the tick after it finds them warm.
        // The windows take the first place in turns and only that tick is timed, so both are
        // timed alike.
        ShellRun &first = round % 2 ? s : b;
        ShellRun &second = round % 2 ? b : s;
        first.tick(timed);
        second.tick(false);
        b.push(round, timed);
        s.push(round, timed);
    }
    std::printf("tick_ratio: %.3f\n", b.tickMs() / std::max(s.tickMs(), 1e-6));
    std::printf("push_view_ratio: %.3f\n", b.pushViewMs() / std::max(s.pushViewMs(), 1e-6));
    std::printf("tick_ms: %.3f\n", b.tickMs());
    std::printf("push_view_ms: %.3f\n", b.pushViewMs());
    std::printf("tick_small_ms: %.3f\n", s.tickMs());
    std::printf("push_view_small_ms: %.3f\n", s.pushViewMs());
    std::printf("frame_budget_ms: 16.000\n");
    return 0;
}
