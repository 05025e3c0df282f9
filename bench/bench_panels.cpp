// The project panels' share of a state push, measured with the plan, locks and reviews tabs
// shown offscreen side by side, for three pushes that each change one row of one panel:
//   panels_push_ms        UI-thread CPU time from the moment a push that changes one task's
//                         status is in the controller until the event queue is idle (layout
//                         and painting included; the push arrives as the socket's do, decoded
//                         on the decoder's thread, as bench_state_decode measures), with 300
//                         tasks, 200 locks and 200 reviews;
//   panels_push_small_ms  the same with 10 of each;
//   panels_push_ratio     the two over each other: near 1 means the cost follows what changed,
//                         not the length of the lists;
//   panels_lock_ratio     the same for a push that changes one lock among 200, over among 10
//                         (panels_lock_ms, panels_lock_small_ms);
//   panels_review_ratio   the same for one reviewer's verdict among 200 reviews, over among 10
//                         (panels_review_ms, panels_review_small_ms).
// Goals: at most 1.5 each. The two windows of a figure live side by side and push in turns,
// each taking the first place by turns; medians of VELQUORA_BENCH_ROUNDS (200).
#include "bench/support/bench_app.h"
#include "bench/support/bench_loop.h"
#include "bench/support/pushed_window.h"
#include "bench/support/state_generator.h"
#include "bench/support/timed_controller.h"
#include "core/app_controller.h"
#include "engine/plugins/settings_preferences_store.h"
#include "ui/project/panels/locks_panel.h"
#include "ui/project/panels/plan_panel.h"
#include "ui/project/panels/reviews_panel.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <memory>
#include <ctime>
#include <vector>

namespace {

// What the two pushes of a figure differ in: the second task's status, the second lock's
// purpose, or the verdict on the first review (disputed reviews come first); rows that are on
// screen in both windows.
enum class Edit { Task, Lock, Review };

std::pair<QString, QString> makePushes(int tasks, int locks, int reviews, Edit change)
{
    StateShape shape;
    shape.slots = 8;
    shape.messages = 50;
    QJsonObject data = generateState(shape);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Locks that outlive the run, so that the tick has nothing to count down to the next text
    // beyond what it does with either list length.
    const auto lockList = [&](bool second) {
        QJsonArray list;
        for (int i = 0; i < locks; ++i)
            list.append(QJsonObject{{"id", i + 1}, {"file_path", QStringLiteral("src/module%1/file%2.ts").arg(i % 17).arg(i)},
                                    {"held_by_slot", 1 + i % 8},
                                    {"purpose", i == 1 && second ? "Refactoring the parser" : "Refactoring"},
                                    {"acquired_at", double(now - 60'000 * (i % 50))},
                                    {"expires_at", double(now + 3'600'000 + 1000 * i)}});
        return list;
    };
    const auto reviewList = [&](bool second) {
        QJsonArray list;
        const char *statuses[] = {"disputed", "pending", "revise", "agreed", "decided"};
        for (int i = 0; i < reviews; ++i) {
            const char *verdict = i == 0 && second ? "minor" : i % 2 ? "major" : "accept";
            list.append(QJsonObject{
                {"id", QStringLiteral("rev-%1").arg(i)}, {"title", QStringLiteral("Deliverable %1").arg(i)}, {"kind", "code"},
                {"round", 1 + i % 3}, {"requested_by", QJsonObject{{"type", "claude"}, {"name", "Ada"}}},
                {"artifact", QStringLiteral("docs/part-%1.md").arg(i)},
                {"verdicts", QJsonArray{QJsonObject{{"type", "codex"}, {"name", "Linus"}, {"verdict", verdict},
                                                    {"points", "The second section needs its sources."}}}},
                {"status", statuses[i % 5]}, {"updated_at", double(now - 1000 * i)}});
        }
        return list;
    };
    const auto planOf = [&](bool second) {
        QJsonArray items;
        for (int i = 0; i < tasks; ++i)
            items.append(QJsonObject{{"id", i + 1}, {"label", QStringLiteral("Task number %1 of the plan").arg(i + 1)},
                                     {"status", i == 1 ? (second ? "done" : "in_progress") : "pending"},
                                     {"assigned_to_slot", 1 + i % 8}});
        return QJsonObject{{"plan", QJsonObject{{"title", "Bench plan"}}}, {"completion", 10}, {"items", items}};
    };
    auto variant = [&](bool second) {
        QJsonObject d = data;
        d.insert(QStringLiteral("fileLocks"), lockList(second && change == Edit::Lock));
        d.insert(QStringLiteral("reviews"), reviewList(second && change == Edit::Review));
        d.insert(QStringLiteral("plan"), planOf(second && change == Edit::Task));
        const QJsonObject push{{QStringLiteral("type"), QStringLiteral("state")}, {QStringLiteral("data"), d}};
        return QString::fromUtf8(QJsonDocument(push).toJson(QJsonDocument::Compact));
    };
    return {variant(false), variant(true)};
}

// One window with its own controller and state. The two runs (300 tasks, 200 locks and 200
// reviews, and 10 of each) live side by side and take their timed steps in turns, so that a
// machine whose load drifts meanwhile tilts both alike.
// The plan, locks and reviews tabs side by side.
PushedWindowRun panelsRun(int tasks, int locks, int reviews, Edit change)
{
    return PushedWindowRun(
        makePushes(tasks, locks, reviews, change),
        [](QHBoxLayout *row, AppController *app) {
            row->addWidget(new PlanPanel(app), 1);
            row->addWidget(new LocksPanel(app), 1);
            row->addWidget(new ReviewsPanel(app), 1);
        },
        QSize(2400, 1000));
}

} // namespace

int main(int argc, char **argv)
{
    BenchApp qapp(argc, argv);

    const std::pair<Edit, const char *> figures[] = {
        {Edit::Task, "panels_push"}, {Edit::Lock, "panels_lock"}, {Edit::Review, "panels_review"}};
    for (const auto &[change, name] : figures) {
        PushedWindowRun smallRun = panelsRun(10, 10, 10, change);
        PushedWindowRun bigRun = panelsRun(300, 200, 200, change);
        printPushRatio(name, bigRun, smallRun);
    }
    return 0;
}
