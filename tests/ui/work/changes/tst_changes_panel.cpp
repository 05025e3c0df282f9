// The changes tab on a real controller and the test backend, whose git endpoints run real git:
// pages, selection, commit and discard, the folder each action acts on, and the diff sheet.
#include "tests/ui/work/changes/changes_harness.h"

#include "core/text/i18n.h"
#include "tests/support/bare_names.h"
#include "ui/kit/dropdown.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/widgets.h"
#include "ui/work/changes/branch_menu.h"
#include "ui/work/changes/changes_panel.h"
#include "ui/work/changes/diff_pane.h"
#include "ui/work/changes/diff_sheet.h"
#include "ui/work/changes/file_list.h"
#include "ui/project/files/preview_pane.h"
#include "ui/shell/shell.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>

using namespace changes_test;

namespace {
// Takes the paths of a commit or discard request in the order they were sent, so a test can check
// the order as well as the set. A body without "paths" gives an empty list, which then fails the
// comparison instead of crashing.
QStringList pathsOf(const QJsonObject &body)
{
    QStringList out;
    for (const QJsonValue &v : body.value(QStringLiteral("paths")).toArray())
        out.append(v.toString());
    return out;
}

// The same for an answer of inspect(): each entry of "status" is an object and only its path is
// kept, in the order the backend reports.
QStringList statusPaths(const QJsonObject &inspected)
{
    QStringList out;
    for (const QJsonValue &v : inspected.value(QStringLiteral("status")).toArray())
        out.append(v.toObject().value(QStringLiteral("path")).toString());
    return out;
}
} // namespace

// One backend and one controller serve all tests, and init() puts them back to a known state
// before each. A typical test sets up the repository, waits in reloadGit() until the controller
// has its status, and only then opens a panel. That order is why many tests can check the page
// right after openPanel() without waiting.
class TestChangesPanel : public QObject
{
    Q_OBJECT
    TestBackend m_backend;
    // Filled by initTestCase() and emptied by cleanupTestCase(). app() dereferences it unchecked,
    // so it may be called only between the two.
    std::unique_ptr<Harness> m_h;
    AppController &app() { return *m_h->app; }

    // A panel on a window of the given width, showing the status of a fresh repository.
    std::unique_ptr<ChangesPanel> openPanel(int width = 1000)
    {
        // The panel has no parent: the returned pointer owns it, and it is destroyed when the test
        // function returns, also when a failed check returns early. The controller outlives it, so
        // state kept there, such as the open diff file, has to be cleared separately.
        auto panel = std::make_unique<ChangesPanel>(&app());
        panel->resize(width, 700);
        panel->show();
        return panel;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A failure here makes Qt Test skip the test functions, so none of them runs with an empty
        // m_h.
        QVERIFY2(startConnected(m_backend, m_h), qPrintable(m_backend.errorString()));
    }
    void cleanupTestCase() { m_h.reset(); }

    void init()
    {
        // The tests compare button labels, counts and toasts with English texts, so the language
        // is fixed first.
        setAppLang(QStringLiteral("en"));
        QVERIFY(resetAndPush(m_backend, app()));
        // Cleared after the reset, so that toasts raised by the reset do not count. Some tests
        // compare the whole list or its size.
        m_h->toasts.clear();
    }

    void cleanup()
    {
        // A failed check leaves its test function at once and may leave a confirmation open, which
        // the next test's openDialog() would find. The loop ends when no such dialog is found any
        // more.
        while (ConfirmDialog *d = openDialog<ConfirmDialog>())
            d->finish(0);
        // A fault left in the backend would answer the next test's requests.
        QVERIFY(m_backend.clearFaults());
    }

    // Walks through Loading, Error and Files with one panel, using a status endpoint that first
    // answers late and with an error.
    void loadingThenError()
    {
        // A status request already under way was sent before the fault is set and could answer
        // without it, so it has to finish first.
        QTRY_VERIFY_WITH_TIMEOUT(!app().gitLoading(), waitMs);
        BackendFault slow;
        slow.path = QStringLiteral("/api/git/status");
        // The delay keeps the answer away long enough for the Loading page to be checked without
        // waiting. The status code and body then lead to the Error page.
        slow.delayMs = 800;
        slow.status = 500;
        slow.body = R"({"ok":false,"error":"git exploded"})";
        QVERIFY(m_backend.setFault(slow));
        app().showChanges(std::nullopt);
        auto panel = openPanel();
        QCOMPARE(panel->page(), ChangesPanel::Page::Loading);
        QTRY_COMPARE_WITH_TIMEOUT(panel->page(), ChangesPanel::Page::Error, waitMs);
        // The page shows the "error" field of the answer's body, not the status code.
        QCOMPARE(panel->errorText(), QStringLiteral("git exploded"));
        // A later success replaces the error with the list.
        QVERIFY(m_backend.clearFaults());
        app().loadGit();
        QTRY_COMPARE_WITH_TIMEOUT(panel->page(), ChangesPanel::Page::Files, waitMs);
    }

    // Starts from a folder without a repository, creates one through the panel, and ends on the
    // page for a repository with nothing to commit.
    void notARepositoryThenInitialise()
    {
        QVERIFY(!setupRepo(m_backend, {{QStringLiteral("repo"), false}}).isEmpty());
        QVERIFY(reloadGit(app()));
        auto panel = openPanel();
        QCOMPARE(panel->page(), ChangesPanel::Page::NotRepo);
        QVERIFY(panel->initButton()->isEnabled());
        panel->initGit();
        // Busy is set inside initGit(), before control returns to the event loop. That is what
        // disables the button in time to stop a second click.
        QVERIFY(panel->busy());
        QVERIFY(!panel->initButton()->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(panel->page(), ChangesPanel::Page::NoChanges, waitMs);
        QVERIFY(!panel->busy());
        // Asks the backend about the folder itself, so the test does not rely on the panel's own
        // view of the result.
        QVERIFY(inspect(m_backend).value(QStringLiteral("repo")).toBool());
        const auto bodies = bodiesOf(m_backend, QStringLiteral("/api/git/init"));
        QCOMPARE(bodies.size(), 1);
        // Comparing the full key list also proves that no "slot_id" was sent, as the main folder
        // is shown.
        QCOMPARE(bodies.first().keys(), QStringList{QStringLiteral("session_id")});
    }

    void countAndEmptyState_data()
    {
        // One file checks the singular text and five the plural. With none, there is no count to
        // compare and the text stays unused.
        QTest::addColumn<int>("files");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << 1 << "1 changed file";
        QTest::newRow("five") << 5 << "5 changed files";
        QTest::newRow("none") << 0 << "";
    }
    void countAndEmptyState()
    {
        QFETCH(int, files);
        QFETCH(QString, text);
        QVERIFY(!setupRepo(m_backend, filesSpec(files)).isEmpty());
        QVERIFY(reloadGit(app()));
        auto panel = openPanel();
        // An empty status has its own page, and the message field must not be visible there. The
        // checks below need the Files page, so this case ends here.
        if (files == 0) {
            QCOMPARE(panel->page(), ChangesPanel::Page::NoChanges);
            QVERIFY(!panel->messageField()->isVisible());
            return;
        }
        QCOMPARE(panel->page(), ChangesPanel::Page::Files);
        QCOMPARE(panel->countText(), text);
        QCOMPARE(panel->model()->rowCount(), files);
        QCOMPARE(panel->branchMenu()->nameText(), QStringLiteral("main"));
    }

    // Follows two checked files through the whole commit: clicks, labels, request, the real
    // commit, and the panel's state afterwards.
    void selectionCommitsCheckedPathsInOrder()
    {
        QVERIFY(!setupRepo(m_backend, filesSpec(5)).isEmpty());
        QVERIFY(reloadGit(app()));
        auto panel = openPanel();
        // With nothing checked, both actions apply to the whole list, and their labels say so.
        QCOMPARE(panel->commitText(), QStringLiteral("Commit all"));
        QCOMPARE(panel->discardText(), QStringLiteral("Discard all"));
        QCOMPARE(panel->selectAllState(), Qt::Unchecked);
        // Checked by clicks on the rows' check boxes, the fourth first.
        FileListView *list = panel->list();
        // Rows count from 0, so 3 and 1 are f04.txt and f02.txt. The point 14 px from the row's
        // left edge lies on the check box; a click in the middle of a row opens the file's diff
        // instead.
        for (const int row : {3, 1}) {
            const QRect r = list->visualRect(panel->model()->index(row));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 14, r.center().y()));
        }
        // The selection keeps the order of the clicks, not that of the list, and the request below
        // has to carry the same order.
        QCOMPARE(panel->selection().paths(), (QStringList{QStringLiteral("f04.txt"), QStringLiteral("f02.txt")}));
        QCOMPARE(panel->commitText(), QStringLiteral("Commit 2 selected"));
        QCOMPARE(panel->discardText(), QStringLiteral("Discard selected"));
        QCOMPARE(panel->selectAllState(), Qt::PartiallyChecked);

        // The spaces around the message are there to be trimmed: "Two files" is what the request
        // and the commit must hold.
        panel->messageField()->setPlainText(QStringLiteral("  Two files  "));
        panel->commit();
        // Checked before any event is processed: commit() itself must disable the button, not the
        // later answer.
        QVERIFY(!panel->commitButton()->isEnabled());
        // Five files less the two committed. Once the controller has this count the commit request
        // has been answered, so the log can be read.
        QTRY_COMPARE_WITH_TIMEOUT(fileCount(app()), 3, waitMs);
        const auto bodies = bodiesOf(m_backend, QStringLiteral("/api/git/commit"));
        QCOMPARE(bodies.size(), 1);
        QCOMPARE(pathsOf(bodies.first()), (QStringList{QStringLiteral("f04.txt"), QStringLiteral("f02.txt")}));
        QCOMPARE(bodies.first().value(QStringLiteral("message")).toString(), QStringLiteral("Two files"));
        QCOMPARE(bodies.first().value(QStringLiteral("session_id")).toString(), QStringLiteral("demo-web"));
        // A request without "slot_id" means the main project folder.
        QVERIFY(!bodies.first().contains(QStringLiteral("slot_id")));
        // Real git made the commit; the selection and the message went with it.
        const QJsonObject after = inspect(m_backend);
        QCOMPARE(after.value(QStringLiteral("subject")).toString(), QStringLiteral("Two files"));
        // The three files that were not checked must still be changed in the repository.
        QCOMPARE(statusPaths(after), (QStringList{QStringLiteral("f01.txt"), QStringLiteral("f03.txt"), QStringLiteral("f05.txt")}));
        QTRY_COMPARE_WITH_TIMEOUT(panel->model()->rowCount(), 3, waitMs);
        QVERIFY(panel->selection().isEmpty());
        QVERIFY(panel->messageField()->toPlainText().isEmpty());
        QVERIFY(!panel->busy());
    }

    // With nothing checked, the paths come from the list itself, so their order is the list's,
    // f01.txt to f05.txt.
    void commitWithoutSelectionSendsAllInListOrder()
    {
        QVERIFY(!setupRepo(m_backend, filesSpec(5)).isEmpty());
        QVERIFY(reloadGit(app()));
        auto panel = openPanel();
        panel->messageField()->setPlainText(QStringLiteral("All of it"));
        panel->commit();
        QTRY_COMPARE_WITH_TIMEOUT(panel->page(), ChangesPanel::Page::NoChanges, waitMs);
        const auto bodies = bodiesOf(m_backend, QStringLiteral("/api/git/commit"));
        QCOMPARE(bodies.size(), 1);
        QCOMPARE(pathsOf(bodies.first()), (QStringList{QStringLiteral("f01.txt"), QStringLiteral("f02.txt"), QStringLiteral("f03.txt"),
                                                       QStringLiteral("f04.txt"), QStringLiteral("f05.txt")}));
        // Two commits: the one the repository starts with and this one.
        QCOMPARE(inspect(m_backend).value(QStringLiteral("commits")).toInt(), 2);
    }

    void blankMessageSendsNothing_data()
    {
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "";
        // Spaces, a newline and a tab only: the message counts as missing once it is trimmed, not
        // just when the field is empty.
        QTest::newRow("blank") << "  \n\t ";
    }
    void blankMessageSendsNothing()
    {
        QFETCH(QString, message);
        QVERIFY(!setupRepo(m_backend, filesSpec(2)).isEmpty());
        QVERIFY(reloadGit(app()));
        auto panel = openPanel();
        // Checked so that the end of the test can show that a refused commit leaves the selection
        // alone.
        panel->setChecked(QStringLiteral("f01.txt"), true);
        panel->messageField()->setPlainText(message);
        panel->commit();
        QCOMPARE(m_h->toasts, QStringList{QStringLiteral("A commit message is required")});
        QVERIFY(!panel->busy());
        // An empty log proves nothing while a request may still be on its way, so the test waits
        // for the controller to come to rest before reading it.
        QVERIFY(harness::requestsSettled(app()));
        QVERIFY(m_backend.requestLog(QStringLiteral("/api/git/commit")).isEmpty());
        QCOMPARE(panel->selection().size(), 1);
    }

    // The message field is one line tall with room around its text, grows with what is typed
    // (wrapped lines count) up to four lines, and shrinks back as the text goes.
    void messageFieldFollowsItsText()
    {
        QVERIFY(!setupRepo(m_backend, filesSpec(2)).isEmpty());
        QVERIFY(reloadGit(app()));
        // The width matters here, as it decides where the long text below wraps.
        auto panel = openPanel(700);
        // The field has its real size only once the window is up and laid out, and every check
        // below measures it.
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        QTRY_COMPARE_WITH_TIMEOUT(panel->page(), ChangesPanel::Page::Files, waitMs);
        QPlainTextEdit *field = panel->messageField();
        // Measured from the field's own font and document, so the test holds for any font. With a
        // line of 16 px and a margin of 4 px, a viewport 24 px high gives (24 - 8) / 16 = 1 line;
        // the integer division drops a line that shows only in part.
        const int line = field->fontMetrics().lineSpacing();
        const int margin = int(field->document()->documentMargin());
        // How many lines the viewport shows whole, with the document's margin above and below.
        const auto linesShown = [&] { return (field->viewport()->height() - 2 * margin) / line; };
        // The new height may arrive through queued events, so each change is followed by one round
        // of the event loop before measuring.
        const auto settled = [&] { QApplication::processEvents(); };
        settled();
        QCOMPARE(linesShown(), 1);
        // The height every later return to one line is compared with, to the pixel.
        const int oneLine = field->height();
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("F"));
        settled();
        // The first typed character must not make the field jump: one line of text needs no more
        // room than an empty field.
        QCOMPARE(field->height(), oneLine);
        field->setPlainText(QStringLiteral("Fix\nthe\ncart"));
        settled();
        QCOMPARE(linesShown(), 3);
        // A long line wraps and counts as the lines it takes.
        field->setPlainText(QString(1200, QLatin1Char('x')).replace(QStringLiteral("xxxx"), QStringLiteral("xxx ")));
        // The text is 300 groups of "xxx ", 1200 characters in all. The spaces give it places to
        // wrap, and it takes more than four lines at this width, so the limit applies.
        settled();
        QCOMPARE(linesShown(), 4);
        // Beyond four lines the field stops growing, and the rest of the text is reached by
        // scrolling.
        QCOMPARE(field->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        field->setPlainText(QStringLiteral("1\n2\n3\n4\n5\n6"));
        settled();
        // Six short lines meet the same limit, this time through line breaks instead of wrapping.
        QCOMPARE(linesShown(), 4);
        field->clear();
        settled();
        QCOMPARE(field->height(), oneLine);
    }

    // A commit that fails keeps what the person wrote and chose, with or without a selection.
    void failedCommitKeepsMessage_data()
    {
        // The two cases differ in where the paths come from: the checked files, or the whole list.
        QTest::addColumn<bool>("withSelection");
        QTest::newRow("selection") << true;
        QTest::newRow("no selection") << false;
    }
    void failedCommitKeepsMessage()
    {
        QFETCH(bool, withSelection);
        QVERIFY(!setupRepo(m_backend, filesSpec(3)).isEmpty());
        QVERIFY(reloadGit(app()));
        auto panel = openPanel();
        if (withSelection)
            panel->setChecked(QStringLiteral("f02.txt"), true);
        // The endpoint answers with this error, and the commit count at the end shows that no
        // commit was made.
        BackendFault broken;
        broken.path = QStringLiteral("/api/git/commit");
        broken.status = 500;
        broken.body = R"({"ok":false,"error":"hook refused"})";
        QVERIFY(m_backend.setFault(broken));
        // Two lines, so that a lost line break would be noticed too.
        panel->messageField()->setPlainText(QStringLiteral("A careful message\nwith a body"));
        panel->commit();
        QTRY_VERIFY_WITH_TIMEOUT(!panel->busy(), waitMs);
        // The toast must be there by the time busy ends, since last() may not be called on an
        // empty list.
        QCOMPARE(m_h->toasts.last(), QStringLiteral("Commit failed: hook refused"));
        QCOMPARE(panel->messageField()->toPlainText(), QStringLiteral("A careful message\nwith a body"));
        QCOMPARE(panel->selection().size(), withSelection ? 1 : 0);
        // The button has to come back, so that the person can try again with the same message.
        QVERIFY(panel->commitButton()->isEnabled());
        QCOMPARE(inspect(m_backend).value(QStringLiteral("commits")).toInt(), 1);
    }

    void selectAllAndDisappearingFiles()
    {
        QVERIFY(!setupRepo(m_backend, filesSpec(4)).isEmpty());
        QVERIFY(reloadGit(app()));
        auto panel = openPanel();
        // Checked before "select all" to show that it adds to the selection: f03.txt stays first
        // and the missing files follow in list order.
        panel->setChecked(QStringLiteral("f03.txt"), true);
        panel->clickSelectAll();
        QCOMPARE(panel->selectAllState(), Qt::Checked);
        QCOMPARE(panel->selection().paths(), (QStringList{QStringLiteral("f03.txt"), QStringLiteral("f01.txt"),
                                                          QStringLiteral("f02.txt"), QStringLiteral("f04.txt")}));
        // A second click with everything checked clears the selection.
        panel->clickSelectAll();
        QCOMPARE(panel->selectAllState(), Qt::Unchecked);
        QVERIFY(panel->selection().isEmpty());

        // A selected file that leaves the status leaves the selection; the counts follow.
        panel->setChecked(QStringLiteral("f02.txt"), true);
        panel->setChecked(QStringLiteral("f04.txt"), true);
        // Gives f02.txt the content it was committed with, so git no longer sees a change and the
        // file drops out of the status.
        QVERIFY(writeFiles(m_backend, {{QStringLiteral("f02.txt"), QStringLiteral("line one\nline two\n")}}));
        app().loadGit();
        QTRY_COMPARE_WITH_TIMEOUT(panel->model()->rowCount(), 3, waitMs);
        // Only f04.txt is left of the two checked files, and the commit label goes down to 1 with
        // it.
        QCOMPARE(panel->selection().paths(), QStringList{QStringLiteral("f04.txt")});
        QCOMPARE(panel->commitText(), QStringLiteral("Commit 1 selected"));
        QCOMPARE(panel->countText(), QStringLiteral("3 changed files"));
    }

    // Checks a file, moves on and opens a diff by keys only. The panel is 1000 px wide, so the
    // opened file goes to the controller and not to a bottom sheet.
    void keyboardAlone()
    {
        QVERIFY(!setupRepo(m_backend, filesSpec(3)).isEmpty());
        QVERIFY(reloadGit(app()));
        auto panel = openPanel(1000);
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        panel->list()->setFocus();
        // Row 1 is f02.txt, which Space checks. Down then moves to f03.txt, and Return opens that
        // one without checking it.
        panel->list()->setCurrentIndex(panel->model()->index(1));
        QTest::keyClick(panel->list(), Qt::Key_Space);
        QCOMPARE(panel->selection().paths(), QStringList{QStringLiteral("f02.txt")});
        QTest::keyClick(panel->list(), Qt::Key_Down);
        QTest::keyClick(panel->list(), Qt::Key_Return);
        // The value is optional and is dereferenced on the next line, so it is tested first.
        QVERIFY(app().openDiffFile());
        QCOMPARE(app().openDiffFile()->value(QStringLiteral("path")).toString(), QStringLiteral("f03.txt"));
        // The branch menu opens from the keyboard too.
        panel->branchMenu()->setFocus();
        QTest::keyClick(panel->branchMenu(), Qt::Key_Return);
        QVERIFY(panel->branchMenu()->button()->openMenu());
        panel->branchMenu()->button()->openMenu()->dismiss();
        // The controller would carry the open file into the next tests, as it outlives this panel.
        app().closeDiff();
    }

    // The confirmation names the folder and lists every path that will go, in a list that
    // scrolls; what it listed is what is sent.
    void discardListsEveryPath_data()
    {
        QTest::addColumn<int>("files");
        // Zero means that nothing is checked, so the discard covers all files.
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("line");
        QTest::newRow("all 15") << 15 << 0 << "All 15 changed files in the main project folder:";
        QTest::newRow("all 12") << 12 << 0 << "All 12 changed files in the main project folder:";
        QTest::newRow("3 selected") << 6 << 3 << "3 selected files in the main project folder:";
    }
    void discardListsEveryPath()
    {
        QFETCH(int, files);
        QFETCH(int, selected);
        QFETCH(QString, line);
        QVERIFY(!setupRepo(m_backend, filesSpec(files)).isEmpty());
        QVERIFY(reloadGit(app()));
        auto panel = openPanel();
        QStringList expected;
        // Checks the files from the highest number down: for 3 that is f03.txt, f02.txt, f01.txt.
        // This is the reverse of the list, so a request in list order would fail the comparison
        // below.
        for (int i = selected; i >= 1; --i) {
            const QString p = QStringLiteral("f%1.txt").arg(i, 2, 10, QLatin1Char('0'));
            panel->setChecked(p, true);
            expected.append(p);
        }
        // Read before the discard, because afterwards the model no longer holds these files.
        if (selected == 0)
            expected = panel->model()->paths();
        panel->discard();
        ConfirmDialog *d = panel->discardDialog();
        QVERIFY(d);
        // The labels belong to the dialog, so this list is good only while the dialog exists; it
        // is not used after the confirm click.
        const auto labels = d->findChildren<QLabel *>();
        bool named = false;
        for (QLabel *l : labels)
            named = named || l->text().contains(line);
        QVERIFY2(named, qPrintable(line));
        // Every line of the text shows whole: the dialog took its height once the list was in.
        QVERIFY(QTest::qWaitForWindowExposed(d));
        // A wrapped label is cut off when it is lower than the height its text needs at its
        // present width. Hidden labels and those without wrapping are passed over.
        const auto whole = [&labels] {
            for (QLabel *l : labels)
                if (l->isVisible() && l->wordWrap() && l->height() < l->heightForWidth(l->width()))
                    return false;
            return true;
        };
        // Layout may take a few rounds of the event loop, so the check is repeated until it holds
        // or times out.
        QTRY_VERIFY(whole());
        auto *list = d->findChild<QListWidget *>(QStringLiteral("discardPaths"));
        QVERIFY(list);
        QCOMPARE(list->count(), expected.size());
        // The items must match the expected paths one by one and in order, as this is also the
        // order in which they are sent.
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(list->item(i)->text(), QStringLiteral("• ") + shownName(expected.at(i)));
        // A long list scrolls instead of growing the dialog.
        if (files > 10)
            QVERIFY(list->height() < list->sizeHintForRow(0) * list->count());
        d->confirmButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(!panel->busy(), waitMs);
        const auto bodies = bodiesOf(m_backend, QStringLiteral("/api/git/discard"));
        QCOMPARE(bodies.size(), 1);
        QCOMPARE(pathsOf(bodies.first()), expected);
        // What was not listed has to survive: 15 - 15 leaves 0 files, while 6 - 3 leaves 3.
        QTRY_COMPARE_WITH_TIMEOUT(fileCount(app()), files - int(expected.size()), waitMs);
        QCOMPARE(inspect(m_backend).value(QStringLiteral("status")).toArray().size(), files - expected.size());
    }

    void discardCancelledSendsNothing()
    {
        QVERIFY(!setupRepo(m_backend, filesSpec(2)).isEmpty());
        QVERIFY(reloadGit(app()));
        auto panel = openPanel();
        panel->discard();
        QVERIFY(panel->discardDialog());
        panel->discardDialog()->cancelButton->click();
        // The wait makes the empty log below meaningful: a request sent by mistake would have
        // arrived by then.
        QVERIFY(harness::requestsSettled(app()));
        QVERIFY(m_backend.requestLog(QStringLiteral("/api/git/discard")).isEmpty());
        QCOMPARE(inspect(m_backend).value(QStringLiteral("status")).toArray().size(), 2);
    }

    // The discard of an agent's workspace names it, and a confirmation that arrives after the
    // folder changed sends nothing.
    void discardActsOnTheConfirmedFolderOnly()
    {
        // The last argument picks the workspace of slot 2; without it the main folder is set up.
        // Both get the same three files, so a discard in the wrong folder shows only in the
        // counts, which are therefore checked for both.
        QVERIFY(!setupRepo(m_backend, filesSpec(3), 2).isEmpty());
        QVERIFY(!setupRepo(m_backend, filesSpec(3)).isEmpty());
        QVERIFY(reloadGit(app(), 2));
        auto panel = openPanel();
        QVERIFY(panel->scopeRowShown());
        panel->discard();
        ConfirmDialog *d = panel->discardDialog();
        QVERIFY(d);
        bool named = false;
        for (QLabel *l : d->findChildren<QLabel *>())
            named = named || bare(l->text()).contains(QStringLiteral("the workspace of Linus"));
        QVERIFY(named);
        // The person switches to the main folder while the dialog is open, then confirms.
        app().showChanges(std::nullopt);
        // The dialog was opened for the workspace, but the main folder is shown by now. The
        // confirmation has to notice the difference and end in a toast, without a request for
        // either folder.
        d->confirmButton->click();
        QVERIFY(harness::requestsSettled(app()));
        QVERIFY(m_backend.requestLog(QStringLiteral("/api/git/discard")).isEmpty());
        QVERIFY(m_h->toasts.contains(QStringLiteral("Discard was not sent: the session or the folder shown has changed.")));
        QCOMPARE(inspect(m_backend).value(QStringLiteral("status")).toArray().size(), 3);
        QCOMPARE(inspect(m_backend, 2).value(QStringLiteral("status")).toArray().size(), 3);

        // Confirmed while the workspace is still shown: its files go, the main folder's stay.
        QVERIFY(reloadGit(app(), 2));
        QTRY_COMPARE_WITH_TIMEOUT(panel->page(), ChangesPanel::Page::Files, waitMs);
        panel->discard();
        panel->discardDialog()->confirmButton->click();
        // Waits on the workspace's real state, asking the backend anew each time, because the
        // files go only when the request has been carried out.
        QTRY_COMPARE_WITH_TIMEOUT(inspect(m_backend, 2).value(QStringLiteral("status")).toArray().size(), 0, waitMs);
        const auto bodies = bodiesOf(m_backend, QStringLiteral("/api/git/discard"));
        // One request in total: the refused confirmation above added none.
        QCOMPARE(bodies.size(), 1);
        QCOMPARE(bodies.first().value(QStringLiteral("slot_id")).toInt(), 2);
        QCOMPARE(inspect(m_backend).value(QStringLiteral("status")).toArray().size(), 3);
    }

    // A file whose name begins with "-" is a file like any other: its path travels as data, and
    // "Commit all" and "Discard all" take it along.
    void optionLikePathGoesThrough_data()
    {
        // The value is also the last part of the endpoint's path, so one test body can serve both
        // actions.
        QTest::addColumn<QString>("action");
        QTest::newRow("commit") << "commit";
        QTest::newRow("discard") << "discard";
    }
    void optionLikePathGoesThrough()
    {
        QFETCH(QString, action);
        // Names the files and their contents directly, as filesSpec() makes only names such as
        // f01.txt.
        QVERIFY(!setupRepo(m_backend, {{QStringLiteral("changes"),
                                        QJsonObject{{QStringLiteral("-rf.txt"), QStringLiteral("x\n")},
                                                    {QStringLiteral("ok.txt"), QStringLiteral("y\n")}}}})
                     .isEmpty());
        QVERIFY(reloadGit(app()));
        auto panel = openPanel();
        QCOMPARE(panel->model()->rowCount(), 2);
        // Needed by the commit, which refuses a blank message.
        panel->messageField()->setPlainText(QStringLiteral("message"));
        if (action == QLatin1String("commit")) {
            panel->commit();
        } else {
            panel->discard();
            QVERIFY(panel->discardDialog());
            auto *list = panel->discardDialog()->findChild<QListWidget *>(QStringLiteral("discardPaths"));
            QVERIFY(list);
            QVERIFY(!list->findItems(QStringLiteral("• ") + shownName(QStringLiteral("-rf.txt")), Qt::MatchExactly).isEmpty());
            panel->discardDialog()->confirmButton->click();
        }
        QTRY_COMPARE_WITH_TIMEOUT(bodiesOf(m_backend, QStringLiteral("/api/git/") + action).size(), 1, waitMs);
        QStringList sent = pathsOf(bodiesOf(m_backend, QStringLiteral("/api/git/") + action).first());
        // Only the set of paths matters here, so the order is taken out of the comparison.
        sent.sort();
        QCOMPARE(sent, (QStringList{QStringLiteral("-rf.txt"), QStringLiteral("ok.txt")}));
        QTRY_VERIFY_WITH_TIMEOUT(!panel->busy(), waitMs);
        // The size is tested first, so first() is not reached with an empty list. Exactly one
        // toast is expected, and it must not report a failure.
        QVERIFY2(m_h->toasts.size() == 1 && !m_h->toasts.first().contains(QStringLiteral("failed")), qPrintable(m_h->toasts.join(u'|')));
        QTRY_COMPARE_WITH_TIMEOUT(fileCount(app()), 0, waitMs);
        QCOMPARE(inspect(m_backend).value(QStringLiteral("status")).toArray().size(), 0);
        if (action == QLatin1String("commit"))
            QCOMPARE(inspect(m_backend).value(QStringLiteral("commits")).toInt(), 2);
        for (const QString &t : std::as_const(m_h->toasts))
            QVERIFY2(!t.contains(QStringLiteral("begins with")), qPrintable(t));
    }

    // Between a scope change and the new folder's status the old rows cannot be acted on.
    void staleListNotActionable()
    {
        // The folders have different numbers of files but share f01.txt and f02.txt, so leftover
        // rows show in the count and a leftover selection would find a matching name.
        QVERIFY(!setupRepo(m_backend, filesSpec(3)).isEmpty());
        QVERIFY(!setupRepo(m_backend, filesSpec(2), 4).isEmpty());
        QVERIFY(reloadGit(app()));
        auto panel = openPanel();
        QVERIFY(panel->actionable());
        panel->setChecked(QStringLiteral("f01.txt"), true);
        // The fault below works for one request only. A load still running could use it up, and
        // the scope change would then be answered without the delay.
        QTRY_VERIFY_WITH_TIMEOUT(!app().gitLoading(), waitMs);
        BackendFault slow;
        slow.path = QStringLiteral("/api/git/status");
        slow.delayMs = 1500;
        slow.times = 1;
        QVERIFY(m_backend.setFault(slow));
        panel->chooseScope(4);
        // The controller's scope changes at once, while the new status is still 1.5 seconds away.
        // The checks that follow all fall into that gap.
        QCOMPARE(app().gitSlotId(), std::optional<qint64>(4));
        QVERIFY(!panel->actionable());
        QCOMPARE(panel->model()->rowCount(), 0);
        QVERIFY(!panel->commitButton()->isEnabled());
        QVERIFY(!panel->discardButton()->isEnabled());
        // Calls the list and the panel directly, past the disabled buttons, with a row and a path
        // from the old folder. Both must do nothing.
        panel->list()->toggleRow(0);
        panel->openFile(QStringLiteral("f01.txt"));
        QVERIFY(!app().openDiffFile());
        QTRY_COMPARE_WITH_TIMEOUT(panel->page(), ChangesPanel::Page::Files, waitMs);
        QVERIFY(panel->actionable());
        QCOMPARE(panel->model()->rowCount(), 2);
        // What was checked in the main folder is not checked in the workspace, even where the
        // workspace has a file of the same name.
        QVERIFY(panel->selection().isEmpty());
    }

    // The shown workspace disappears from the session's data, and the panel has to return to the
    // main folder by itself.
    void scopePickerFallsBackWhenWorkspaceGoes()
    {
        QVERIFY(reloadGit(app(), 2));
        auto panel = openPanel();
        QVERIFY(panel->scopeRowShown());
        QCOMPARE(bare(panel->scopePick()->buttonText()), QStringLiteral("Workspace of Linus"));
        // Linus loses his workspace.
        const QJsonObject model = centre_test::editedModel(m_backend, [](QJsonObject &entry) {
            // JSON arrays and objects are values, so this is a copy. The edited slot must be put
            // back into the array and the array into the entry, or the change is lost.
            QJsonArray slots = entry.value(QStringLiteral("slots")).toArray();
            QJsonObject linus = slots.at(1).toObject();
            // insert() replaces the whole snapshot with one that holds just a model, so the entry
            // no longer describes a workspace.
            linus.insert(QStringLiteral("context_snapshot"), QJsonObject{{QStringLiteral("model"), QStringLiteral("gpt")}});
            slots.replace(1, linus);
            entry.insert(QStringLiteral("slots"), slots);
        });
        QVERIFY(centre_test::loadAndWait(m_backend, app(), model));
        // The old scope must be blocked as soon as the new data is in, before the fallback to the
        // main folder has finished.
        QVERIFY(!panel->actionable());
        QTRY_COMPARE_WITH_TIMEOUT(app().gitSlotId(), std::optional<qint64>(), waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(panel->scopePick()->buttonText(), QStringLiteral("Main project folder"), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(panel->actionable(), waitMs);
    }

    // Another session has another folder, so neither the checked paths nor the rows may carry over
    // to it.
    void sessionChangeClearsSelection()
    {
        QVERIFY(!setupRepo(m_backend, filesSpec(2)).isEmpty());
        QVERIFY(reloadGit(app()));
        auto panel = openPanel();
        panel->setChecked(QStringLiteral("f01.txt"), true);
        QJsonObject model = m_backend.model();
        const QJsonArray sessions = model.value(QStringLiteral("sessions")).toArray();
        // Guards the access to the second session on the next line.
        QVERIFY(sessions.size() >= 2);
        model.insert(QStringLiteral("selected"), sessions.at(1).toObject().value(QStringLiteral("session")).toObject().value(QStringLiteral("id")));
        QVERIFY(centre_test::loadAndWait(m_backend, app(), model));
        // Checked without waiting: the old session's list must be gone once the new model is
        // loaded, not only when the next status arrives.
        QVERIFY(panel->selection().isEmpty());
        QCOMPARE(panel->model()->rowCount(), 0);
        QVERIFY(!panel->actionable());
    }

    // "Merge into main folder" stands in the scope row only while a workspace is shown. It asks
    // first, is busy until the answer, and acts on the session and agent shown when it was
    // pressed, even when the person switched session while the confirmation was open. A merge
    // that went through shows the main folder again.
    void mergeWorkspaceButton_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("switchSession");
        QTest::newRow("declined") << false << false;
        QTest::newRow("confirmed") << true << false;
        QTest::newRow("confirmed after a session switch") << true << true;
    }
    void mergeWorkspaceButton()
    {
        QFETCH(bool, confirm);
        QFETCH(bool, switchSession);
        QVERIFY(reloadGit(app()));
        auto panel = openPanel();
        QVERIFY(panel->scopeRowShown());
        // isHidden() tells whether the button itself is hidden, whatever the state of the widgets
        // around it.
        QVERIFY(panel->mergeButton()->isHidden());
        QVERIFY(reloadGit(app(), 2));
        QTRY_VERIFY_WITH_TIMEOUT(!panel->mergeButton()->isHidden(), waitMs);
        QCOMPARE(panel->mergeButton()->text(), QStringLiteral("Merge into main folder"));
        QVERIFY(panel->mergeButton()->isEnabled());
        // Copied before the press, because app().sid() names the other session after the switch.
        // The request has to carry this one.
        const QString sid = *app().sid();
        // From here on, the log holds only what the press and its confirmation cause.
        QVERIFY(m_backend.clearLog());

        panel->mergeButton()->click();
        ConfirmDialog *d = openDialog<ConfirmDialog>();
        QVERIFY(d);
        bool named = false;
        for (QLabel *l : d->findChildren<QLabel *>())
            named = named || bare(l->text()) == QLatin1String("Merge the work of Linus?");
        QVERIFY(named);
        // Busy starts with the press and not with the confirmation, so no other action can begin
        // while the question is open.
        QVERIFY(panel->busy());
        QVERIFY(!panel->mergeButton()->isEnabled());
        panel->mergeButton()->click(); // a second press opens nothing more
        QCOMPARE(openDialog<ConfirmDialog>(), d);

        if (switchSession) {
            QJsonObject model = m_backend.model();
            const QJsonArray sessions = model.value(QStringLiteral("sessions")).toArray();
            QVERIFY(sessions.size() >= 2);
            model.insert(QStringLiteral("selected"),
                         sessions.at(1).toObject().value(QStringLiteral("session")).toObject().value(QStringLiteral("id")));
            QVERIFY(centre_test::loadAndWait(m_backend, app(), model));
            // Makes sure that the switch took place; otherwise this case would pass without
            // testing anything new.
            QVERIFY(*app().sid() != sid);
        }
        if (confirm)
            d->confirmButton->click();
        else
            d->cancelButton->click();
        // Both answers must end the busy state: declining without a request, confirming once the
        // merge has been answered.
        QTRY_VERIFY_WITH_TIMEOUT(!panel->busy(), waitMs);
        const auto bodies = bodiesOf(m_backend, QStringLiteral("/api/workspace/merge"));
        // Declining leaves everything as it was: the workspace is still shown and the button can
        // be pressed again.
        if (!confirm) {
            QVERIFY(bodies.isEmpty());
            QCOMPARE(app().gitSlotId(), std::optional<qint64>(2));
            QVERIFY(panel->mergeButton()->isEnabled());
            return;
        }
        QCOMPARE(bodies.size(), 1);
        QCOMPARE(bodies.first().value(QStringLiteral("session_id")).toString(), sid);
        QCOMPARE(bodies.first().value(QStringLiteral("slot_id")).toInt(), 2);
        // The return to the main folder is checked only where the session stayed the same; after a
        // switch, another session's scope is shown.
        if (!switchSession) {
            QTRY_COMPARE_WITH_TIMEOUT(app().gitSlotId(), std::optional<qint64>(), waitMs);
            QTRY_VERIFY_WITH_TIMEOUT(panel->mergeButton()->isHidden(), waitMs);
        }
    }

    // In the workspace: from 900 px on, a clicked file's diff shows in the right pane's
    // preview, in the changes view's diff pane; below, in the bottom sheet.
    void diffInTheRightPaneOnWideWindows_data()
    {
        // 899 and 900 lie on either side of the limit, so a limit moved by a single pixel fails
        // one of them.
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sheet");
        QTest::newRow("899 px: bottom sheet") << 899 << true;
        QTest::newRow("900 px: right pane") << 900 << false;
        QTest::newRow("1400 px: right pane") << 1400 << false;
    }
    void diffInTheRightPaneOnWideWindows()
    {
        QFETCH(int, width);
        QFETCH(bool, sheet);
        // Marks the tours as already shown, under keys such as tour_shown_home, so that none
        // starts over the shell.
        for (const QString &tour : {QStringLiteral("home"), QStringLiteral("session"), QStringLiteral("tab_changes")})
            m_h->prefs->setFlag(QStringLiteral("tour_shown_") + tour, true);
        // The controller is shared, and an open file left by an earlier test would spoil the
        // checks for none.
        app().closeDiff();
        QVERIFY(!setupRepo(m_backend, filesSpec(2)).isEmpty());
        QVERIFY(reloadGit(app()));
        app().setTab(QStringLiteral("changes"));
        Shell shell(&app());
        shell.resize(width, 800);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        ChangesPanel *panel = nullptr;
        // The panel is looked up again on each try and assigned inside the condition, so it is set
        // once the wait succeeds.
        QTRY_VERIFY_WITH_TIMEOUT((panel = shell.findChild<ChangesPanel *>()) != nullptr, waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(panel->page(), ChangesPanel::Page::Files, waitMs);
        // The middle of row 1 lies clear of the check box, so the click opens f02.txt instead of
        // checking it.
        const QRect r = panel->list()->visualRect(panel->model()->index(1));
        QTest::mouseClick(panel->list()->viewport(), Qt::LeftButton, {}, r.center());
        QCoreApplication::processEvents();
        if (sheet) {
            QVERIFY(panel->diffSheet());
            // The sheet keeps its file to itself. The controller's open file stands for the right
            // pane only.
            QVERIFY(!app().openDiffFile());
            panel->diffSheet()->dismiss();
            settle();
            return;
        }
        QVERIFY(!panel->diffSheet());
        QVERIFY(app().openDiffFile());
        auto *preview = shell.rightPane()->findChild<PreviewPane *>();
        QVERIFY(preview);
        QTRY_VERIFY(preview->isVisible());
        QCOMPARE(preview->contentKind(), QStringLiteral("diff"));
        // The cast gives null if the preview holds some other widget, which the next check
        // catches.
        auto *diff = qobject_cast<DiffPane *>(preview->content());
        QVERIFY(diff);
        QCOMPARE(diff->file().path(), QStringLiteral("f02.txt"));
        QTRY_COMPARE_WITH_TIMEOUT(diff->state(), DiffPane::State::Diff, gitWaitMs);
        QVERIFY(panel->model()->index(1).data(FileListModel::HighlightRole).toBool());
        // Closing by the pane's own button has to clear the controller's file too, and with it the
        // preview. The pane's content is replaced here, so diff is not used afterwards.
        diff->closeButton()->click();
        QVERIFY(!app().openDiffFile());
        QCOMPARE(preview->contentKind(), QStringLiteral("empty"));
    }

    // The same choice of place as in the shell, but on the panel alone, plus the sheet's size,
    // closing it by key, and what a commit does to an open diff.
    void narrowOpensSheetWideOpensPane()
    {
        QVERIFY(!setupRepo(m_backend, filesSpec(2)).isEmpty());
        QVERIFY(reloadGit(app()));
        {
            // The inner block destroys the narrow panel before the wide one opens, so only one
            // panel at a time follows the shared controller.
            auto narrow = openPanel(850);
            const QRect r = narrow->list()->visualRect(narrow->model()->index(1));
            QTest::mouseClick(narrow->list()->viewport(), Qt::LeftButton, {}, r.center());
            QVERIFY(narrow->diffSheet());
            QVERIFY(!app().openDiffFile());
            DiffSheet *sheet = narrow->diffSheet();
            settle();
            QCOMPARE(sheet->pane()->file().path(), QStringLiteral("f02.txt"));
            // The sheet's panel takes 85 percent of its height: 701 px would give 595.85, cut to
            // 595. The tolerance of one pixel allows for other rounding in the layout.
            QVERIFY(qAbs(sheet->panel()->height() - int(sheet->height() * 0.85)) <= 1);
            QTRY_COMPARE_WITH_TIMEOUT(sheet->pane()->state(), DiffPane::State::Diff, waitMs);
            QTest::keyClick(sheet, Qt::Key_Escape);
            settle();
            // The panel must forget the closed sheet. The local pointer may dangle from here on
            // and is not used again.
            QTRY_VERIFY_WITH_TIMEOUT(!narrow->diffSheet(), waitMs);
        }
        auto wide = openPanel(1000);
        wide->openFile(QStringLiteral("f01.txt"));
        QVERIFY(!wide->diffSheet());
        QVERIFY(app().openDiffFile());
        QCOMPARE(app().openDiffFile()->value(QStringLiteral("path")).toString(), QStringLiteral("f01.txt"));
        // The highlight marks the row whose diff is open, and no other.
        QVERIFY(wide->model()->index(0).data(FileListModel::HighlightRole).toBool());
        QVERIFY(!wide->model()->index(1).data(FileListModel::HighlightRole).toBool());
        // Once the file leaves the status, its diff leaves the right pane.
        wide->setChecked(QStringLiteral("f01.txt"), true);
        wide->messageField()->setPlainText(QStringLiteral("one"));
        wide->commit();
        // The commit takes f01.txt out of the status, and the controller's open file has to go
        // with it.
        QTRY_VERIFY_WITH_TIMEOUT(!app().openDiffFile(), waitMs);
        // Once f01.txt is gone, row 0 belongs to f02.txt, which must not inherit the highlight.
        QVERIFY(!wide->model()->index(0).data(FileListModel::HighlightRole).toBool());
    }
};

// Creates the application object and runs the private slots in the order they are declared. The
// class with Q_OBJECT stands in a source file, so its generated code has to be included below it.
QTEST_MAIN(TestChangesPanel)
#include "tst_changes_panel.moc"
