#pragma once

#include "bench/support/bench_loop.h"
#include "bench/support/timed_controller.h"

#include <QHBoxLayout>
#include <QSize>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <cstdio>

#include <functional>
#include <utility>
#include <vector>

// A window of views side by side on a controller of its own, fed two states in turn: what the
// panel and team benchmarks time for each push, from the controller's notification until the
// event queue is idle.
class PushedWindowRun
{
public:
    // `addViews` puts the views into the window's row; the first state is applied before.
    PushedWindowRun(std::pair<QString, QString> pushes, const std::function<void(QHBoxLayout *, AppController *)> &addViews,
                    QSize size)
        : m_pushes(std::move(pushes))
    {
        app().handleSocketText(m_pushes.first);
        addViews(new QHBoxLayout(&m_window), &app());
        m_window.resize(size);
        m_window.show();
        drain();
    }

    // The pushes arrive as the socket's do: decoded on the decoder's thread, the state they
    // replace let go there too; this thread applies them.
    void push(int round, bool timed)
    {
        receivePush(app(), round % 2 ? m_pushes.first : m_pushes.second);
        if (timed)
            m_times.push_back(m_controller.msSinceNotified());
    }

    double ms() const { return median(m_times); }

private:
    AppController &app() { return m_controller.app(); }

    TimedController m_controller; // before the window: its clock runs before the views
    std::pair<QString, QString> m_pushes;
    QWidget m_window;
    std::vector<double> m_times;
};

// Pushes both windows' states in turns, the two taking the first place by turns, and prints `<name>_ratio` (large over small) and the two medians beside it (`<name>_ms`,
// `<name>_small_ms`).
inline void printPushRatio(const char *name, PushedWindowRun &big, PushedWindowRun &small)
{
    takeTurns(big, small, benchRounds(200), 3,
              [](PushedWindowRun &run, int round, bool timed) { run.push(round, timed); });
    std::printf("%s_ratio: %.3f\n", name, big.ms() / std::max(small.ms(), 1e-6));
    std::printf("%s_ms: %.3f\n", name, big.ms());
    std::printf("%s_small_ms: %.3f\n", name, small.ms());
}
