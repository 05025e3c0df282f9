// The changes tab's rules as tables: status letters, selection, labels, the shown part of a
// diff, the checks before sending, the pull-request targets and the file list's in-place update.
#include "core/text/i18n.h"
#include "tests/support/bare_names.h"
#include "tests/support/shown_text.h"
#include "ui/kit/style.h"
#include "ui/work/changes/branch_menu.h"
#include "ui/work/changes/changes_logic.h"
#include "ui/work/changes/file_list.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {
// Malformed JSON does not fail here: fromJson gives a null document and object() turns that into
// an empty object. A typo in a literal therefore shows up as default values in the compares that
// follow.
QJsonObject obj(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Builds entries that carry only a path and a status. Two calls with the same paths give equal
// content, which listUpdatesInPlace relies on when it expects a second fill to change nothing.
QList<ChangedFile> files(const QStringList &paths, const QString &status = QStringLiteral("modified"))
{
    QList<ChangedFile> out;
    for (const QString &p : paths)
        out.append(ChangedFile(QJsonObject{{QStringLiteral("path"), p}, {QStringLiteral("status"), status}}));
    return out;
}
} // namespace

// Qt Test runs the private slots in order of declaration. A slot named like a test plus _data is
// not a test itself: it fills a table first, and the test then runs once for each row, reading its
// columns with QFETCH by name and type.
class TestChangesLogic : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this once before the first test. The label tests compare English wording, so
    // the texts are loaded and the language is fixed here, whatever the machine's locale is.
    void initTestCase()
    {
        I18n::load();
        setAppLang(QStringLiteral("en"));
    }

    void statusLetters_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QColor>("color");
        QTest::newRow("modified") << "modified" << "M" << StatusColor::amber();
        QTest::newRow("added") << "added" << "A" << StatusColor::green();
        QTest::newRow("untracked") << "untracked" << "U" << StatusColor::green();
        QTest::newRow("deleted") << "deleted" << "D" << StatusColor::red();
        QTest::newRow("renamed") << "renamed" << "R" << StatusColor::blue();
        QTest::newRow("conflict") << "conflict" << "!" << StatusColor::red();
        QTest::newRow("typechange") << "typechange" << "T" << StatusColor::purple();
        // A status outside the table falls back to the look of a modified file.
        QTest::newRow("other") << "copied" << "M" << StatusColor::amber();
        // Matching is case-sensitive, so "Deleted" is treated as unknown and gets M, not D.
        QTest::newRow("case") << "Deleted" << "M" << StatusColor::amber();
    }
    void statusLetters()
    {
        QFETCH(QString, status);
        QFETCH(QString, letter);
        QFETCH(QColor, color);
        QCOMPARE(statusLetter(status).letter, letter);
        QCOMPARE(statusLetter(status).color, color);
    }

    void changedFileGetters()
    {
        // An empty object must still be usable: the path is empty, the status falls back to
        // "modified", and additions holds no value, which is different from a count of 0.
        const ChangedFile bare(QJsonObject{});
        QCOMPARE(bare.path(), QString());
        QCOMPARE(bare.status(), QStringLiteral("modified"));
        QCOMPARE(statusLetter(bare.status()).letter, QStringLiteral("M"));
        QVERIFY(!bare.binary());
        QVERIFY(!bare.additions());
        // Each field has an unexpected type on purpose. The number 1 is not taken as true, the
        // string "3" is read as 3, and an array gives no count at all.
        const ChangedFile moved(obj(R"({"path":"b.ts","from":"a.ts","status":"renamed","binary":1,"additions":"3","deletions":[1]})"));
        // The leading :: is needed because the local constant bare hides the helper function of
        // the same name.
        QCOMPARE(::bare(moved.shownName()), QStringLiteral("a.ts → b.ts"));
        QVERIFY(!moved.binary());  // only true counts
        QCOMPARE(moved.additions(), std::optional<qint64>(3));
        QVERIFY(!moved.deletions());
        // Elements that are not objects are skipped.
        QCOMPARE(changedFiles(obj(R"({"files":[{"path":"a"},7,"x",{"path":"b"}]})")).size(), 2);
        QVERIFY(changedFiles(obj(R"({"files":"nope"})")).isEmpty());
    }

    // Adding d, b, d leaves d, b: a repeated path is ignored and keeps its first place.
    void selectionKeepsOrder()
    {
        PathSelection s;
        s.add(QStringLiteral("d"));
        s.add(QStringLiteral("b"));
        s.add(QStringLiteral("d"));
        QCOMPARE(s.paths(), (QStringList{QStringLiteral("d"), QStringLiteral("b")}));
        const QStringList listed{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
        // The result follows the order of selection, not the order of the list, where b comes
        // before d.
        QCOMPARE(actionPaths(s, listed), (QStringList{QStringLiteral("d"), QStringLiteral("b")}));
        // With nothing selected, the action covers every listed path. This fits the labels, which
        // say "all" for a count of 0.
        QCOMPARE(actionPaths(PathSelection(), listed), listed);
        // The return value tells whether anything was dropped: true here because d goes, false in
        // the second call below because b alone already fits.
        QVERIFY(s.keepOnly({QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(s.paths(), QStringList{QStringLiteral("b")});
        QVERIFY(!s.contains(QStringLiteral("d")));
        QVERIFY(!s.keepOnly({QStringLiteral("b")}));
    }

    void selectAll_data()
    {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("afterClick");
        const QStringList all{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        QTest::newRow("none") << QStringList() << int(SelectAllState::None) << all;
        // From a partial selection a click completes it. The chosen c stays first and the missing
        // a and b are appended in list order.
        QTest::newRow("some") << QStringList{QStringLiteral("c")} << int(SelectAllState::Some)
                              << QStringList{QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")};
        // The state depends on which paths are selected, not on their order: b, a, c still counts
        // as all, and a click then clears the selection.
        QTest::newRow("all") << QStringList{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")} << int(SelectAllState::All)
                             << QStringList();
    }
    void selectAll()
    {
        QFETCH(QStringList, selected);
        QFETCH(int, state);
        QFETCH(QStringList, afterClick);
        // This must match the list in the data function, since the expected states and results are
        // worked out from it.
        const QStringList listed{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        PathSelection s;
        for (const QString &p : selected)
            s.add(p);
        // The state is compared before the toggle, because toggleSelectAll changes the selection
        // it is computed from.
        QCOMPARE(int(selectAllState(s, listed)), state);
        toggleSelectAll(s, listed);
        QCOMPARE(s.paths(), afterClick);
    }

    // Only 1 takes the singular, so 0 reads "0 changed files". For the two buttons 0 means nothing
    // is selected. The commit label shows the number, while the discard label says just
    // "selected".
    void labels()
    {
        QCOMPARE(changedFilesText(1), QStringLiteral("1 changed file"));
        QCOMPARE(changedFilesText(0), QStringLiteral("0 changed files"));
        QCOMPARE(changedFilesText(12), QStringLiteral("12 changed files"));
        QCOMPARE(commitLabel(0), QStringLiteral("Commit all"));
        QCOMPARE(commitLabel(2), QStringLiteral("Commit 2 selected"));
        QCOMPARE(discardLabel(0), QStringLiteral("Discard all"));
        QCOMPARE(discardLabel(3), QStringLiteral("Discard selected"));
    }

    void aheadBehind_data()
    {
        QTest::addColumn<int>("ahead");
        QTest::addColumn<int>("behind");
        QTest::addColumn<QString>("text");
        QTest::newRow("ahead") << 2 << 0 << "↑2";
        // The space belongs to the behind part, so it stays even when no ahead part precedes it.
        // That is how 2 and 3 join to "↑2 ↓3".
        QTest::newRow("behind") << 0 << 3 << " ↓3";
        QTest::newRow("both") << 2 << 3 << "↑2 ↓3";
        QTest::newRow("neither") << 0 << 0 << "";
        // A negative count is left out just like 0.
        QTest::newRow("negative") << -1 << 0 << "";
    }
    void aheadBehind()
    {
        QFETCH(int, ahead);
        QFETCH(int, behind);
        QFETCH(QString, text);
        QCOMPARE(aheadBehindText(ahead, behind), text);
    }

    void branchInfoFromAnswer()
    {
        // Without an answer, the name passed as second argument becomes the current branch, and no
        // remote is assumed.
        const BranchInfo none = branchInfo(std::nullopt, QStringLiteral("main"));
        QCOMPARE(none.current, QStringLiteral("main"));
        QVERIFY(!none.hasRemote);
        // The counts come from the entry of the current branch, dev, where "2" as a string is read
        // as 2. The fallback name x is not used because the answer names a current branch.
        const BranchInfo info = branchInfo(obj(R"({"current":"dev","remote":"up","branches":[
            {"name":"main","current":false,"upstream":"up/main"},
            {"name":"dev","current":true,"ahead":"2","behind":3}]})"), QStringLiteral("x"));
        QCOMPARE(info.current, QStringLiteral("dev"));
        QCOMPARE(info.ahead, 2);
        QCOMPARE(info.behind, 3);
        QVERIFY(info.hasRemote);
        QCOMPARE(info.remote, QStringLiteral("up"));
        // Only main has an upstream in the answer, and it must not be credited to dev.
        QVERIFY(!info.hasUpstream);
        // A remote that is present but null counts as no remote.
        QCOMPARE(branchInfo(obj(R"({"remote":null})"), QString()).hasRemote, false);
    }

    void diffFromHunk_data()
    {
        QTest::addColumn<QString>("diff");
        QTest::addColumn<QString>("shown");
        QTest::newRow("git header") << "diff --git a/x b/x\nindex 1..2 100644\n--- a/x\n+++ b/x\n@@ -1 +1 @@\n-a\n+b\n"
                                    << "@@ -1 +1 @@\n-a\n+b\n";
        // Text without any hunk is shown whole rather than cut to nothing.
        QTest::newRow("no hunk") << "Binary stuff\nmore" << "Binary stuff\nmore";
        QTest::newRow("starts with hunk") << "@@ -1 +1 @@\n-a" << "@@ -1 +1 @@\n-a";
        // A hunk starts only where @@ opens a line, so the first line is dropped even though it
        // contains @@.
        QTest::newRow("@@ inside a line") << "x @@ y\n@@ -2 @@\n+z" << "@@ -2 @@\n+z";
    }
    void diffFromHunk()
    {
        QFETCH(QString, diff);
        QFETCH(QString, shown);
        QCOMPARE(diffFromFirstHunk(diff), shown);
    }

    // An address opens only with an http or https scheme, in any letter case, and with a host. The
    // "no host" row has a valid scheme and still fails.
    void webAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://github.com/o/r/pull/7" << true;
        QTest::newRow("http") << "http://example.com/pr/1" << true;
        QTest::newRow("upper scheme") << "HTTPS://example.com/" << true;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("custom scheme") << "vscode://open?x" << false;
        QTest::newRow("no host") << "https:///path" << false;
        QTest::newRow("relative") << "/pull/7" << false;
        QTest::newRow("empty") << "" << false;
    }
    void webAddresses()
    {
        QFETCH(QString, url);
        QFETCH(bool, opens);
        QCOMPARE(isWebAddress(url), opens);
    }

    void optionLikeNames()
    {
        // The first name that starts with a dash is returned, so -rf is reported and --x is not.
        QCOMPARE(optionLike({QStringLiteral("a"), QStringLiteral("-rf"), QStringLiteral("--x")}), std::optional<QString>(QStringLiteral("-rf")));
        // Only the first character of the whole path counts: a dash inside a name or after a slash
        // is accepted.
        QVERIFY(!optionLike({QStringLiteral("a-b"), QStringLiteral("dir/-x")}));
    }

    void prTargetsAndBase_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("targets");
        QTest::addColumn<QString>("base");
        // The column is a QByteArray, so the literal is wrapped explicitly; Qt Test would store a
        // plain string literal as a QString. The current branch feat is left out of the targets,
        // which keep the order of the answer.
        QTest::newRow("preferred base") << QByteArray(R"({"current":"feat","base":"dev","branches":[{"name":"main"},{"name":"feat"},{"name":"dev"}]})")
                                        << QStringList{QStringLiteral("main"), QStringLiteral("dev")} << "dev";
        // The wanted base is the current branch and so not a target, and the base falls back to a
        // branch that is one.
        QTest::newRow("base is current") << QByteArray(R"({"current":"feat","base":"feat","branches":[{"name":"feat"},{"name":"main"}]})")
                                         << QStringList{QStringLiteral("main")} << "main";
        QTest::newRow("base unknown") << QByteArray(R"({"current":"feat","base":"gone","branches":[{"name":"main"},{"name":"feat"}]})")
                                      << QStringList{QStringLiteral("main")} << "main";
        // With no other branch left, both the targets and the base are empty.
        QTest::newRow("only current") << QByteArray(R"({"current":"main","branches":[{"name":"main"}]})") << QStringList() << "";
        // The entry "x" is not an object and gives no target. The number 7 and the string "7"
        // leave a single target, although the current branch also reads "7".
        QTest::newRow("numbers and duplicates") << QByteArray(R"({"current":"7","branches":[{"name":7},{"name":"7"},"x"]})")
                                                << QStringList{QStringLiteral("7")} << "7";
    }
    void prTargetsAndBase()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, targets);
        QFETCH(QString, base);
        const PrTargets t = prTargets(QJsonDocument::fromJson(answer).object());
        QCOMPARE(t.targets, targets);
        QCOMPARE(t.base, base);
    }

    // The list follows a poll in place: one changed file repaints one row; rows that come
    // and go are inserted and removed, the others stay.
    void listUpdatesInPlace()
    {
        // The model is given a pointer to sel, so sel is declared first and destroyed last.
        PathSelection sel;
        FileListModel model(&sel);
        QStringList paths;
        // The number is padded to four digits, so 7 gives src/file0007.ts.
        for (int i = 0; i < 2000; ++i)
            paths.append(QStringLiteral("src/file%1.ts").arg(i, 4, 10, QLatin1Char('0')));
        model.setFiles(files(paths));
        QCOMPARE(model.rowCount(), 2000);
        // The first fill is not part of what is measured, so the counter is cleared after it. The
        // spies are created after it for the same reason.
        model.resetRowsTouched();

        // The spies are never cleared, so their counts add up over all the steps below.
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        model.setFiles(files(paths));
        QCOMPARE(model.rowsTouched(), 0);
        QCOMPARE(changed.size(), 0);

        QList<ChangedFile> next = files(paths);
        next[700] = ChangedFile(QJsonObject{{QStringLiteral("path"), paths.at(700)}, {QStringLiteral("status"), QStringLiteral("deleted")}});
        model.setFiles(next);
        QCOMPARE(model.rowsTouched(), 1);
        QCOMPARE(changed.size(), 1);
        // The two arguments are the first and last index of the changed range. Both being 700
        // shows that a single row was announced.
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 700);
        QCOMPARE(changed.first().at(1).toModelIndex().row(), 700);

        QStringList fewer = paths;
        fewer.removeAt(10);
        // The position 1500 refers to the list after the removal, so the new path is expected at
        // row 1500 and the total is 2000 again.
        fewer.insert(1500, QStringLiteral("src/new.ts"));
        // The entry that was set to deleted is modified again in this list and now sits at row
        // 699. The dataChanged count is therefore not compared in this step.
        model.setFiles(files(fewer));
        QCOMPARE(removed.size(), 1);
        QCOMPARE(inserted.size(), 1);
        // This covers every update so far, so none of them has reset the model.
        QCOMPARE(reset.size(), 0);
        QCOMPARE(model.paths(), fewer);
        QCOMPARE(model.rowOf(QStringLiteral("src/new.ts")), 1500);
        QCOMPARE(model.rowOf(paths.at(10)), -1);

        // A reordered list is shown afresh, and still right.
        QStringList reversed = fewer;
        std::reverse(reversed.begin(), reversed.end());
        model.setFiles(files(reversed));
        QCOMPARE(reset.size(), 1);
        QCOMPARE(model.paths(), reversed);
    }

    void listRowsCarryTheirState()
    {
        PathSelection sel;
        FileListModel model(&sel);
        model.setFiles({ChangedFile(obj(R"({"path":"<b>x</b>.ts","from":"old.ts"})")), ChangedFile(obj(R"({"path":"y"})"))});
        // The path is selected after setFiles and the model is not told, yet its row must report
        // the check. The second row is y, the first stays unchecked.
        sel.add(QStringLiteral("y"));
        QVERIFY(model.index(1).data(FileListModel::CheckedRole).toBool());
        QVERIFY(!model.index(0).data(FileListModel::CheckedRole).toBool());
        // The tooltip shows the move and never reads the path as markup.
        const QString tip = model.index(0).data(Qt::ToolTipRole).toString();
        // The <b> tags must survive as visible characters. If the path were taken as markup, they
        // would vanish from the shown text.
        QCOMPARE(bare(shownText(tip)), QStringLiteral("old.ts → <b>x</b>.ts"));
        model.setHighlight(QStringLiteral("y"));
        QVERIFY(model.index(1).data(FileListModel::HighlightRole).toBool());
        // An empty path clears the highlight, so the row that had it must report false.
        model.setHighlight(QString());
        QVERIFY(!model.index(1).data(FileListModel::HighlightRole).toBool());
    }
};

// Supplies main(), which creates the application object and runs the tests. The moc include after
// it is needed because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestChangesLogic)
#include "tst_changes_logic.moc"
