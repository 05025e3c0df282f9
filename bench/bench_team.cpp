// The team views' share of a state push, measured with the right pane's roster and the agents
// tab shown offscreen side by side:
//   team_push_ms        UI-thread time from the moment a push that changes one agent's task
//                       state is in the controller until the event queue is idle (layout and
//                       painting included; decoding is bench_state_decode's), 40 agents;
//   team_push_small_ms  the same with 4 agents;
//   team_push_ratio     the two over each other: near 1 means the cost follows what changed,
//                       not the size of the team.
// Everything else of the state (messages, sessions, plan) is the same in both runs.
#include "bench/support/bench_loop.h"
#include "bench/support/state_generator.h"
#include "core/app_controller.h"
#include "core/text/i18n.h"
#include "engine/plugins/settings_preferences_store.h"
#include "ui/kit/style.h"
#include "ui/work/team/agents_panel.h"
#include "ui/work/team/team_roster.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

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

double measure(int slots)
{
    QTemporaryDir dir;
    SettingsPreferencesStore prefs(dir.filePath(QStringLiteral("prefs.json")));
    prefs.setString(QStringLiteral("mode"), QStringLiteral("remote"));
    AppController app(&prefs, AppController::Services{});
    const auto pushes = makePushes(slots);

    // Connected before the views, so it runs first: the clock starts once the new state is in
    // the controller and before any view has seen it.
    Clock::time_point start;
    QObject::connect(&app, &AppController::changed, &app, [&start] {
        std::free(std::malloc(64 * 1024));
        start = Clock::now();
    });
    app.handleSocketText(pushes.first);

    QWidget window;
    auto *row = new QHBoxLayout(&window);
    row->addWidget(new AgentsPanel(&app), 3);
    row->addWidget(new TeamRoster(&app), 1);
    window.resize(1700, 1000);
    window.show();
    drain();

    const int rounds = benchRounds(60);
    std::vector<double> times;
    for (int round = 0; round < rounds + 3; ++round) {
        app.handleSocketText(round % 2 ? pushes.first : pushes.second);
        drain();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (round >= 3)
            times.push_back(ms);
    }
    return median(times);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    I18n::load();
    ThemeManager::instance().applyTo(&qapp);

    const double small = measure(4);
    const double big = measure(40);
    std::printf("team_push_ratio: %.3f\n", big / std::max(small, 1e-6));
    std::printf("team_push_ms: %.3f\n", big);
    std::printf("team_push_small_ms: %.3f\n", small);
    return 0;
}
