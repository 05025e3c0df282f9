// The activity tab's view work, measured offscreen with the views shown:
//   activity_append_ratio     UI-thread time of a poll that adds 50 entries to a timeline that
//                             follows its end (model update, layout of what becomes visible,
//                             one paint), with 30,000 entries over the same with 300;
//   activity_append_ms_300 / activity_append_ms_30000   the two medians behind the ratio;
//   diff_page_ms              a 20,000-row DiffView scrolled by one page and painted;
//   activity_first_paint_ms   a new timeline given 30,000 entries, until its first frame.
#include "bench/support/bench_loop.h"
#include "core/text/i18n.h"
#include "tests/ui/work/activity/activity_fixtures.h"
#include "ui/kit/style.h"
#include "ui/work/activity/diff_lines.h"
#include "ui/work/activity/diff_view.h"
#include "ui/work/activity/timeline_view.h"

#include <QApplication>
#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// One timeline that follows its end, holding `history` entries.
struct Following {
    explicit Following(int history)
        : next(history + 1)
    {
        view.resize(900, 700);
        view.show();
        view.resetEntries(activity_test::mixedEntries(1, history));
        view.scrollToEnd();
        view.viewport()->repaint();
        drain();
    }

    // One poll's page: the model update, the jump to the end, laying out what became visible
    // and one paint.
    double poll()
    {
        const QList<ActivityEntry> page = activity_test::mixedEntries(next, 50);
        next += 50;
        drain();
        const auto t0 = Clock::now();
        view.appendEntries(page);
        view.scrollToEnd();
        view.viewport()->repaint();
        drain();
        return ms(t0, Clock::now());
    }

    TimelineView view;
    qint64 next;
};

// Both timelines stay alive and take turns, so that a busy moment on the shared machine falls
// on both alike.
std::pair<double, double> appendMedians()
{
    Following small(300);
    Following large(30000);
    std::vector<double> a, b;
    for (int round = 0; round < 120; ++round) {
        a.push_back(small.poll());
        b.push_back(large.poll());
    }
    return {median(a), median(b)};
}

double diffPage()
{
    QStringList lines;
    for (int i = 0; i < 20000; ++i) {
        if (i % 40 == 0)
            lines.append(QStringLiteral("@@ -%1,40 +%1,41 @@ function block%1()").arg(i));
        else if (i % 7 == 0)
            lines.append(QStringLiteral("+  const value%1 = compute(%1, options, \"a somewhat longer line of added code\");").arg(i));
        else if (i % 11 == 0)
            lines.append(QStringLiteral("-  const value%1 = compute(%1);").arg(i));
        else
            lines.append(QStringLiteral("   return helper(%1) + other(%1);").arg(i));
    }
    DiffView view(unifiedDiff(lines.join(u'\n')), 20000);
    view.setVerticalScrolling(true);
    view.resize(900, 700);
    view.show();
    view.viewport()->repaint();
    drain();
    std::vector<double> times;
    for (int page = 0; page < 60; ++page) {
        const auto t0 = Clock::now();
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() + view.verticalScrollBar()->pageStep());
        view.viewport()->repaint();
        drain();
        times.push_back(ms(t0, Clock::now()));
    }
    return median(times);
}

double firstPaint()
{
    const QList<ActivityEntry> entries = activity_test::mixedEntries(1, 30000);
    std::vector<double> times;
    for (int round = 0; round < 5; ++round) {
        const auto t0 = Clock::now();
        TimelineView view;
        view.resize(900, 700);
        view.resetEntries(entries);
        view.show();
        view.scrollToEnd();
        view.viewport()->repaint();
        times.push_back(ms(t0, Clock::now()));
        drain();
    }
    return median(times);
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    I18n::load();
    AppFonts::loadAvailableFonts();
    appendMedians();   // warms fonts, glyph and Markdown caches
    const auto [small, large] = appendMedians();
    std::printf("activity_append_ms_300: %.3f\n", small);
    std::printf("activity_append_ms_30000: %.3f\n", large);
    std::printf("activity_append_ratio: %.3f\n", large / std::max(small, 1e-6));
    std::printf("diff_page_ms: %.3f\n", diffPage());
    std::printf("activity_first_paint_ms: %.3f\n", firstPaint());
    return 0;
}
