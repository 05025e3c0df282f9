// The changes tab's view work, measured with the tab shown offscreen:
//   changes_status_ms_2000 / _20  applying a git status poll in which one file changed, from the
//                                 moment the decoded answer reaches the poll's handler in the
//                                 controller until the event queue is idle (comparison, list
//                                 update, layout and the paints the program asks for), in CPU
//                                 time of the UI thread, medians of VELQUORA_BENCH_ROUNDS (200);
//   changes_status_ratio          the first over the second: near 1 means a poll costs what
//                                 changed and what is visible, not the length of the list; the
//                                 two windows live side by side and take their turns alternately;
//   changes_diff_open_ms          opening a 20,000-line diff: rows built, view made, first paint.
#include "bench/support/bench_app.h"
#include "bench/support/bench_loop.h"
#include "bench/support/thread_clock.h"
#include "bench/support/timed_controller.h"
#include "core/app_controller.h"
#include "ui/work/activity/diff_view.h"
#include "ui/work/changes/changes_logic.h"
#include "ui/work/changes/changes_panel.h"
#include "ui/work/changes/file_list.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <chrono>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <vector>

// The controller's own seam for tools: hands a status answer to the git poll's own handler, for
// the scope the poll would have asked for.
class AppControllerTestAccess
{
public:
    static void applyGitStatus(AppController &app, const QJsonObject &status)
    {
        app.gitStatusArrived(app.sid(), app.m_gitSlotId, ActionResult::success(status));
    }
};

namespace {

using Clock = std::chrono::steady_clock;

QJsonObject status(int files, int variant)
{
    QJsonArray list;
    for (int i = 0; i < files; ++i) {
        // One file in the middle changes its counts between the two variants.
        const bool changing = i == files / 2;
        list.append(QJsonObject{{QStringLiteral("path"), QStringLiteral("src/module%1/file%2.ts").arg(i % 37).arg(i, 5, 10, QLatin1Char('0'))},
                                {QStringLiteral("status"), i % 7 == 0 ? QStringLiteral("untracked") : QStringLiteral("modified")},
                                {QStringLiteral("additions"), changing ? 10 + variant : 3},
                                {QStringLiteral("deletions"), 1}});
    }
    return {{QStringLiteral("repo"), true}, {QStringLiteral("branch"), QStringLiteral("main")}, {QStringLiteral("files"), list}};
}

// One changes tab with its own controller, fed two status answers in turn.
class StatusRun
{
public:
    explicit StatusRun(int files)
        : m_files(files), m_a(status(files, 0)), m_b(status(files, 1))
    {
        app().handleSocketText(
            QStringLiteral(R"({"type":"state","data":{"sessionId":"bench","session":{"id":"bench"},"slots":[]}})"));
        m_panel = std::make_unique<ChangesPanel>(&app());
        m_panel->resize(1100, 800);
        m_panel->show();
        AppControllerTestAccess::applyGitStatus(app(), m_a);
        drain();
        // The handler drops an answer for another scope: this one must have been taken.
        if (app().gitStatus() != m_a) {
            std::fprintf(stderr, "bench_changes: the git poll's handler did not take the status\n");
            std::exit(1);
        }
    }

    // Paints only what the program asks to be painted: the rows whose text changed.
    void apply(int round, bool timed)
    {
        const ThreadCpuClock::time_point t0 = ThreadCpuClock::now();
        AppControllerTestAccess::applyGitStatus(app(), round % 2 ? m_a : m_b);
        drain();
        if (timed)
            m_samples.push_back(std::chrono::duration<double, std::milli>(ThreadCpuClock::now() - t0).count());
    }

    double ms() const
    {
        if (m_panel->model()->rowCount() != m_files)
            std::fprintf(stderr, "bench_changes: the list shows %d rows, expected %d\n", m_panel->model()->rowCount(), m_files);
        return median(m_samples);
    }

private:
    AppController &app() { return m_controller.app(); }

    TimedController m_controller;
    int m_files;
    QJsonObject m_a, m_b;
    std::unique_ptr<ChangesPanel> m_panel;
    std::vector<double> m_samples;
};

double diffOpenMs()
{
    QString diff = QStringLiteral("diff --git a/big.txt b/big.txt\n--- a/big.txt\n+++ b/big.txt\n@@ -1,10000 +1,10000 @@\n");
    for (int i = 0; i < 10000; ++i)
        diff += QStringLiteral("-old line %1 of the generated file\n+new line %1 of the generated file\n").arg(i);
    std::vector<double> samples;
    for (int i = 0; i < 15; ++i) {
        const auto t0 = Clock::now();
        DiffView view(unifiedDiff(diffFromFirstHunk(diff)), 20000);
        view.setVerticalScrolling(true);
        view.resize(700, 800);
        view.show();
        view.repaint();
        drain();
        samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return median(samples);
}

} // namespace

int main(int argc, char **argv)
{
    BenchApp qapp(argc, argv);
    StatusRun bigRun(2000), smallRun(20);
    takeTurns(bigRun, smallRun, benchRounds(200), 3,
              [](StatusRun &run, int round, bool timed) { run.apply(round, timed); });
    const double big = bigRun.ms();
    const double small = smallRun.ms();
    std::printf("changes_status_ms_2000: %.3f\n", big);
    std::printf("changes_status_ms_20: %.3f\n", small);
    std::printf("changes_status_ratio: %.3f\n", big / std::max(small, 1e-6));
    std::printf("changes_diff_open_ms: %.2f\n", diffOpenMs());
    return 0;
}
