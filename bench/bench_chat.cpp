// The chat tab's view work with the whole window shown offscreen, on the generated state
// scaled to 10,000 messages of mixed Markdown (code blocks, tables, lists, Chinese, and one
// line of 10,000 characters every hundred messages), against the same with 100 messages:
//   chat_first_paint_ms   opening the chat tab until its first frame is painted (the idle work
//                         it leaves, such as the older messages' rows, not included);
//   chat_append_ratio     a push that appends one message, 10,000 present over 100 present
//                         (from the controller's notification, after decoding, until idle;
//                         UI-thread CPU time, as the live and tick figures);
//   chat_live_ratio       the larger of the same ratio for a live-text update of one agent
//                         (chat_live_text_ratio) and for the one-second tick (chat_tick_ratio);
//   chat_scroll_page_ms   scrolling one page through the long messages (median; max beside),
//                         until the event loop is idle (the next page laid out ahead included);
//   chat_scroll_cold_ratio
//                         wheel to pixel (UI-thread CPU time from a notch until its frame is
//                         painted) of notches at a reader's pace (one every 16 to 30 ms, the
//                         event loop running only in the gaps between) into history never seen,
//                         over the same notches over the same history once laid out
//                         (chat_scroll_cold_ms and chat_scroll_warm_ms, means); goal at most 2;
//   chat_scroll_jump_ratio
//                         a jump into history never seen, with no pause before it, until its
//                         frame (chat_scroll_jump_ms), over the message bodies that page shows
//                         laid out and painted by the kit alone (chat_scroll_jump_bare_ms): what
//                         the list adds to the least any view of those rows pays; goal at most 2;
//   chat_rss_mb           resident memory with the 10,000 messages shown, over the same
//                         process before the chat tab opened.
// VELQUORA_CHAT_BENCH_BARE=1 measures the chat panel alone in a window (the rest of the shell's
// share left out); VELQUORA_CHAT_BENCH_TAB=<tab> runs the appends under another tab.
#include "bench/support/bench_app.h"
#include "bench/support/bench_loop.h"
#include "bench/support/bench_frames.h"
#include "bench/support/state_generator.h"
#include "bench/support/timed_controller.h"
#include "core/app_controller.h"
#include "core/model/records.h"
#include "ui/kit/style.h"
#include "ui/shell/shell.h"
#include "ui/kit/rich_md.h"
#include "ui/kit/text_bounds.h"
#include "ui/work/chat/chat_items.h"
#include "ui/work/chat/chat_list.h"
#include "ui/work/chat/chat_list_metrics.h"
#include "ui/work/chat/chat_panel.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <numeric>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

// The controller's own seam for tests and tools: live activity and the tick without a backend.
class AppControllerTestAccess
{
public:
    static void setLive(AppController &app, const QMap<qint64, LiveActivity> &live)
    {
        app.m_liveMap = live;
        app.m_liveSid = app.sid();
        app.notify(Change::Live);
    }
    static void tick(AppController &app) { app.onTick(); }
    // The dashboard socket up, as after a connect: the workspace takes input (it is disabled
    // while the program is offline, and a disabled list ignores the wheel).
    static void setOnline(AppController &app)
    {
        app.m_wsStatus = WsStatus::Live;
        app.notify(Change::Connection);
    }
};

namespace {

// Pushes, live updates and ticks are timed in CPU time of the UI thread (what they cost it,
// however busy the machine, TimedController); the first paint and scrolling in wall time.
using Wall = std::chrono::steady_clock;

template <typename TimePoint>
double ms(TimePoint a, TimePoint b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

double mean(const std::vector<double> &values)
{
    return values.empty() ? 0 : std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
}

// Mixed Markdown, deterministic by index.
QString body(int i)
{
    if (i % 100 == 50) {
        QString line;
        line.reserve(10000);
        while (line.size() < 10000)
            line += QStringLiteral("longline%1 ").arg(line.size());
        return line.left(10000);
    }
    switch (i % 6) {
    case 0:
        return QStringLiteral("Fixed the parser in `src/parser.ts:%1`.\n\n```ts\nexport function parse(x: string) {\n  return x.split(',').map(Number);\n}\n```\nTests pass.").arg(i);
    case 1:
        return QStringLiteral("| suite | result | time |\n|---|---|---|\n| cart | ok | %1 ms |\n| payment | ok | 12 ms |\n| 支付 | 通过 | 8 ms |").arg(i);
    case 2:
        return QStringLiteral("Plan for stage %1:\n\n- read the **brief**\n- write the tests\n- implement `charge()`\n  - idempotency keys\n  - retries\n- open the PR").arg(i);
    case 3:
        return QStringLiteral("我们已经完成第 %1 轮分析，结果显示效应量在置信区间内。请确认下一步计划，并审核修改后的稿件。").arg(i);
    case 4:
        return QStringLiteral("Short note %1.").arg(i);
    default:
        return QStringLiteral("Reviewed the change to src/api/charge.ts and left three comments. The retry table in "
                              "docs/retries.md needs another row for timeouts; otherwise this looks good to merge. (%1)").arg(i);
    }
}

QJsonObject baseState(int messages)
{
    StateShape shape;
    shape.messages = messages;
    shape.sessions = 5;
    shape.slots = 10;
    QJsonObject data = generateState(shape);
    QJsonArray list = data.value(QStringLiteral("messages")).toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        QJsonObject m = list.at(i).toObject();
        m.insert(QStringLiteral("text"), body(int(i)));
        m.insert(QStringLiteral("msg_type"), QStringLiteral("chat"));
        list.replace(i, m);
    }
    data.insert(QStringLiteral("messages"), list);
    return data;
}

// The state with `extra` more messages appended at the end.
QString appended(QJsonObject data, int extra)
{
    QJsonArray list = data.value(QStringLiteral("messages")).toArray();
    const QJsonObject last = list.last().toObject();
    const qsizetype base = list.size();
    for (int k = 1; k <= extra; ++k) {
        QJsonObject m = last;
        m.insert(QStringLiteral("id"), last.value(QStringLiteral("id")).toInteger() + k);
        // A text of this run's own: the Markdown cache outlives a run, and the small run must
        // not find the large run's appended messages already parsed.
        m.insert(QStringLiteral("text"),
                 QStringLiteral("Appended message %1 (of run %2) with `code` and **bold**.").arg(k).arg(base));
        m.insert(QStringLiteral("from_id"), QStringLiteral("human"));
        list.append(m);
    }
    data.insert(QStringLiteral("messages"), list);
    return stateFrame(data);
}

LiveActivity liveText(int round)
{
    QString text = QStringLiteral("Reading the files and drafting the answer. ");
    for (int i = 0; i < round % 5 + 3; ++i)
        text += QStringLiteral("Step %1 is done; ").arg(i);
    return LiveActivity(QJsonObject{{QStringLiteral("busy"), true},
                                    {QStringLiteral("phase"), QStringLiteral("writing")},
                                    {QStringLiteral("text"), text},
                                    {QStringLiteral("since"), QDateTime::currentMSecsSinceEpoch() - 30000}});
}

// One window with its own controller and state, opened on the chat tab. The two runs (10,000
// and 100 messages) live side by side and take their timed steps in turns, so that a machine
// that speeds up or slows down meanwhile tilts both alike.
class ChatRun
{
public:
    ChatRun(int messages, int rounds)
        : m_rounds(rounds)
    {
        m_data = baseState(messages);
        app().handleSocketText(stateFrame(m_data));
        AppControllerTestAccess::setOnline(app());
        app().setTab(QStringLiteral("agents"));
    }

    double rssMb = 0;
    double firstPaintMs = 0;

    // Shows the window, then opens the chat tab and times its first frame.
    void open()
    {
        // VELQUORA_CHAT_BENCH_BARE: the chat panel alone in a window, without the rest of the shell.
        const bool bare = qEnvironmentVariableIsSet("VELQUORA_CHAT_BENCH_BARE");
        if (bare)
            m_window = std::make_unique<QWidget>();
        else
            m_window = std::make_unique<Shell>(&app());
        m_window->resize(1440, 900);
        m_window->show();
        drain();
        const double rssBefore = residentMb();

        // Until the first frame is painted (a synchronous repaint once the tab's view exists);
        // what the view leaves to idle time (the rows of the older messages) comes after.
        const Wall::time_point open = Wall::now();
        app().setTab(QStringLiteral("chat"));
        if (bare) {
            auto *bareView = new ChatPanel(&app(), m_window.get());
            bareView->resize(m_window->size());
            bareView->show();
        }
        QCoreApplication::sendPostedEvents();
        m_window->repaint();
        firstPaintMs = ms(open, Wall::now());
        drain();
        m_panel = m_window->findChild<ChatPanel *>();
        if (!m_panel) {
            std::fprintf(stderr, "the chat tab did not open\n");
            std::exit(1);
        }
        rssMb = residentMb() - rssBefore;

        // VELQUORA_CHAT_BENCH_TAB set, the appends run under that tab instead: the rest of the
        // window's share of the cost.
        if (qEnvironmentVariableIsSet("VELQUORA_CHAT_BENCH_TAB")) {
            app().setTab(qEnvironmentVariable("VELQUORA_CHAT_BENCH_TAB"));
            drain();
        }
        // The pushes are made beforehand: making one walks the whole state and would leave the
        // caches cold for the push that follows, a cost of the benchmark's own that grows
        // with the history.
        m_frames.reserve(size_t(m_rounds + warmUp));
        for (int k = 0; k < m_rounds + warmUp; ++k)
            m_frames.push_back(appended(m_data, k + 1));
        drain();
    }

    // Each push carries one more message than the one before.
    void append(int k)
    {
        receivePush(app(), m_frames[size_t(k)]);
        const double spent = m_controller.msSinceNotified();
        // The frame made beforehand goes after the reading: freeing megabytes of text is the
        // benchmark's own cost, and one that grows with the history (the program lets go of
        // its frames on the socket's and the decoder's threads).
        m_frames[size_t(k)] = QString();
        if (k >= warmUp)
            m_appends.push_back(spent);
    }

    // Live text of one agent, then the tick while it is busy.
    void liveAndTick(int k)
    {
        AppControllerTestAccess::setLive(app(), {{1, liveText(k)}});
        drain();
        const double live = m_controller.msSinceNotified();
        AppControllerTestAccess::tick(app());
        drain();
        const double tick = m_controller.msSinceNotified();
        if (k >= warmUp) {
            m_lives.push_back(live);
            m_ticks.push_back(tick);
        }
    }

    // Pages down through history never laid out before, from a tenth of the way in.
    void scroll()
    {
        QScrollBar *bar = m_panel->list()->verticalScrollBar();
        bar->setValue(bar->maximum() / 10);
        drain();
        for (int k = 0; k < 30 && bar->value() < bar->maximum(); ++k) {
            const Wall::time_point t = Wall::now();
            bar->setValue(bar->value() + bar->pageStep());
            drain();
            m_pages.push_back(ms(t, Wall::now()));
        }
    }

    // Jumps into history never seen, with no idle time before them: a page laid out cold, in
    // UI-thread CPU time from the jump until its frame is painted (a synchronous repaint). Its
    // yardstick: the message bodies that page shows, laid out and painted by the kit alone (no
    // cache, no list): what any view of those rows pays at least.
    void jumps()
    {
        ChatList *list = m_panel->list();
        QScrollBar *bar = list->verticalScrollBar();
        for (int k = 0; k < 16; ++k) {
            const ThreadCpuClock::time_point t = ThreadCpuClock::now();
            bar->setValue(int(qint64(bar->maximum()) * (80 + 5 * k) / 200));
            list->viewport()->repaint();
            m_jumps.push_back(ms(t, ThreadCpuClock::now()));
            m_jumpBare.push_back(bareLayoutMs());
            drain();
        }
    }

    // A reader's wheel, in UI-thread CPU time from each notch until its frame is painted. The
    // notches come a reader's pace apart (16 to 30 ms, in a fixed order); between them the event
    // loop runs only for what is left of the gap, all the time the idle lay-ahead gets. Three
    // stretches toward the history never seen, each then read again with the same notches once
    // it is laid out. The figures are the notches' means: a notch that lays out a row the
    // lay-ahead did not reach in time counts whole.
    void wheel()
    {
        ChatList *list = m_panel->list();
        QScrollBar *bar = list->verticalScrollBar();
        constexpr int notches = 40;
        for (const int percent : {30, 25, 20}) {
            bar->setValue(bar->maximum() * percent / 100);
            drain();
            // Where the stretch starts: its first row in view and that row's place on screen.
            const qsizetype first = list->visibleRows().first;
            const int top = list->rowRect(first).top();
            for (int k = 0; k < notches; ++k)
                m_cold.push_back(notch(k));
            drain();
            bar->setValue(bar->value() + list->rowRect(first).top() - top);
            drain();
            if (std::abs(list->rowRect(first).top() - top) > 1) {
                std::fprintf(stderr, "the list did not come back to where the stretch began\n");
                std::exit(1);
            }
            for (int k = 0; k < notches; ++k)
                m_warm.push_back(notch(k));
        }
    }

    double appendMs() const { return median(m_appends); }
    double liveMs() const { return median(m_lives); }
    double tickMs() const { return median(m_ticks); }
    double scrollMs() const { return median(m_pages); }
    double scrollMaxMs() const { return m_pages.empty() ? 0 : *std::max_element(m_pages.begin(), m_pages.end()); }
    double coldMs() const { return mean(m_cold); }
    double warmMs() const { return mean(m_warm); }
    double jumpMs() const { return median(m_jumps); }
    double jumpBareMs() const { return median(m_jumpBare); }

    static constexpr int warmUp = 3;

private:
    // One wheel notch toward the history at the center of the list: its CPU time until the
    // list has painted the frame, then the event loop for the rest of the notch's gap.
    double notch(int k)
    {
        ChatList *list = m_panel->list();
        const Wall::time_point arrived = Wall::now();
        const ThreadCpuClock::time_point t = ThreadCpuClock::now();
        bool painted = false;
        const QMetaObject::Connection seen = QObject::connect(list, &ChatList::painted, [&painted] { painted = true; });
        const QPointF at = QRectF(list->viewport()->rect()).center();
        QWheelEvent event(at, list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(list->viewport(), &event);
        while (!painted) {
            if (ms(arrived, Wall::now()) > 10000) {
                std::fprintf(stderr, "a wheel notch brought no frame\n");
                std::exit(1);
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        const double spent = ms(t, ThreadCpuClock::now());
        QObject::disconnect(seen);
        const int gapMs = 16 + (k * 7) % 15;
        const int left = gapMs - int(ms(arrived, Wall::now()));
        if (left > 0) {
            QEventLoop loop;
            QTimer::singleShot(left, Qt::PreciseTimer, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return spent;
    }

    // The message bodies of the rows in view as the kit lays them out and paints them, made
    // anew and painted one under the other into an image of the viewport's size (a long text
    // collapsed to its first lines, as the list shows it): what any view of those rows pays.
    double bareLayoutMs() const
    {
        const ChatList *list = m_panel->list();
        const ChatStream &stream = m_panel->stream();
        const int bodyWidth = std::max(120, list->viewport()->width() - 2 * ChatListMetrics::padSide)
            - ChatListMetrics::avatarColumn - 24;
        const auto [first, last] = list->visibleRows();
        const qreal dpr = list->devicePixelRatioF();
        QImage frame(list->viewport()->size() * dpr, QImage::Format_ARGB32_Premultiplied);
        frame.setDevicePixelRatio(dpr);
        const ThreadCpuClock::time_point t = ThreadCpuClock::now();
        QPainter p(&frame);
        p.fillRect(QRect(QPoint(), list->viewport()->size()), theme().surface);
        double y = 0;
        for (qsizetype row = first; row <= last; ++row) {
            const ChatRow &r = stream.rows()[size_t(row)];
            if (r.kind != ChatRow::Kind::Message)
                continue;
            const QString text = stream.items().at(r.item).message.fieldText(QLatin1String("text"));
            const TextExcerpt shown = isLongText(text)
                ? excerpt(text, ChatListMetrics::collapsedChars, ChatListMetrics::collapsedLines)
                : excerpt(text, mdPartChars);
            const std::shared_ptr<const MdLayout> layout = buildMdLayout(shown.text, bodyWidth, ChatListMetrics::bodySize);
            layout->paint(p, QPointF(ChatListMetrics::padSide + ChatListMetrics::avatarColumn + 12, y));
            y += layout->height();
        }
        p.end();
        return ms(t, ThreadCpuClock::now());
    }

    AppController &app() { return m_controller.app(); }

    TimedController m_controller; // before the window: its clock runs before the views
    int m_rounds = 0;
    std::unique_ptr<QWidget> m_window;
    ChatPanel *m_panel = nullptr;
    QJsonObject m_data;
    std::vector<QString> m_frames;
    std::vector<double> m_appends, m_lives, m_ticks, m_pages, m_cold, m_warm, m_jumps, m_jumpBare;
};

} // namespace

int main(int argc, char **argv)
{
    BenchApp qapp(argc, argv);
    const int rounds = benchRounds(40);

    // The large run opens first, so its memory figure is not helped by caches of the small one.
    ChatRun big(10000, rounds);
    big.open();
    ChatRun small(100, rounds);
    small.open();
    for (int k = 0; k < rounds + ChatRun::warmUp; ++k) {
        big.append(k);
        small.append(k);
    }
    for (int k = 0; k < rounds + ChatRun::warmUp; ++k) {
        big.liveAndTick(k);
        small.liveAndTick(k);
    }
    big.scroll();
    big.jumps();
    big.wheel();

    const double liveRatio = big.liveMs() / std::max(small.liveMs(), 1e-6);
    const double tickRatio = big.tickMs() / std::max(small.tickMs(), 1e-6);
    std::printf("chat_first_paint_ms: %.3f\n", big.firstPaintMs);
    std::printf("chat_append_ratio: %.3f\n", big.appendMs() / std::max(small.appendMs(), 1e-6));
    std::printf("chat_live_ratio: %.3f\n", std::max(liveRatio, tickRatio));
    std::printf("chat_live_text_ratio: %.3f\n", liveRatio);
    std::printf("chat_tick_ratio: %.3f\n", tickRatio);
    std::printf("chat_scroll_page_ms: %.3f\n", big.scrollMs());
    std::printf("chat_scroll_page_max_ms: %.3f\n", big.scrollMaxMs());
    std::printf("chat_scroll_cold_ratio: %.3f\n", big.coldMs() / std::max(big.warmMs(), 1e-6));
    std::printf("chat_scroll_cold_ms: %.3f\n", big.coldMs());
    std::printf("chat_scroll_warm_ms: %.3f\n", big.warmMs());
    std::printf("chat_scroll_jump_ratio: %.3f\n", big.jumpMs() / std::max(big.jumpBareMs(), 1e-6));
    std::printf("chat_scroll_jump_ms: %.3f\n", big.jumpMs());
    std::printf("chat_scroll_jump_bare_ms: %.3f\n", big.jumpBareMs());
    std::printf("chat_rss_mb: %.1f\n", big.rssMb);
    std::printf("chat_append_ms: %.3f\n", big.appendMs());
    std::printf("chat_append_small_ms: %.3f\n", small.appendMs());
    std::printf("chat_live_text_ms: %.3f\n", big.liveMs());
    std::printf("chat_tick_ms: %.3f\n", big.tickMs());
    std::printf("chat_first_paint_small_ms: %.3f\n", small.firstPaintMs);
    return 0;
}
