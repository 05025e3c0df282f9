// The team views' share of a state push, measured with the right pane's roster and the agents
// tab shown offscreen side by side:
//   team_push_ms        UI-thread CPU time from the moment a push that changes one agent's task
//                       state is in the controller until the event queue is idle (layout and
//                       painting included; the push arrives as the socket's do, decoded on the
//                       decoder's thread, as bench_state_decode measures), 40 agents;
//   team_push_small_ms  the same with 4 agents;
//   team_push_ratio     the two over each other: near 1 means the cost follows what changed,
//                       not the size of the team.
// Everything else of the state (messages, sessions, plan) is the same in both runs. The two
// windows live side by side and push in turns, each taking the first place by turns; medians
// of VELQUORA_BENCH_ROUNDS (200).
#include "bench/support/bench_app.h"
#include "bench/support/bench_loop.h"
#include "bench/support/pushed_window.h"
#include "bench/support/state_generator.h"
#include "bench/support/timed_controller.h"
#include "core/app_controller.h"
#include "engine/plugins/settings_preferences_store.h"
#include "ui/work/team/agents_panel.h"
#include "ui/work/team/team_roster.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Two pushes that differ only in one agent's task state: the second agent's, whose card and row
// are on screen in both runs, so both figures include painting the change.
std::pair<QString, QString> makePushes(int slots)
{
    StateShape shape;
    shape.slots = slots;
    shape.messages = 200;
    const QJsonObject data = generateState(shape);
    auto variant = [&data](const QString &taskState) {
        QJsonObject d = data;
        QJsonArray list = d.value(QStringLiteral("slots")).toArray();
        QJsonObject one = list.at(1).toObject();
        one.insert(QStringLiteral("task_state"), taskState);
        list.replace(1, one);
        d.insert(QStringLiteral("slots"), list);
        const QJsonObject push{{QStringLiteral("type"), QStringLiteral("state")}, {QStringLiteral("data"), d}};
        return QString::fromUtf8(QJsonDocument(push).toJson(QJsonDocument::Compact));
    };
    return {variant(QStringLiteral("working")), variant(QStringLiteral("done_pending_review"))};
}

// One window with its own controller and state. The two runs (40 agents and 4) live side by
// side and take their timed steps in turns, so that a machine whose load drifts meanwhile tilts
// both alike; each is timed in CPU time of the UI thread, which other processes tilt little.
// The agents tab beside the team roster.
PushedWindowRun teamRun(int slots)
{
    return PushedWindowRun(
        makePushes(slots),
        [](QHBoxLayout *row, AppController *app) {
            row->addWidget(new AgentsPanel(app), 3);
            row->addWidget(new TeamRoster(app), 1);
        },
        QSize(1700, 1000));
}

} // namespace

int main(int argc, char **argv)
{
    BenchApp qapp(argc, argv);

    PushedWindowRun smallRun = teamRun(4);
    PushedWindowRun bigRun = teamRun(40);
    printPushRatio("team_push", bigRun, smallRun);
    return 0;
}
