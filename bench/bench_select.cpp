// Copying the whole chat: Ctrl+A then the copied text over 10,000 generated messages
// (chat_select_copy_ms, UI-thread CPU time, median of the rounds), over the least any view
// pays for that text: each message's Markdown made plain and the results joined
// (chat_select_copy_bare_ms). A list that laid out every row to copy it stands some fifty times
// above.
//   chat_select_copy_ratio   goal at most 2.
#include "bench/support/bench_app.h"
#include "bench/support/bench_frames.h"
#include "bench/support/bench_loop.h"
#include "bench/support/state_generator.h"
#include "bench/support/thread_clock.h"
#include "bench/support/timed_controller.h"
#include "core/app_controller.h"
#include "ui/kit/md_text.h"
#include "ui/kit/rich_md.h"
#include "ui/kit/text_bounds.h"
#include "ui/work/chat/chat_list.h"
#include "ui/work/chat/chat_panel.h"

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

double msBetween(ThreadCpuClock::time_point a, ThreadCpuClock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

} // namespace

int main(int argc, char **argv)
{
    BenchApp qapp(argc, argv);
    const int rounds = benchRounds(9);

    TimedController controller;
    StateShape shape;
    shape.messages = 10000;
    controller.app().handleSocketText(stateFrame(generateState(shape)));
    ChatPanel panel(&controller.app());
    panel.resize(1200, 900);
    panel.show();
    drain();
    ChatList *list = panel.list();
    // The older messages' rows join on idle time, after frames.
    for (int i = 0; i < 200 && !panel.stream().complete(); ++i) {
        list->viewport()->repaint();
        drain();
    }
    if (!panel.stream().complete()) {
        std::fprintf(stderr, "the chat did not make its rows\n");
        return 1;
    }

    std::vector<double> copies, bare;
    qsizetype chars = 0;
    for (int round = 0; round < rounds; ++round) {
        const auto t0 = ThreadCpuClock::now();
        list->selectAll();
        const QString text = list->selectedText();
        const auto t1 = ThreadCpuClock::now();
        QString joined;
        for (const ChatItem &item : panel.stream().items()) {
            if (!joined.isEmpty())
                joined += QLatin1Char('\n');
            joined += mdVisibleText(excerpt(item.message.fieldText(QLatin1String("text")), mdPartChars).text, MdLineBreaks::Kept);
        }
        const auto t2 = ThreadCpuClock::now();
        copies.push_back(msBetween(t0, t1));
        bare.push_back(msBetween(t1, t2));
        chars = text.size();
        list->clearSelection();
        drain();
    }
    const double copy = median(copies), base = median(bare);
    std::printf("chat_select_copy_ratio: %.3f\n", copy / std::max(base, 1e-6));
    std::printf("chat_select_copy_ms: %.3f\n", copy);
    std::printf("chat_select_copy_bare_ms: %.3f\n", base);
    std::printf("chat_select_copy_chars: %lld\n", static_cast<long long>(chars));
    return 0;
}
