// Agent text of any size in the chat, against short text, in the whole window shown offscreen.
// UI-thread CPU time (bench/support/thread_clock.h); the two windows take each timed step in
// turns, so that a machine whose speed drifts tilts both alike.
//   chat_long_message_ratio  opening the chat tab until its first frame, with one 159 KB
//                            log-like message in view (2,500 soft-broken lines with some
//                            **bold** and `code`), over the same with one short message (goal at
//                            most 2); chat_long_message_ms and chat_short_message_ms beside it;
//   md_width_change_ratio    a width change of the chat until its first frame at the new width,
//                            with twelve long Markdown messages (39 KB each: headings, lists,
//                            code, tables) over the same with twelve short ones (goal at most 2);
//                            md_width_change_long_ms and md_width_change_short_ms beside it.
// Every round's messages are texts of its own, so that no round finds another's layouts in the
// Markdown cache; every width is new too.
#include "bench/support/bench_app.h"
#include "bench/support/bench_frames.h"
#include "bench/support/bench_loop.h"
#include "bench/support/state_generator.h"
#include "bench/support/thread_clock.h"
#include "bench/support/timed_controller.h"
#include "core/app_controller.h"
#include "ui/shell/shell.h"
#include "ui/work/chat/chat_panel.h"

#include <QJsonArray>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

using MessageText = std::function<QString(int round, int index)>;

double msBetween(ThreadCpuClock::time_point a, ThreadCpuClock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// 2,500 lines of a pasted log, 159 KB.
QString logMessage(int round, int index)
{
    QString text = QStringLiteral("Build log %1.%2\n").arg(round).arg(index);
    for (int line = 0; line < 2500; ++line)
        text += QStringLiteral("%1 worker-%2 **ok** step `run-%3` finished, next queued\n")
                    .arg(line, 5, 10, QLatin1Char('0'))
                    .arg(line % 8)
                    .arg(line % 97);
    return text;
}

// About 39 KB of mixed Markdown.
QString longMarkdown(int round, int index)
{
    QString text = QStringLiteral("# Report %1.%2\n\n").arg(round).arg(index);
    for (int part = 0; text.size() < 39000; ++part) {
        text += QStringLiteral("## Part %1\n\nThe **charge** endpoint now writes an idempotency key before it calls "
                               "the provider; see `src/api/charge.ts` and the retry table below.\n\n"
                               "- read the brief\n- write the tests\n  - idempotency keys\n  - retries\n\n"
                               "```ts\nexport function parse(x: string) {\n  return x.split(',').map(Number);\n}\n```\n\n"
                               "| suite | result |\n|---|---|\n| cart | ok |\n| payment | %1 ms |\n\n")
                    .arg(part);
    }
    return text;
}

QString shortMessage(int round, int index)
{
    return QStringLiteral("Short note %1.%2 with **bold** and `code`.").arg(round).arg(index);
}

// One window with its own controller, on a state whose messages are `text`'s.
class ChatWindow
{
public:
    ChatWindow(MessageText text, int messages)
        : m_text(std::move(text)), m_messages(messages)
    {
        StateShape shape;
        shape.messages = messages;
        shape.sessions = 5;
        shape.slots = 10;
        shape.planItems = 0;
        shape.approvals = 0;
        shape.reviews = 0;
        shape.knowledge = 0;
        m_data = generateState(shape);
        app().handleSocketText(stateFrame(withTexts(-1)));
        app().setTab(QStringLiteral("agents"));
        m_window = std::make_unique<Shell>(&app());
        m_window->resize(1440, 900);
        m_window->show();
        drain();
    }

    // Opens the chat tab on this round's messages and times its first frame.
    void showChat(int round)
    {
        app().setTab(QStringLiteral("agents"));
        drain();
        receivePush(app(), stateFrame(withTexts(round)));
        const ThreadCpuClock::time_point t = ThreadCpuClock::now();
        app().setTab(QStringLiteral("chat"));
        QCoreApplication::sendPostedEvents();
        m_window->repaint();
        m_shows.push_back(msBetween(t, ThreadCpuClock::now()));
        drain();
    }

    // Resizes the window with the chat shown and times its first frame at the new width.
    void changeWidth(int width)
    {
        const ThreadCpuClock::time_point t = ThreadCpuClock::now();
        m_window->resize(width, 900);
        QCoreApplication::sendPostedEvents();
        m_window->repaint();
        m_widths.push_back(msBetween(t, ThreadCpuClock::now()));
        drain();
    }

    double showMs() const { return median(m_shows); }
    double widthMs() const { return median(m_widths); }

private:
    AppController &app() { return m_controller.app(); }

    QJsonObject withTexts(int round) const
    {
        QJsonObject data = m_data;
        QJsonArray list = data.value(QStringLiteral("messages")).toArray();
        for (int i = 0; i < m_messages && i < list.size(); ++i) {
            QJsonObject m = list.at(i).toObject();
            m.insert(QStringLiteral("text"), m_text(round, i));
            m.insert(QStringLiteral("msg_type"), QStringLiteral("chat"));
            list.replace(i, m);
        }
        data.insert(QStringLiteral("messages"), list);
        return data;
    }

    TimedController m_controller;  // before the window: its clock runs before the views
    MessageText m_text;
    int m_messages = 0;
    QJsonObject m_data;
    std::unique_ptr<QWidget> m_window;
    std::vector<double> m_shows, m_widths;
};

double ratio(double a, double b)
{
    return a / std::max(b, 1e-6);
}

} // namespace

int main(int argc, char **argv)
{
    BenchApp qapp(argc, argv);
    const int rounds = benchRounds(15);

    {
        ChatWindow longOne(logMessage, 1), shortOne(shortMessage, 1);
        for (int k = 0; k < rounds; ++k) {
            longOne.showChat(k);
            shortOne.showChat(k);
        }
        std::printf("chat_long_message_ratio: %.3f\n", ratio(longOne.showMs(), shortOne.showMs()));
        std::printf("chat_long_message_ms: %.3f\n", longOne.showMs());
        std::printf("chat_short_message_ms: %.3f\n", shortOne.showMs());
    }
    {
        ChatWindow longOnes(longMarkdown, 12), shortOnes(shortMessage, 12);
        longOnes.showChat(0);
        shortOnes.showChat(0);
        for (int k = 0; k < rounds; ++k) {
            // Narrower and wider in turns, never a width seen before.
            const int width = (k % 2 ? 1300 : 1000) + 7 * k;
            longOnes.changeWidth(width);
            shortOnes.changeWidth(width);
        }
        std::printf("md_width_change_ratio: %.3f\n", ratio(longOnes.widthMs(), shortOnes.widthMs()));
        std::printf("md_width_change_long_ms: %.3f\n", longOnes.widthMs());
        std::printf("md_width_change_short_ms: %.3f\n", shortOnes.widthMs());
    }
    return 0;
}
