// A flood of output through the terminal session and its view (model, scrollback and painting
// at display rate, as on screen) against the same bytes fed to a bare libvterm screen.
//   terminal_rate_ratio = our bytes per second / bare bytes per second (1 = as fast as bare), in
//                         CPU time of the thread (the view paints on it too)
//   terminal_scrollback_full_*_mb = heap held by a session with a full 10,000-line history

#include "bench/support/thread_clock.h"
#include "core/terminal/term_session.h"
#include "ui/terminal/terminal_view.h"

#include <QApplication>
#include <QStyle>

#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <vector>

namespace {
// Pacing (the event loop's turns, time limits) in wall time; what is measured in CPU time of this
// thread, which other work on a shared machine tilts little. The view paints on this thread too.
using Clock = std::chrono::steady_clock;
using Cpu = ThreadCpuClock;

constexpr qsizetype totalBytes = 10 * 1024 * 1024;
constexpr qsizetype chunkBytes = 4096; // about what one socket frame carries
constexpr int cols = 80;
constexpr int rows = 24;

// Build-log and listing-like text: plain lines, coloured words, some wide characters and
// long lines that wrap.
QByteArray makeFlood()
{
    const QList<QByteArray> pieces = {
        "[ 42%] Building CXX object ui/CMakeFiles/velquora_ui.dir/terminal_view.cpp.o\r\n",
        "\x1b[1;34msrc\x1b[0m  \x1b[1;32mbuild.sh\x1b[0m  README.md  \x1b[31merror\x1b[0m: \x1b[1mexpected ';'\x1b[0m\r\n",
        "drwxr-xr-x  5 user user  4096 Dec 16 12:00 \x1b[01;34mnode_modules\x1b[0m\r\n",
        "\xe6\xb5\x8b\xe8\xaf\x95\xe8\xbe\x93\xe5\x87\xba \xe4\xb8\xad\xe6\x96\x87 text mixed with \xe6\xb1\x89\xe5\xad\x97\r\n",
        "a long line that wraps past the right edge of the screen and keeps going for a while so that "
        "the terminal has to wrap it onto the next row as well\r\n",
        "\x1b[38;5;208mwarning\x1b[0m \x1b[38;2;10;200;120mtrue colour\x1b[0m done.\r\n",
    };
    QByteArray out;
    out.reserve(totalBytes + 256);
    for (int i = 0; out.size() < totalBytes; ++i)
        out += pieces[i % pieces.size()];
    out.truncate(totalBytes);
    return out;
}

double bare(const QByteArray &bytes)
{
    VTerm *vt = vterm_new(rows, cols);
    vterm_set_utf8(vt, 1);
    VTermScreen *screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    const auto start = Cpu::now();
    for (qsizetype at = 0; at < bytes.size(); at += chunkBytes)
        vterm_input_write(vt, bytes.constData() + at, size_t(std::min(chunkBytes, bytes.size() - at)));
    const double seconds = std::chrono::duration<double>(Cpu::now() - start).count();
    vterm_free(vt);
    return seconds;
}

double ours(const QByteArray &bytes, int *paints)
{
    TermSession session(std::nullopt, QStringLiteral("bench"));
    TerminalView view(&session);
    const TerminalMetrics &m = view.metrics();
    view.resize(int(cols * m.cellWidth) + 1 + view.style()->pixelMetric(QStyle::PM_ScrollBarExtent),
                rows * m.cellHeight);
    view.show();
    const auto settle = Clock::now() + std::chrono::milliseconds(TerminalView::resizeSettleMs * 4);
    while (Clock::now() < settle)
        QCoreApplication::processEvents();
    if (session.columns() != cols || session.rows() != rows)
        std::fprintf(stderr, "view fitted %dx%d instead of %dx%d\n", session.columns(), session.rows(), cols, rows);
    const int before = view.paintCount();
    const auto start = Cpu::now();
    auto pumped = Clock::now();
    for (qsizetype at = 0; at < bytes.size(); at += chunkBytes) {
        session.handleBinaryFrame(bytes.mid(at, chunkBytes));
        // The event loop runs often enough for the view's frame timers to fire on time; what
        // a socket costs to read is not part of what is measured here.
        const auto now = Clock::now();
        if (now - pumped >= std::chrono::milliseconds(4)) {
            QCoreApplication::processEvents();
            pumped = now;
        }
    }
    // The last output is painted too. The view's frame timers end this within a frame or two;
    // a view that keeps asking for another paint stops the benchmark rather than hanging it.
    const auto limit = Clock::now() + std::chrono::seconds(30);
    while (view.repaintPending()) {
        if (Clock::now() > limit) {
            std::fprintf(stderr, "bench_terminal: the view still had a paint pending 30 s after the output ended\n");
            std::exit(1);
        }
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    const double seconds = std::chrono::duration<double>(Cpu::now() - start).count();
    *paints = view.paintCount() - before;
    return seconds;
}

// The session alone: the terminal model, its history and the UTF-8 decoding, no view.
double modelOnly(const QByteArray &bytes)
{
    TermSession session(std::nullopt, QStringLiteral("bench"));
    session.resize(cols, rows);
    const auto start = Cpu::now();
    for (qsizetype at = 0; at < bytes.size(); at += chunkBytes)
        session.handleBinaryFrame(bytes.mid(at, chunkBytes));
    return std::chrono::duration<double>(Cpu::now() - start).count();
}

// Heap bytes held by a session whose history is full: 10,000 lines of the flood's text (at
// 80 columns) and of full 120-column coloured lines.
double scrollbackMegabytes(const QByteArray &text, int width)
{
    const size_t before = mallinfo2().uordblks;
    double mb = 0;
    {
        TermSession session(std::nullopt, QStringLiteral("bench"));
        session.resize(width, rows);
        for (qsizetype at = 0; at < text.size() && session.scrollbackCount() < TermSession::scrollbackLimit; at += chunkBytes)
            session.handleBinaryFrame(text.mid(at, chunkBytes));
        mb = double(mallinfo2().uordblks - before) / (1024.0 * 1024.0);
    }
    return mb;
}

QByteArray fullColouredLines()
{
    QByteArray line;
    for (int i = 0; line.size() < 400; ++i)
        line += "\x1b[3" + QByteArray::number(i % 8) + "mword" + QByteArray::number(i) + "\x1b[0m ";
    QByteArray out;
    for (int i = 0; i < TermSession::scrollbackLimit + 200; ++i)
        out += line.left(line.lastIndexOf(' ', 300)) + "\r\n";
    return out;
}

// The best of several rounds: other work on the machine only ever slows a round down.
double best(const std::vector<double> &v)
{
    return *std::min_element(v.begin(), v.end());
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QByteArray flood = makeFlood();
    std::vector<double> bareTimes, modelTimes, ourTimes;
    int paints = 0;
    for (int round = 0; round < 5; ++round) {
        bareTimes.push_back(bare(flood));
        modelTimes.push_back(modelOnly(flood));
        ourTimes.push_back(ours(flood, &paints));
    }
    const double mb = double(flood.size()) / (1024.0 * 1024.0);
    const double bareRate = mb / best(bareTimes);
    const double ourRate = mb / best(ourTimes);
    std::printf("terminal_bare_mb_per_s: %.1f\n", bareRate);
    std::printf("terminal_model_mb_per_s: %.1f\n", mb / best(modelTimes));
    std::printf("terminal_view_mb_per_s: %.1f\n", ourRate);
    std::printf("terminal_view_paints: %d\n", paints);
    std::printf("terminal_rate_ratio: %.2f\n", ourRate / bareRate);
    QByteArray floodTwice = flood;
    while (floodTwice.count('\n') < 2 * TermSession::scrollbackLimit)
        floodTwice += flood;
    std::printf("terminal_scrollback_full_mb: %.1f\n", scrollbackMegabytes(floodTwice, cols));
    std::printf("terminal_scrollback_full_coloured_120_mb: %.1f\n", scrollbackMegabytes(fullColouredLines(), 120));
    return 0;
}
