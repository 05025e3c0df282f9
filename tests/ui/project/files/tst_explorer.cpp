// The explorer against the test backend: lazy folders in the server's order, refresh and
// collapse, session resets, errors, and the per-folder loading marker.

#include "files_harness.h"
#include "tests/support/shown_text.h"

#include "tests/support/bare_names.h"
#include "ui/kit/plain_text.h"
#include "ui/project/files/explorer.h"

#include <QListView>
#include <QSignalSpy>
#include <QTextDocument>

using namespace files_test;

namespace {
// Indents each name by two spaces per level, so comparing the list checks nesting as well as
// order: "  lib" is a child of a top-level folder, "    new.h" sits two levels down.
QStringList rowNames(const Explorer &e)
{
    QStringList out;
    for (const TreeRow &r : e.model()->rows())
        out.append(QString(r.depth * 2, QLatin1Char(' ')) + r.entry.name);
    return out;
}

// Position among the rows shown now, or -1 when the path has no row, for example because its
// parent folder is closed. Matches the full path, so equal names in different folders stay apart.
int rowOf(const Explorer &e, const QString &path)
{
    const auto &rows = e.model()->rows();
    for (int i = 0; i < rows.size(); ++i)
        if (rows.at(i).entry.path == path)
            return i;
    return -1;
}

// Looks the row up afresh for each click, since opening or closing a folder shifts the rows below
// it. A missing row fails the test, but QVERIFY2 returns only from this helper, so the caller runs
// on to its next line.
void click(Explorer &e, const QString &path)
{
    const int row = rowOf(e, path);
    QVERIFY2(row >= 0, qPrintable(path));
    const QRect r = e.list()->visualRect(e.model()->index(row));
    QTest::mouseClick(e.list()->viewport(), Qt::LeftButton, {}, r.center());
}
} // namespace

// One backend and one connected controller serve all the tests, and init() puts files, session,
// preview and log back before each. Every test builds its own Explorer, so open folders and kept
// listings don't carry over.
class TestExplorer : public QObject {
    Q_OBJECT
    TestBackend m_backend;
    // Created in initTestCase(), because the backend's address is known only once it has started.
    std::unique_ptr<Harness> m_h;
    // The session selected after connecting, and the first other one in the state's list.
    QString m_first, m_second;

    // Valid only between initTestCase() and cleanupTestCase(), while m_h holds a harness.
    AppController &app() { return *m_h->app; }

private Q_SLOTS:
    void initTestCase()
    {
        I18n::load();
        // The tests compare note texts such as "Empty folder" literally, so the language is fixed.
        setAppLang(QStringLiteral("en"));
        QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
        m_h = std::make_unique<Harness>(m_backend.url().toString());
        QVERIFY(m_h->connectAndWait());
        // sid() can be dereferenced here because connectAndWait() succeeds only once a session is
        // selected.
        m_first = *app().sid();
        for (const Session &s : app().state()->sessions())
            if (s.id() != m_first && m_second.isEmpty())
                m_second = s.id();
        QVERIFY(!m_second.isEmpty());
    }
    // Takes the controller down while the backend member still exists.
    void cleanupTestCase() { m_h.reset(); }

    void init()
    {
        // Runs first so that a fault left by a test that stopped halfway can't reach the next one.
        QVERIFY(m_backend.clearFaults());
        QVERIFY(clearFiles(m_backend));
        // A test may end in the second session, as the late-answer test does. The switch has to be
        // complete before an Explorer is built, or it would list the wrong project.
        if (app().sid() != m_first) {
            app().selectSession(m_first);
            QTRY_COMPARE_WITH_TIMEOUT(app().sid(), std::optional<QString>(m_first), waitMs);
        }
        app().clearPreview();
        app().closeDiff();
        QVERIFY(putFile(m_backend, QStringLiteral("src/main.cpp"), "int main() {}\n"));
        QVERIFY(putFile(m_backend, QStringLiteral("src/lib/util.h"), "#pragma once\n"));
        QVERIFY(putFile(m_backend, QStringLiteral("docs/guide.md"), "# Guide\n"));
        QVERIFY(makeFolder(m_backend, QStringLiteral("empty")));
        // Upper and lower case, files and folders are mixed on purpose: sorting without regard to
        // case would put alpha.txt first and Zeta.txt last, and grouping folders would move docs,
        // empty and src together ahead of the files.
        QVERIFY(putFile(m_backend, QStringLiteral("Zeta.txt"), "z"));
        QVERIFY(putFile(m_backend, QStringLiteral("alpha.txt"), "a"));
        QVERIFY(putFile(m_backend, QStringLiteral("Makefile"), "all:\n"));
        // Cleared last, so the fixture's own requests don't count in a test's log.
        QVERIFY(m_backend.clearLog());
    }

    // A file's tooltip is its path as written: "&" stays "&", markup stays text.
    void tooltipShowsThePathAsWritten()
    {
        QVERIFY(putFile(m_backend, QStringLiteral("R&D notes.md"), "x"));
        QVERIFY(putFile(m_backend, QStringLiteral("<b>bold & co.txt"), "y"));
        Explorer e(&app());
        e.resize(300, 500);
        e.show();
        QTRY_COMPARE_WITH_TIMEOUT(e.shownKind(), QStringLiteral("tree"), waitMs);
        for (const QString &path : {QStringLiteral("R&D notes.md"), QStringLiteral("<b>bold & co.txt")}) {
            const int row = rowOf(e, path);
            QVERIFY2(row >= 0, qPrintable(path));
            QCOMPARE(shownText(e.model()->index(row).data(Qt::ToolTipRole).toString()), shownName(path));
        }
    }

    // Rows come in exactly the server's order, folders not regrouped; a folder lists once,
    // when first opened; an empty folder shows no rows and no note.
    void lazyFoldersInServerOrder()
    {
        Explorer e(&app());
        e.resize(300, 500);
        e.show();
        QTRY_COMPARE_WITH_TIMEOUT(e.shownKind(), QStringLiteral("tree"), waitMs);
        // The expected order is asked from the server itself; the literal list below then pins
        // what that order is for this fixture.
        const QJsonArray served =
            m_backend.get(QStringLiteral("/api/fs/list"), {{"session_id", m_first}, {"path", ""}}).result().toObject().value("entries").toArray();
        QStringList serverOrder;
        for (const QJsonValue &v : served)
            serverOrder.append(v.toObject().value("name").toString());
        QCOMPARE(rowNames(e), serverOrder);
        QCOMPARE(serverOrder, (QStringList{"Makefile", "Zeta.txt", "alpha.txt", "docs", "empty", "src"}));
        // The direct request above is in the log too, and would spoil the count of folder
        // listings.
        QVERIFY(m_backend.clearLog());

        click(e, QStringLiteral("src"));
        // Six root rows plus lib and main.cpp make 8.
        QTRY_COMPARE_WITH_TIMEOUT(rowNames(e).size(), 8, waitMs);
        // src is the last root row, at index 5, so its children follow it to the end of the list.
        QCOMPARE(rowNames(e).mid(5), (QStringList{"src", "  lib", "  main.cpp"}));
        QTRY_VERIFY(!e.state()->isLoading(QStringLiteral("src")));
        click(e, QStringLiteral("src"));  // close
        QCOMPARE(rowNames(e).size(), 6);
        click(e, QStringLiteral("src"));  // open again: no request
        // Checked without waiting: the rows have to come back at once from the listing kept when
        // the folder was closed.
        QCOMPARE(rowNames(e).size(), 8);
        // Gives a wrongly sent second request time to show up in the log; the single "src" entry
        // is the first opening.
        QVERIFY(harness::requestsSettled(app()));
        QCOMPARE(loggedPaths(m_backend, QStringLiteral("/api/fs/list")), QStringList{"src"});

        click(e, QStringLiteral("empty"));
        // An empty folder adds no rows, so the row count can't tell that the answer has come. The
        // stored listing can.
        QTRY_VERIFY_WITH_TIMEOUT(e.state()->listings().contains(QStringLiteral("empty")), waitMs);
        QCOMPARE(rowNames(e).size(), 8);
        QCOMPARE(e.shownKind(), QStringLiteral("tree"));

        // A file opens in the preview; keyboard Right opens a closed folder.
        click(e, QStringLiteral("alpha.txt"));
        QCOMPARE(app().previewPath(), std::optional<QString>(QStringLiteral("alpha.txt")));
        QVERIFY(e.model()->rows().at(rowOf(e, QStringLiteral("alpha.txt"))).selected);
        // Makes docs current without a click, which would open the folder by itself and leave
        // nothing for the Right key to prove.
        e.list()->setCurrentIndex(e.model()->index(rowOf(e, QStringLiteral("docs"))));
        QTest::keyClick(e.list(), Qt::Key_Right);
        QTRY_VERIFY_WITH_TIMEOUT(rowNames(e).contains(QStringLiteral("  guide.md")), waitMs);
    }

    // Refresh with three open folders: the root first, then the folders in the order they
    // were opened, one after another.
    void refreshReloadsInOrder()
    {
        Explorer e(&app());
        e.show();
        QTRY_COMPARE_WITH_TIMEOUT(e.shownKind(), QStringLiteral("tree"), waitMs);
        // src/lib has a row only after src is open. The opening order src, docs, src/lib also
        // differs from the row order, where docs comes first, so the log check below can tell the
        // two apart.
        for (const QString &p : {QStringLiteral("src"), QStringLiteral("docs"), QStringLiteral("src/lib")}) {
            QTRY_VERIFY_WITH_TIMEOUT(rowOf(e, p) >= 0, waitMs);
            click(e, p);
            QTRY_VERIFY_WITH_TIMEOUT(e.state()->listings().contains(p), waitMs);
        }
        QVERIFY(putFile(m_backend, QStringLiteral("src/lib/new.h"), "x"));
        QVERIFY(m_backend.clearLog());
        e.refresh();
        // The new file lies in the folder reloaded last, so its row appears only when the chain of
        // requests has reached its end.
        QTRY_VERIFY_WITH_TIMEOUT(rowNames(e).contains(QStringLiteral("    new.h")), waitMs);
        QTRY_VERIFY(!e.state()->anyLoading());
        QCOMPARE(loggedPaths(m_backend, QStringLiteral("/api/fs/list")), (QStringList{"", "src", "docs", "src/lib"}));
        QCOMPARE(e.state()->expanded(), (QStringList{"src", "docs", "src/lib"}));

        // Collapsing closes the folders but keeps their listings, which is why reopening src below
        // sends nothing.
        e.collapseAll();
        QCOMPARE(rowNames(e).size(), 6);
        QVERIFY(m_backend.clearLog());
        click(e, QStringLiteral("src"));
        QVERIFY(rowNames(e).contains(QStringLiteral("  main.cpp")));  // kept listing, at once
        QVERIFY(harness::requestsSettled(app()));
        QCOMPARE(m_backend.requestLog(QStringLiteral("/api/fs/list")).size(), 0);
    }

    // Another session (and back) starts from a closed tree with only the root listed.
    void sessionChangeResets()
    {
        QVERIFY(putFile(m_backend, QStringLiteral("other.txt"), "o", 1, m_second));
        Explorer e(&app());
        e.show();
        QTRY_COMPARE_WITH_TIMEOUT(e.shownKind(), QStringLiteral("tree"), waitMs);
        click(e, QStringLiteral("src"));
        QTRY_VERIFY_WITH_TIMEOUT(e.state()->listings().contains(QStringLiteral("src")), waitMs);
        app().selectSession(m_second);
        QTRY_COMPARE_WITH_TIMEOUT(rowNames(e), QStringList{"other.txt"}, waitMs);
        QVERIFY(e.state()->expanded().isEmpty());
        app().selectSession(m_first);
        QTRY_COMPARE_WITH_TIMEOUT(rowNames(e).size(), 6, waitMs);
        QVERIFY(e.state()->expanded().isEmpty());
        // The empty path is the root's key. Unlike collapsing, a session change drops the listing
        // of src as well.
        QCOMPARE(e.state()->listings().keys(), QList<QString>{QString()});
    }

    // A slow root listing of the previous session answers while the new session's root is
    // still loading: the new root stays marked as loading, never shows "Empty folder".
    void lateAnswerOfOldSessionKeepsNewRootLoading()
    {
        QVERIFY(putFile(m_backend, QStringLiteral("other.txt"), "o", 1, m_second));
        Explorer e(&app());
        e.show();
        QTRY_COMPARE_WITH_TIMEOUT(e.shownKind(), QStringLiteral("tree"), waitMs);
        BackendFault slow;
        slow.path = QStringLiteral("/api/fs/list");
        slow.delayMs = 2500;
        slow.times = 1;
        QVERIFY(m_backend.setFault(slow));
        QVERIFY(m_backend.clearLog());
        e.state()->load(QString());  // the old session's slow root request
        // The old request must have reached the backend under the 2.5 s delay before the fault is
        // replaced.
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.requestLog(QStringLiteral("/api/fs/list")).size(), 1, waitMs);
        // The old answer is due about 2.5 s after its request and the new one 8 s after its own,
        // which leaves several seconds with only the new request out.
        slow.delayMs = 8000;  // the new session's root answers well after the old one
        QVERIFY(m_backend.setFault(slow));
        app().selectSession(m_second);
        QTRY_COMPARE_WITH_TIMEOUT(app().sid(), std::optional<QString>(m_second), waitMs);
        // Requests are counted per path, not per session, so the old root request and the new one
        // add up to 2.
        QCOMPARE(e.state()->requestsInFlight(QString()), 2);
        QStringList kinds;
        // Samples every 5 ms to catch an "empty" that shows only for a moment, which the single
        // comparisons below could miss. Declared after the list it fills, so it is destroyed first
        // if a check returns early.
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, &e, [&] { kinds.append(e.shownKind()); });
        sampler.start(5);
        QTRY_COMPARE_WITH_TIMEOUT(e.state()->requestsInFlight(QString()), 1, waitMs);  // old answer in
        QCOMPARE(e.shownKind(), QStringLiteral("loading"));
        QTRY_COMPARE_WITH_TIMEOUT(e.state()->requestsInFlight(QString()), 0, waitMs);
        sampler.stop();
        QVERIFY2(!kinds.contains(QStringLiteral("empty")), qPrintable(kinds.join(',')));
        QCOMPARE(rowNames(e), QStringList{"other.txt"});
    }

    void rootErrorShowsNote()
    {
        // Set before the Explorer exists, so that its first root listing meets the error. The note
        // is the text of the answer's "error" field.
        BackendFault broken;
        broken.path = QStringLiteral("/api/fs/list");
        broken.status = 500;
        broken.body = R"({"ok":false,"error":"disk on fire"})";
        QVERIFY(m_backend.setFault(broken));
        Explorer e(&app());
        e.show();
        QTRY_COMPARE_WITH_TIMEOUT(e.shownKind(), QStringLiteral("error"), waitMs);
        QCOMPARE(e.noteText(), QStringLiteral("disk on fire"));
        // The fault has to go before the refresh, which must lead from the error note back to the
        // tree.
        QVERIFY(m_backend.clearFaults());
        e.refresh();
        QTRY_COMPARE_WITH_TIMEOUT(e.shownKind(), QStringLiteral("tree"), waitMs);
    }

    void emptyRootSaysSo()
    {
        // Removes what init() wrote, so the root listing succeeds with no entries, a case apart
        // from "error" and "loading".
        QVERIFY(clearFiles(m_backend));
        Explorer e(&app());
        e.show();
        QTRY_COMPARE_WITH_TIMEOUT(e.shownKind(), QStringLiteral("empty"), waitMs);
        QCOMPARE(e.noteText(), QStringLiteral("Empty folder"));
    }

    // The preview path's row is highlighted; a file shown through an open diff is not.
    void previewRowHighlighted()
    {
        Explorer e(&app());
        e.show();
        QTRY_COMPARE_WITH_TIMEOUT(e.shownKind(), QStringLiteral("tree"), waitMs);
        app().openPreview(QStringLiteral("Zeta.txt"), 3);
        QVERIFY(e.model()->rows().at(rowOf(e, QStringLiteral("Zeta.txt"))).selected);
        app().clearPreview();
        app().openDiff(QJsonObject{{"path", "alpha.txt"}, {"status", "modified"}});
        // Covers every row: alpha.txt must not light up for the diff, and Zeta.txt must have lost
        // its highlight.
        for (const TreeRow &r : e.model()->rows())
            QVERIFY(!r.selected);
        app().closeDiff();
    }

    // Names are written by agents: a line break, a tab or a mark that reorders text shows as an
    // escape on the name's one row (drawn exactly as a name holding those escapes as text), and
    // the tooltip shows the path as text, never as markup.
    void controlCharactersShowAsEscapes()
    {
        QVERIFY(clearFiles(m_backend));
        // The first name holds a real line break, the second a backslash and an "n": two different
        // files whose rows read the same.
        const QString broken = QStringLiteral("two\nlines.txt");
        const QString spelled = QStringLiteral("two\\nlines.txt");
        const QString reordered = QString::fromUtf16(u"report\u202Etxt.exe");
        const QString markup = QStringLiteral("<i>tab\there.md");
        for (const QString &name : {broken, spelled, reordered, markup})
            QVERIFY(putFile(m_backend, name, "x"));
        Explorer e(&app());
        e.resize(320, 300);
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        QTRY_COMPARE_WITH_TIMEOUT(e.model()->rows().size(), 4, waitMs);
        // Finds rows by the real path, since the shown text can't tell the first two files apart.
        // The escapes belong to the display only; the entry keeps its path.
        const auto index = [&](const QString &path) { return e.model()->index(rowOf(e, path)); };
        QCOMPARE(index(broken).data(Qt::DisplayRole).toString(), spelled);
        QCOMPARE(index(reordered).data(Qt::DisplayRole).toString(), QStringLiteral("report\\u202etxt.exe"));
        QCOMPARE(index(markup).data(Qt::DisplayRole).toString(), QStringLiteral("<i>tab\\there.md"));
        // Reads the tooltip as rich text and takes the plain text back: an "<i>" treated as a tag
        // would be missing from the result.
        QTextDocument tip;
        tip.setHtml(index(markup).data(Qt::ToolTipRole).toString());
        QCOMPARE(bare(tip.toPlainText()), QStringLiteral("<i>tab\\there.md"));
        // The row of the name with a line break looks exactly like the row of its escape.
        e.list()->setCurrentIndex(QModelIndex());
        const QRect a = e.list()->visualRect(index(broken));
        const QRect b = e.list()->visualRect(index(spelled));
        QCOMPARE(a.size(), b.size());
        const QImage shot = e.list()->viewport()->grab().toImage();
        // Row rectangles are in logical pixels but the image is in device pixels, hence the
        // scaling: at a ratio of 2, a row starting at y 24 is copied from pixel 48.
        QCOMPARE(shot.copy(QRect(a.topLeft() * shot.devicePixelRatio(), a.size() * shot.devicePixelRatio())),
                 shot.copy(QRect(b.topLeft() * shot.devicePixelRatio(), b.size() * shot.devicePixelRatio())));
    }

    void noSessionNote()
    {
        // Without a controller there is nothing to load, so the note is there straight after
        // construction, with no showing or waiting.
        Explorer e(nullptr);
        QCOMPARE(e.shownKind(), QStringLiteral("none"));
        QCOMPARE(e.noteText(), QStringLiteral("No session selected"));
    }
};

// The tests show widgets and run the event loop, so they need the application object this macro
// creates.
QTEST_MAIN(TestExplorer)
#include "tst_explorer.moc"
