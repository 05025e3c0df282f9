// How the preview fares when the web engine cannot do its work: the program keeps running, and
// the pane offers Open and Download with the reason instead of ending the program or staying
// blank. The engine reads its environment once, when its first page is made, so every case that
// sets one up runs in a process of its own: one ctest entry per case, named after it.

#include "files_harness.h"

#include "tests/support/manual_clock.h"
#include "ui/kit/widgets.h"
#include "ui/project/files/no_preview.h"
#include "ui/project/files/preview_pane.h"
#include "ui/project/files/web_preview.h"

#include <QApplication>

#include <unistd.h>

using namespace files_test;

namespace {
QStringList g_messages;
QtMessageHandler g_previous = nullptr;

void keepMessages(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    g_messages.append(text);
    if (g_previous)
        g_previous(type, context, text);
}

QString noteOf(const PreviewPane &pane)
{
    const auto *none = qobject_cast<NoPreview *>(pane.content());
    return none ? none->noteText() : QString();
}
} // namespace

class TestWebEngineStart : public QObject {
    Q_OBJECT
    TestBackend m_backend;
    std::unique_ptr<Harness> m_h;
    bool m_engineUsed = false; // the engine took its environment in this process already

    AppController &app() { return *m_h->app; }

    // A case that sets up the engine's environment needs a process where no page was made yet.
    bool freshEngine()
    {
        const bool fresh = !m_engineUsed;
        m_engineUsed = true;
        return fresh;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!WebPreview::available())
            QSKIP("built without a web engine");
        I18n::load();
        setAppLang(QStringLiteral("en"));
        g_previous = qInstallMessageHandler(keepMessages);
        QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
        m_h = std::make_unique<Harness>(m_backend.url().toString());
        QVERIFY(m_h->connectAndWait());
        QVERIFY(putFile(m_backend, QStringLiteral("site/page.html"), "<h1>shown</h1><img src='pic.svg'>"));
        QVERIFY(putFile(m_backend, QStringLiteral("site/other.html"), "<h1>other</h1>"));
        QVERIFY(putFile(m_backend, QStringLiteral("site/pic.svg"), "<svg xmlns='http://www.w3.org/2000/svg'/>"));
        QVERIFY(putFile(m_backend, QStringLiteral("clip.mp4"), QByteArray(64, 'z')));
    }
    void cleanupTestCase()
    {
        m_h.reset();
        qInstallMessageHandler(g_previous);
    }
    void init() { app().clearPreview(); }

    // As root, Chromium refuses to start its sandbox and ends the whole program: the preview
    // turns the sandbox off itself, says so once in the log, and shows the page.
    void rootStartsWithoutSandbox()
    {
        if (::geteuid() != 0)
            QSKIP("the sandbox is turned off for root only");
        if (!freshEngine())
            QSKIP("needs a process of its own");
        qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
        QVERIFY(m_backend.clearLog());
        PreviewPane pane(&app());
        pane.resize(500, 400);
        pane.show();
        app().openPreview(QStringLiteral("site/page.html"));
        QCOMPARE(pane.contentKind(), QStringLiteral("web"));
        QTRY_VERIFY_WITH_TIMEOUT(pane.webView() && pane.webView()->pageRunning(), 60000);
        // The page was read and laid out far enough to ask for its picture.
        QTRY_VERIFY_WITH_TIMEOUT(loggedPaths(m_backend, QStringLiteral("/api/fs/raw")).contains(QStringLiteral("site/pic.svg")),
                                 60000);
        // Another page starts as well; the log said it once.
        app().openPreview(QStringLiteral("site/other.html"));
        QTRY_VERIFY_WITH_TIMEOUT(pane.webView() && pane.webView()->pageRunning(), 60000);
        QCOMPARE(pane.contentKind(), QStringLiteral("web"));
        QCOMPARE(g_messages.filter(QStringLiteral("without its sandbox")).size(), 1);
    }

    // A missing helper program would make the engine abort the program: nothing is started,
    // and every page kind says what is missing.
    void missingHelperShowsNoPreview()
    {
        if (!freshEngine())
            QSKIP("needs a process of its own");
        const QString helper = QStringLiteral("/nonexistent/QtWebEngineProcess");
        qputenv("QTWEBENGINEPROCESS_PATH", helper.toLocal8Bit());
        PreviewPane pane(&app());
        pane.show();
        for (const QString &file : {QStringLiteral("site/page.html"), QStringLiteral("clip.mp4")}) {
            app().openPreview(file);
            QCOMPARE(pane.contentKind(), QStringLiteral("none"));
            QCOMPARE(noteOf(pane), QStringLiteral("The web view cannot start here: %1 is missing.").arg(helper));
            const auto *none = qobject_cast<NoPreview *>(pane.content());
            QVERIFY(none->openButton()->isVisible() && none->downloadButton()->isVisible());
        }
    }

    // A page process that cannot be launched ends at once: the pane says so instead of staying
    // blank.
    void failedPageProcessShowsNoPreview()
    {
        if (!freshEngine())
            QSKIP("needs a process of its own");
        qputenv("QTWEBENGINEPROCESS_PATH", "/bin/false");
        PreviewPane pane(&app());
        pane.show();
        app().openPreview(QStringLiteral("site/page.html"));
        QCOMPARE(pane.contentKind(), QStringLiteral("web"));
        QTRY_COMPARE_WITH_TIMEOUT(pane.contentKind(), QStringLiteral("none"), 60000);
        QCOMPARE(noteOf(pane), QStringLiteral("The web view stopped before it could show this file."));
    }

    // A page whose process never comes times out to the same view; one whose process came in
    // time stays, however long it is shown.
    void pageThatNeverStartsTimesOut()
    {
        m_engineUsed = true;
        ManualClock clock;
        PreviewPane pane(&app(), nullptr, clock);
        pane.resize(500, 400);
        pane.show();
        app().openPreview(QStringLiteral("site/page.html"));
        QCOMPARE(pane.contentKind(), QStringLiteral("web"));
        // No event has been handled since: the page's process cannot have reported yet.
        clock.advance(WebPreview::pageStartMs);
        QCOMPARE(pane.contentKind(), QStringLiteral("none"));
        QCOMPARE(noteOf(pane), QStringLiteral("The web view did not start in time."));

        app().openPreview(QStringLiteral("site/other.html"));
        QCOMPARE(pane.contentKind(), QStringLiteral("web"));
        QTRY_VERIFY_WITH_TIMEOUT(pane.webView() && pane.webView()->pageRunning(), 60000);
        clock.advance(WebPreview::pageStartMs * 2);
        QCOMPARE(pane.contentKind(), QStringLiteral("web"));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestWebEngineStart t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_web_engine_start.moc"
