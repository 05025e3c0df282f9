// The project panels' share of a state push, measured with the plan, locks and reviews tabs
// shown offscreen side by side:
//   panels_push_ms        UI-thread CPU time from the moment a push that changes one task's
//                         status is in the controller until the event queue is idle (layout
//                         and painting included; decoding is bench_state_decode's), with 300
//                         tasks, 200 locks and 200 reviews;
//   panels_push_small_ms  the same with 10 of each;
//   panels_push_ratio     the two over each other: near 1 means the cost follows what changed,
//                         not the length of the lists.
#include "bench/support/bench_loop.h"
#include "bench/support/state_generator.h"
#include "core/app_controller.h"
#include "core/text/i18n.h"
#include "engine/plugins/settings_preferences_store.h"
#include "ui/kit/style.h"
#include "ui/project/panels/locks_panel.h"
#include "ui/project/panels/plan_panel.h"
#include "ui/project/panels/reviews_panel.h"

#include <QApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

// Two pushes that differ only in the second task's status, a row that is on screen in both runs.
std::pair<QString, QString> makePushes(int tasks, int locks, int reviews)
{
    StateShape shape;
    shape.slots = 8;
    shape.messages = 50;
    QJsonObject data = generateState(shape);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Locks that outlive the run, so that the tick has nothing to count down to the next text
    // beyond what it does with either list length.
    QJsonArray lockList;
    for (int i = 0; i < locks; ++i)
        lockList.append(QJsonObject{{"id", i + 1}, {"file_path", QStringLiteral("src/module%1/file%2.ts").arg(i % 17).arg(i)},
                                    {"held_by_slot", 1 + i % 8}, {"purpose", "Refactoring"},
                                    {"acquired_at", double(now - 60'000 * (i % 50))},
                                    {"expires_at", double(now + 3'600'000 + 1000 * i)}});
    QJsonArray reviewList;
    const char *statuses[] = {"disputed", "pending", "revise", "agreed", "decided"};
    for (int i = 0; i < reviews; ++i)
        reviewList.append(QJsonObject{
            {"id", QStringLiteral("rev-%1").arg(i)}, {"title", QStringLiteral("Deliverable %1").arg(i)}, {"kind", "code"},
            {"round", 1 + i % 3}, {"requested_by", QJsonObject{{"type", "claude"}, {"name", "Ada"}}},
            {"artifact", QStringLiteral("docs/part-%1.md").arg(i)},
            {"verdicts", QJsonArray{QJsonObject{{"type", "codex"}, {"name", "Linus"}, {"verdict", i % 2 ? "major" : "accept"},
                                                {"points", "The second section needs its sources."}}}},
            {"status", statuses[i % 5]}, {"updated_at", double(now - 1000 * i)}});
    data.insert(QStringLiteral("fileLocks"), lockList);
    data.insert(QStringLiteral("reviews"), reviewList);
    auto variant = [&](const QString &status) {
        QJsonArray items;
        for (int i = 0; i < tasks; ++i)
            items.append(QJsonObject{{"id", i + 1}, {"label", QStringLiteral("Task number %1 of the plan").arg(i + 1)},
                                     {"status", i == 1 ? status : QStringLiteral("pending")},
                                     {"assigned_to_slot", 1 + i % 8}});
        QJsonObject d = data;
        d.insert(QStringLiteral("plan"), QJsonObject{{"plan", QJsonObject{{"title", "Bench plan"}}}, {"completion", 10},
                                                     {"items", items}});
        const QJsonObject push{{QStringLiteral("type"), QStringLiteral("state")}, {QStringLiteral("data"), d}};
        return QString::fromUtf8(QJsonDocument(push).toJson(QJsonDocument::Compact));
    };
    return {variant(QStringLiteral("in_progress")), variant(QStringLiteral("done"))};
}

double measure(int tasks, int locks, int reviews)
{
    QTemporaryDir dir;
    SettingsPreferencesStore prefs(dir.filePath(QStringLiteral("prefs.json")));
    prefs.setString(QStringLiteral("mode"), QStringLiteral("remote"));
    AppController app(&prefs, AppController::Services{});
    const auto pushes = makePushes(tasks, locks, reviews);

    // Connected before the views, so it runs first: the clock starts once the new state is in
    // the controller and before any view has seen it.
    double start = 0;
    QObject::connect(&app, &AppController::changed, &app, [&start] { start = threadCpuMs(); });
    app.handleSocketText(pushes.first);

    QWidget window;
    auto *row = new QHBoxLayout(&window);
    row->addWidget(new PlanPanel(&app), 1);
    row->addWidget(new LocksPanel(&app), 1);
    row->addWidget(new ReviewsPanel(&app), 1);
    window.resize(2400, 1000);
    window.show();
    drain();

    const int rounds = benchRounds(60);
    std::vector<double> times;
    for (int round = 0; round < rounds + 3; ++round) {
        app.handleSocketText(round % 2 ? pushes.first : pushes.second);
        drain();
        if (round >= 3)
            times.push_back(threadCpuMs() - start);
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

    const double small = measure(10, 10, 10);
    const double big = measure(300, 200, 200);
    std::printf("panels_push_ratio: %.3f\n", big / std::max(small, 1e-6));
    std::printf("panels_push_ms: %.3f\n", big);
    std::printf("panels_push_small_ms: %.3f\n", small);
    return 0;
}
