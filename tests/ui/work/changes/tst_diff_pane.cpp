// The diff pane on a real controller and the test backend's real git: what it shows for a
// text diff, a binary file, no text changes, a failed load and a very long diff, its header,
// and that it asks once and never caches a failure.
#include "tests/support/bare_names.h"
#include "tests/support/hostile_texts.h"
#include "tests/ui/work/activity/diff_bounds.h"
#include "tests/ui/work/changes/changes_harness.h"

#include "core/text/i18n.h"
#include "ui/kit/widgets.h"
#include "ui/work/activity/diff_view.h"
#include "ui/work/changes/diff_pane.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace changes_test;

// Every test starts from a repository built anew in init(). Several tests ask for a.txt and expect
// different answers, so they depend on init() leaving no cached diff and no logged request from
// the test before.
class TestDiffPane : public QObject
{
    Q_OBJECT
    TestBackend m_backend;
    // Valid from initTestCase to cleanupTestCase; app() dereferences it without a check.
    std::unique_ptr<Harness> m_h;
    AppController &app() { return *m_h->app; }

    // The status entry of a path, as the controller has it.
    ChangedFile entryOf(const QString &path)
    {
        for (const ChangedFile &f : changedFiles(app().gitStatus().value_or(QJsonObject())))
            if (f.path() == path)
                return f;
        // A path the status does not list gets an entry holding nothing but the path, so a test
        // that depends on the status or the binary flag checks the entry first.
        return ChangedFile(QJsonObject{{QStringLiteral("path"), path}});
    }

    // Despite the fault type this is a successful answer that replaces git's. The result is
    // spliced in as raw text, so it must be valid JSON. A failed QVERIFY leaves only this helper:
    // the failure is recorded, but the calling test goes on. cleanup() takes the answer away
    // again.
    void answerDiffWith(const QByteArray &result)
    {
        BackendFault f;
        f.path = QStringLiteral("/api/git/diff");
        f.status = 200;
        f.body = QByteArray(R"({"ok":true,"result":)") + result + "}";
        QVERIFY(m_backend.setFault(f));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(startConnected(m_backend, m_h), qPrintable(m_backend.errorString()));
    }
    void cleanupTestCase() { m_h.reset(); }
    void init()
    {
        // The order matters: the backend is reset, then the repository is built, then the
        // controller reads its status, from which entryOf() takes the entries.
        QVERIFY(resetAndPush(m_backend, app()));
        QString big;
        // 25,000 lines are more than DiffPane::maxRows, which longDiffIsBounded needs.
        for (int i = 0; i < 25000; ++i)
            big += QStringLiteral("line %1\n").arg(i);
        // The null deletes gone.txt, and big.txt is new because it is missing from "files".
        // QStringLiteral keeps the zero character in the middle of img.bin, and a zero byte is
        // what makes git take a file as binary.
        QVERIFY(!setupRepo(m_backend, {{QStringLiteral("files"), QJsonObject{{QStringLiteral("a.txt"), QStringLiteral("one\ntwo\n")},
                                                                              {QStringLiteral("gone.txt"), QStringLiteral("bye\n")},
                                                                              {QStringLiteral("old.txt"), QStringLiteral("moved\n")},
                                                                              {QStringLiteral("img.bin"), QStringLiteral("x")}}},
                                       {QStringLiteral("changes"), QJsonObject{{QStringLiteral("a.txt"), QStringLiteral("one\nTWO\n")},
                                                                               {QStringLiteral("gone.txt"), QJsonValue()},
                                                                               {QStringLiteral("img.bin"), QStringLiteral("\u0001\u0000\u0002")},
                                                                               {QStringLiteral("big.txt"), big}}}})
                     .isEmpty());
        QVERIFY(reloadGit(app()));
    }
    void cleanup() { QVERIFY(m_backend.clearFaults()); }

    void textDiffFromFirstHunk()
    {
        DiffPane pane(&app(), entryOf(QStringLiteral("a.txt")), [] {});
        // The answer can arrive only once the event loop runs, so right after construction the
        // pane is still waiting.
        QCOMPARE(pane.state(), DiffPane::State::Waiting);
        QTRY_COMPARE_WITH_TIMEOUT(pane.state(), DiffPane::State::Diff, waitMs);
        const QList<DiffLine> &lines = pane.view()->lines();
        QVERIFY(!lines.isEmpty());
        // Git puts header lines before the first "@@"; the view drops them and starts at the hunk.
        QCOMPARE(lines.first().kind, DiffLine::Kind::Hunk);
        QVERIFY(lines.first().text.startsWith(QStringLiteral("@@")));
        // The text keeps its leading sign, so kind and sign have to agree.
        QVERIFY(lines.contains(DiffLine{DiffLine::Kind::Del, QStringLiteral("-two")}));
        QVERIFY(lines.contains(DiffLine{DiffLine::Kind::Add, QStringLiteral("+TWO")}));
        QVERIFY(!pane.truncatedShown());
        QVERIFY(pane.previewButton());
        QVERIFY(pane.closeButton());
        // Preview shows the file itself in the right pane.
        pane.previewButton()->click();
        QCOMPARE(app().previewPath(), std::optional<QString>(QStringLiteral("a.txt")));
    }

    void diffWithoutHunkShownWhole()
    {
        // There is no "@@" line to start from, so nothing is dropped and both lines stay.
        answerDiffWith(R"({"diff":"header one\nheader two","binary":false})");
        // Without the third argument, the close callback, the pane has no close button.
        DiffPane pane(&app(), ChangedFile(QJsonObject{{QStringLiteral("path"), QStringLiteral("x.txt")}}));
        QTRY_COMPARE_WITH_TIMEOUT(pane.state(), DiffPane::State::Diff, waitMs);
        QCOMPARE(pane.view()->lines().size(), 2);
        QCOMPARE(pane.view()->lines().first().text, QStringLiteral("header one"));
        QVERIFY(!pane.closeButton());
    }

    void binaryByStatusOrAnswer_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("answer");
        // An empty answer leaves the real backend in place, so the status alone must say binary.
        // In the second row a.txt is a text file by status, and only the flag in the answer can
        // lead to the note.
        QTest::newRow("status says binary") << "img.bin" << QByteArray();
        QTest::newRow("answer says binary") << "a.txt" << QByteArray(R"({"diff":"Binary files differ","binary":true})");
    }
    void binaryByStatusOrAnswer()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, answer);
        if (!answer.isEmpty())
            answerDiffWith(answer);
        else
            QVERIFY(entryOf(path).binary());
        DiffPane pane(&app(), entryOf(path));
        QTRY_COMPARE_WITH_TIMEOUT(pane.state(), DiffPane::State::Binary, waitMs);
        QCOMPARE(pane.noteText(), QStringLiteral("Binary file — no text diff."));
    }

    void noTextChanges()
    {
        // An empty diff gives a note of its own instead of a view with no rows.
        answerDiffWith(R"({"diff":"","binary":false})");
        DiffPane pane(&app(), entryOf(QStringLiteral("a.txt")));
        QTRY_COMPARE_WITH_TIMEOUT(pane.state(), DiffPane::State::NoText, waitMs);
        QCOMPARE(pane.noteText(), QStringLiteral("No text changes."));
    }

    void failedLoadIsNotCached()
    {
        BackendFault broken;
        broken.path = QStringLiteral("/api/git/diff");
        broken.status = 500;
        broken.body = R"({"ok":false,"error":"diff failed"})";
        // The failure is used up by the first request; the next one reaches the real git.
        broken.times = 1;
        QVERIFY(m_backend.setFault(broken));
        {
            DiffPane pane(&app(), entryOf(QStringLiteral("a.txt")));
            QTRY_COMPARE_WITH_TIMEOUT(pane.state(), DiffPane::State::Failed, waitMs);
            // The note shows the server's own error text.
            QCOMPARE(pane.noteText(), QStringLiteral("diff failed"));
        }
        // A new pane asks again and gets the diff; a third is answered from the cache.
        DiffPane again(&app(), entryOf(QStringLiteral("a.txt")));
        QTRY_COMPARE_WITH_TIMEOUT(again.state(), DiffPane::State::Diff, waitMs);
        DiffPane cached(&app(), entryOf(QStringLiteral("a.txt")));
        // There is no waiting here: a cached diff must be there as soon as the pane is built.
        QCOMPARE(cached.state(), DiffPane::State::Diff);
        // The two requests are the failed one and the one made by the second pane; a third would
        // mean that the cache was passed over.
        QCOMPARE(m_backend.requestLog(QStringLiteral("/api/git/diff")).size(), 2);
    }

    void headerOfDeletedAndMovedFiles()
    {
        DiffPane deleted(&app(), entryOf(QStringLiteral("gone.txt")));
        QCOMPARE(entryOf(QStringLiteral("gone.txt")).status(), QStringLiteral("deleted"));
        // A deleted file has no content left to preview.
        QVERIFY(!deleted.previewButton());
        // The entry is made by hand, as the repository holds no rename.
        const ChangedFile moved(QJsonObject{{QStringLiteral("path"), QStringLiteral("new.txt")},
                                            {QStringLiteral("from"), QStringLiteral("old.txt")},
                                            {QStringLiteral("status"), QStringLiteral("renamed")}});
        DiffPane pane(&app(), moved);
        QCOMPARE(bare(pane.title()), QStringLiteral("old.txt → new.txt"));
        QVERIFY(pane.previewButton());
    }

    void truncatedNote()
    {
        // The diff has only three lines, far below the row limit, so the note must come from the
        // flag in the answer.
        answerDiffWith(R"({"diff":"@@ -1 +1 @@\n-a\n+b","binary":false,"truncated":true})");
        DiffPane pane(&app(), entryOf(QStringLiteral("a.txt")));
        QTRY_COMPARE_WITH_TIMEOUT(pane.state(), DiffPane::State::Diff, waitMs);
        QVERIFY(pane.truncatedShown());
    }

    // A new file of 25,000 lines: at most 20,000 rows are shown; the view paints only what it
    // shows on screen.
    void longDiffIsBounded()
    {
        DiffPane pane(&app(), entryOf(QStringLiteral("big.txt")));
        pane.resize(700, 600);
        pane.show();
        QTRY_COMPARE_WITH_TIMEOUT(pane.state(), DiffPane::State::Diff, waitMs);
        // The view keeps all lines and limits only the rows it shows: the hunk line on top of
        // 25,000 added lines makes more than 25,000.
        QVERIFY(pane.view()->lines().size() > 25000);
        QCOMPARE(pane.view()->shownRows(), DiffPane::maxRows);
        QVERIFY(pane.view()->verticalScrolling());
        // repaint() paints at once, so the count read next belongs to this paint. A pane 600
        // pixels high would need rows of 6 pixels to reach 100.
        pane.view()->viewport()->repaint();
        QVERIFY(pane.view()->lastPaintedRows() < 100);
    }

    // A diff whose lines an agent wrote shows at once: a line of any length is drawn up to a
    // cap and then "…", only the rows in view are drawn, and a copy still takes whole lines.
    void hostileLinesStayBounded_data() { hostile::addDiffRows(); }
    void hostileLinesStayBounded()
    {
        QFETCH(QString, text);
        QStringList rows = text.split(QLatin1Char('\n'));
        for (QString &row : rows)
            row.prepend(QLatin1Char('+'));
        // The hunk line goes in after the signs, so it gets no "+", and its count is taken before
        // it is added: "a" and "b" become "@@ -0,0 +1,2 @@", "+a", "+b".
        rows.prepend(QStringLiteral("@@ -0,0 +1,%1 @@").arg(rows.size()));
        const QJsonObject answer{{QStringLiteral("diff"), rows.join(QLatin1Char('\n'))}, {QStringLiteral("binary"), false}};
        // QJsonDocument escapes quotes and control characters in the text, which answerDiffWith
        // needs because it inserts its argument unchanged.
        answerDiffWith(QJsonDocument(answer).toJson(QJsonDocument::Compact));
        DiffPane pane(&app(), entryOf(QStringLiteral("a.txt")));
        pane.resize(700, 600);
        pane.show();
        QTRY_COMPARE_WITH_TIMEOUT(pane.state(), DiffPane::State::Diff, waitMs);
        QVERIFY(pane.view()->lastPaintedRows() < 100);
        diff_bounds::verifyBounded(pane.view(), rows);
    }
};

QTEST_MAIN(TestDiffPane)
#include "tst_diff_pane.moc"
