// The preview's heavy cases: a 20 MB log opened in the code view until its first frame, one
// page of scrolling in it, and the resident memory an HTML preview adds and leaves behind.

#include "ui/kit/style.h"
#include "ui/project/files/code_view.h"
#include "ui/project/files/file_kinds.h"
#include "ui/project/files/web_preview.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

// Appends whole lines until the size reaches `bytes`, so the result ends in a newline and may run
// over by part of a line; the 256 spare bytes hold that last line without a reallocation. The text
// depends on the counter alone, so each run of the bench sees the same log.
QByteArray makeLog(qint64 bytes)
{
    QByteArray out;
    out.reserve(bytes + 256);
    qint64 i = 0;
    while (out.size() < bytes) {
        // The offset of 10 keeps both fields at two digits without padding: i = 0 gives 10:10, i =
        // 49 gives 59:10 and i = 50 gives 10:11.
        out += "2026-12-16T10:" + QByteArray::number(10 + i % 50) + ":" + QByteArray::number(10 + i % 49) +
               ".123Z INFO  worker-" + QByteArray::number(i % 17) + " request " + QByteArray::number(i) +
               " served /api/items?page=" + QByteArray::number(i % 300) + " in " + QByteArray::number(i % 97) +
               " ms\n";
        ++i;
    }
    return out;
}

// Sorts its own copy, so the caller's samples keep their order. An even count takes the upper
// middle value: 60 samples give the one at index 30.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Resident memory of this process and every process it started (the web engine's helpers), MB.
double residentMb()
{
    const qint64 self = getpid();
    QHash<qint64, qint64> parent;
    QHash<qint64, qint64> rssPages;
    // /proc promises no parent-before-child order, so this pass only collects; ancestry is walked
    // once both maps are filled.
    for (const QString &d : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = d.toLongLong(&ok);
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // A process can exit between the listing and this open; it is then left out of the sum.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray s = stat.readAll();
        // The command name stands in parentheses and may itself hold spaces or ')', so fields are
        // counted from the last ')'.
        const int close = s.lastIndexOf(')');
        // Skipping ") " makes index 0 the process state, index 1 the parent pid and index 21 the
        // resident size in pages.
        const QList<QByteArray> f = s.mid(close + 2).split(' ');
        if (f.size() < 22)
            continue;
        parent.insert(pid, f.at(1).toLongLong());
        rssPages.insert(pid, f.at(21).toLongLong());
    }
    double total = 0;
    for (auto it = rssPages.constBegin(); it != rssPages.constEnd(); ++it) {
        qint64 p = it.key();
        // Climbs from each process towards its ancestors. This process matches at depth 0 and a
        // direct child at depth 1; the limit of 8 reaches seven generations down and ends the walk
        // even if pids read at different moments form a loop.
        for (int depth = 0; depth < 8 && p > 1; ++depth) {
            if (p == self) {
                // With 4096-byte pages, 25600 pages add 100 MB. A page shared by several of these
                // processes is counted in each.
                total += double(it.value()) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
                break;
            }
            p = parent.value(p, 0);
        }
    }
    return total;
}

void codeView()
{
    const QByteArray bytes = makeLog(20ll * 1024 * 1024);
    QImage frame(900, 700, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> open, page, decode, index;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer t;
        t.start();
        // What the preview pane does with the fetched bytes: the binary test on the head, the
        // length rule, then the view over the bytes.
        if (FileKinds::looksBinary(QString::fromUtf8(bytes.left(16384))))
            std::printf("unexpected: binary\n");
        if (FileKinds::textViewFor(QStringLiteral("log"), 0) != FileKinds::TextView::Code)
            std::printf("unexpected: not code\n");
        decode.push_back(double(t.nsecsElapsed()) / 1e6);
        // The clock is not restarted, so the open figure covers the checks, the view's
        // construction and the first paint together.
        const qint64 beforeView = t.nsecsElapsed();
        CodeView view(bytes, std::nullopt);
        index.push_back(double(t.nsecsElapsed() - beforeView) / 1e6);
        view.resize(frame.size());
        // Rendering into the image paints synchronously, so the frame is finished when the clock
        // is read, with no window shown.
        view.viewport()->render(&frame);
        open.push_back(double(t.nsecsElapsed()) / 1e6);
        // Scrolling is sampled in one run only, after that run's open time is stored, so it adds
        // nothing to it.
        if (run == 0) {
            QScrollBar *bar = view.verticalScrollBar();
            bar->setValue(bar->maximum() / 2);
            for (int i = 0; i < 60; ++i) {
                QElapsedTimer p;
                p.start();
                bar->setValue(bar->value() + bar->pageStep());
                view.viewport()->render(&frame);
                page.push_back(double(p.nsecsElapsed()) / 1e6);
            }
            std::printf("preview_code_lines: %lld\n", static_cast<long long>(view.lineCount()));
            std::printf("preview_code_painted_rows: %d\n", view.paintedRows());
        }
    }
    std::printf("preview_code_checks_ms: %.1f\n", median(decode));
    std::printf("preview_code_index_ms: %.1f\n", median(index));
    std::printf("preview_code_open_ms: %.1f\n", median(open));
    std::printf("preview_code_page_ms: %.2f\n", median(page));
    std::printf("preview_frame_budget_ms: 16.7\n");
}

void webView()
{
    if (!WebPreview::available()) {
        std::printf("preview_webview_rss_mb: unavailable (built without a web engine)\n");
        return;
    }
    QString html = QStringLiteral("<html><body><h1>Report</h1>");
    for (int i = 0; i < 400; ++i)
        html += QStringLiteral("<p>Paragraph %1 of a converted document with <b>bold</b> text.</p>").arg(i);
    html += QStringLiteral("</body></html>");
    // Warm-up: the web engine's process-wide parts (started once per application) are not
    // what one preview costs.
    {
        WebPreview *warm = WebPreview::create(nullptr);
        warm->resize(800, 600);
        warm->show();
        warm->showHtml(QStringLiteral("<p>warm</p>"));
        // qWait keeps the event loop running, which the page needs to load; the wait is a fixed
        // time, not a signal that loading ended.
        QTest::qWait(3000);
        delete warm;
        QTest::qWait(3000);
    }
    // The baseline is read only after the warm-up view is deleted and its teardown has had time to
    // settle.
    const double before = residentMb();
    WebPreview *web = WebPreview::create(nullptr);
    web->resize(800, 600);
    web->show();
    web->showHtml(html);
    QTest::qWait(4000);
    const double open = residentMb();
    delete web;
    QTest::qWait(4000);
    const double after = residentMb();
    std::printf("preview_webview_rss_before_mb: %.1f\n", before);
    // Both results are differences from the baseline: 300 before, 380 open and 310 after print 80
    // and 10.
    std::printf("preview_webview_rss_mb: %.1f\n", open - before);
    std::printf("preview_webview_rss_after_close_mb: %.1f\n", after - before);
}

} // namespace

int main(int argc, char **argv)
{
    // Chromium refuses its sandbox as root (as on CI); the bench runs its page without one.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    QApplication app(argc, argv);
    // Runs first, so the code view is timed before webView creates a preview and its helper
    // processes.
    codeView();
    webView();
    return 0;
}
