// The painted timeline: laying out only what is visible, expansion that survives appends and
// stays per entry, plain text for titles and paths, lazy bodies, the kinds table.
#include "activity_fixtures.h"
#include "tests/support/hostile_texts.h"
#include "core/text/i18n.h"
#include "ui/kit/rich_md.h"
#include "ui/kit/text_bounds.h"
#include "ui/work/activity/step_layout.h"
#include "ui/work/activity/timeline_view.h"

#include <QApplication>
#include <QClipboard>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QWheelEvent>
#include <QtTest>

using namespace activity_test;

namespace {
// Every text of a row's layout, in order, as it reads (without the invisible break marks).
QStringList texts(const StepLayout &layout)
{
    // Pieces without a QTextLayout, such as a text step's Markdown document, are skipped.
    // Positions in the list therefore count text pieces, not layout pieces, and neighbours in the
    // list are neighbours among the texts, which groupedResultsShowInOrder relies on.
    QStringList out;
    for (const StepPiece &p : layout.pieces)
        if (p.text)
            out.append(withoutBreakMarks(p.text->text()));
    return out;
}

// Finds a step's row by the id of its entry, going through the row's index into entries(), since
// rows of other types sit between the steps. Entries with id 0 share that id, so asking for 0
// would give the first of them. Returns -1 when no step matches, which is not a row to pass on to
// the view.
int stepRowOf(const TimelineView &view, qint64 id)
{
    const auto &rows = view.model().rows();
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].type == TimelineRow::Type::Step && view.model().entries()[rows[i].entry].id() == id)
            return i;
    return -1;
}

int countPieces(const StepLayout &layout, StepPiece::Kind kind)
{
    int n = 0;
    for (const StepPiece &p : layout.pieces)
        n += p.kind == kind;
    return n;
}
} // namespace

class TestTimelineView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The expected texts below, such as "(no output)" and "Result", are the English ones, so the
    // language is fixed before the first view is built.
    void initTestCase() { setAppLang(QStringLiteral("en")); }

    void appendsLayOutOnlyWhatIsVisible()
    {
        TimelineView view;
        view.resize(600, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.resetEntries(mixedEntries(1, 3000));
        view.scrollToEnd();
        // layoutsBuilt() is a running total, so the cost of the append is measured as a difference
        // from this value. The value itself also covers the first fill: 3000 entries and a jump to
        // the end must stay under 100 layouts.
        const quint64 before = view.layoutsBuilt();
        QVERIFY(before < 100);   // not one per row
        view.appendEntries(mixedEntries(3001, 50));
        view.scrollToEnd();
        // repaint() paints at once instead of queueing an update, so the counters read next
        // include this paint.
        view.viewport()->repaint();
        const quint64 added = view.layoutsBuilt() - before;
        // Fifty entries were appended, so the bound leaves room for one layout each and ten more.
        // Laying out the 3000 earlier rows again would go far past it.
        QVERIFY2(added <= 60, qPrintable(QString::number(added)));
        QVERIFY(view.lastPaintedRows() > 0 && view.lastPaintedRows() < 40);
        QVERIFY(view.atEnd());
    }

    void expansionSurvivesAppendsAndIsPerEntry()
    {
        TimelineView view;
        view.resize(600, 500);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QJsonObject input{{QStringLiteral("pattern"), QStringLiteral("x")}};
        // Two entries without an id, and one with.
        view.resetEntries({entry(0, "tool_call", 1, "first", callData("Grep", "u1", input)),
                           entry(0, "tool_call", 1, "second", callData("Grep", "u2", input)),
                           entry(7, "tool_call", 1, "third", callData("Grep", "u3", input))});
        // Three calls give four rows: row 0 is not a step, and the calls are rows 1, 2 and 3. The
        // tests below that use a literal row 1 for their first entry count on the same
        // arrangement.
        QCOMPARE(view.model().rows().size(), 4);
        QVERIFY(!view.isExpanded(1) && !view.isExpanded(2));
        view.setExpanded(1, true);
        QVERIFY(view.isExpanded(1));
        QVERIFY2(!view.isExpanded(2), "entries without an id share no state");
        view.setExpanded(3, true);
        // New entries around them, including a result for the opened call.
        view.appendEntries({entry(8, "status", 2, "other agent"),
                            entry(9, "tool_result", 1, "r", resultData("u3"), QStringLiteral("found"))});
        QVERIFY(view.isExpanded(1));
        QVERIFY(!view.isExpanded(2));
        QVERIFY(view.isExpanded(3));
        QVERIFY(texts(view.rowLayout(3)).contains(QStringLiteral("found")));
        // A rebuild (filter change) keeps the state of entries that have an id.
        TimelineFilter f;
        f.showThinking = false;
        view.setFilter(f);
        // The row is looked up by id because a rebuild may number the rows differently. The two
        // entries with id 0 have nothing to be recognised by after a rebuild, so nothing is asked
        // of them here.
        QVERIFY(view.isExpanded(stepRowOf(view, 7)));
        // Clicking the header closes it again.
        const int row = stepRowOf(view, 7);
        // rowTop() counts from the top of the whole timeline. Taking the scroll offset away gives
        // the position inside the viewport, where mouse events are addressed, and 10 pixels
        // further down lies within the header line.
        const long long y = view.rowTop(row) - view.scrollOffset() + 10;
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(60, int(y)));
        QVERIFY(!view.isExpanded(row));
    }

    // Titles and commands hold marks that a Markdown or HTML reading would swallow: "__init__"
    // would turn into a bold "init" and "<b>" would vanish. The texts must come out character for
    // character. The view is not shown, as rowLayout() gives a layout without a paint.
    void titlesAndPathsArePlainText()
    {
        TimelineView view;
        view.resize(700, 500);
        const QJsonObject input{{QStringLiteral("file_path"), QStringLiteral("pkg/__init__.py")}};
        view.resetEntries({entry(1, "tool_call", 1, "[a](http://x) <b>bold</b> __init__.py", callData("Read", "r1", input)),
                           entry(2, "command", 1, "rm -rf **build** && echo <i>", {{"exit_code", 2}}, QStringLiteral("boom"))});
        const int call = stepRowOf(view, 1);
        view.setExpanded(call, true);
        const QStringList callTexts = texts(view.rowLayout(call));
        QVERIFY2(callTexts.contains(QStringLiteral("[a](http://x) <b>bold</b> __init__.py")), qPrintable(callTexts.join(u'|')));
        QVERIFY2(callTexts.contains(QStringLiteral("pkg/__init__.py")), qPrintable(callTexts.join(u'|')));
        QCOMPARE(countPieces(view.rowLayout(call), StepPiece::Kind::Link), 1);
        // The test does not open the command's row, so the command line and its exit code have to
        // be there in the row's initial state.
        const QStringList cmd = texts(view.rowLayout(stepRowOf(view, 2)));
        QVERIFY(cmd.contains(QStringLiteral("rm -rf **build** && echo <i>")));
        QVERIFY(cmd.contains(QStringLiteral("  exit 2")));
    }

    void commandExitTexts_data()
    {
        QTest::addColumn<QJsonObject>("data");
        QTest::addColumn<QString>("exitText");
        QTest::newRow("exit 0") << QJsonObject{{"exit_code", 0}} << "  exit 0";
        QTest::newRow("exit 2") << QJsonObject{{"exit_code", 2}} << "  exit 2";
        // A command without "exit_code" has not ended yet. The null QString in this row means that
        // no exit text is expected.
        QTest::newRow("running") << QJsonObject() << QString();
    }

    void commandExitTexts()
    {
        QFETCH(QJsonObject, data);
        QFETCH(QString, exitText);
        TimelineView view;
        view.resize(600, 300);
        view.resetEntries({entry(1, "command", 1, "make", data)});
        view.setExpanded(1, true);
        const QStringList t = texts(view.rowLayout(1));
        // Both sides are booleans. For "exit 2" the text must be among the pieces, giving true on
        // both sides. For the running command the expected text is empty, the right side is false,
        // and the layout must then hold no empty text piece.
        QCOMPARE(t.contains(exitText), !exitText.isEmpty());
        // Without output the block says so.
        QVERIFY(t.contains(QStringLiteral("(no output)")));
        QVERIFY(t.contains(QStringLiteral("Output")));
    }

    void largeBodiesWaitUntilOpened()
    {
        TimelineView view;
        view.resize(600, 400);
        // 1 << 20 is 1048576 characters, far above the 20000 that an opened box keeps, so the cut
        // is sure to apply.
        const QString huge(1 << 20, QLatin1Char('z'));
        view.resetEntries({entry(1, "tool_call", 1, "Bash", callData("Bash", "b", {{"command", "cat big"}}), huge),
                           entry(2, "thinking", 1, "", {}, QString(500, QLatin1Char('t')))});
        const StepLayout &closed = view.rowLayout(1);
        QCOMPARE(countPieces(closed, StepPiece::Kind::Box), 0);
        view.setExpanded(1, true);
        // The layout is fetched again after the change of state, since the one read while the row
        // was closed has no Box pieces.
        const StepLayout &open = view.rowLayout(1);
        bool sawCut = false;
        for (const StepPiece &p : open.pieces)
            if (p.kind == StepPiece::Kind::Box && p.text->text().endsWith(QString(QChar::LineSeparator) + QStringLiteral("…"))) {
                // 20000 characters of the body, then the line separator and the "…" that mark the
                // cut, make 20002. The invisible break marks are taken out first, as they would
                // add to the count.
                QCOMPARE(withoutBreakMarks(p.text->text()).size(), 20002);
                sawCut = true;
            }
        QVERIFY(sawCut);
        // Thinking: 160 characters and "…" in the title, the whole detail when open.
        const QStringList title = texts(view.rowLayout(2));
        // Either the title piece holds the 160 characters and "…" as they are, or the line was
        // shortened further and an "…" shows somewhere in the row. The next check rules out the
        // full 500 characters in both cases.
        QVERIFY(title.contains(QString(160, QLatin1Char('t')) + QStringLiteral("…")) || title.join(QString()).contains(QStringLiteral("…")));
        QVERIFY(!title.contains(QString(500, QLatin1Char('t'))));
        view.setExpanded(2, true);
        QVERIFY(texts(view.rowLayout(2)).contains(QString(500, QLatin1Char('t'))));
        // A thinking entry with only a title has no body.
        view.resetEntries({entry(3, "thinking", 1, "pondering")});
        view.setExpanded(1, true);
        // Asking a row without a body to open has no effect, so isExpanded() stays false even
        // right after setExpanded(1, true).
        QVERIFY(!view.isExpanded(1));
    }

    // An agent's text of any size shows at once: a text step's first part, readable within
    // the row, the rest behind "Show more" (a click or Enter lays out the next part); the
    // one-line kinds cut what they show.
    void hostileTextsStayBounded_data() { hostile::addRows(); }
    void hostileTextsStayBounded()
    {
        QFETCH(QString, text);
        QFETCH(QString, readable);
        TimelineView view;
        view.resize(600, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // MdCache is one instance for the whole process and its count keeps growing from test to
        // test, so the start value is taken before the entries arrive and subtracted later.
        const quint64 laidOut = MdCache::instance().charactersLaidOut();
        view.resetEntries({entry(1, "text", 1, "", {}, text), entry(2, "approval", 1, "Approval", {}, text),
                           entry(3, "error", 1, "Failed", {}, text)});
        view.viewport()->repaint();
        const int row = stepRowOf(view, 1);
        const StepLayout &layout = view.rowLayout(row);
        QVERIFY2(layout.height > 20 && layout.height < 100000, qPrintable(QString::number(layout.height)));
        // However long the text is, filling, painting and measuring the rows may lay out at most
        // two parts' worth of Markdown characters. Laying out the whole text at first sight would
        // break this bound for texts longer than that.
        QVERIFY(MdCache::instance().charactersLaidOut() - laidOut <= quint64(2 * mdPartChars));
        QVERIFY(view.hasMore(row));
        QCOMPARE(countPieces(layout, StepPiece::Kind::ShowMore), 1);
        const auto md = layout.pieces.first().md;
        QVERIFY(md->idealWidth() <= 600);
        // The length is kept as a number because the document in the row grows with the next part.
        // The click and the Enter key below are judged by comparing lengths.
        const int shown = md->length();
        QVERIFY2(md->textBetween(0, shown).contains(readable), qPrintable(md->textBetween(0, 200)));
        // The copy is the whole text.
        QCOMPARE(layout.plainText.size(), text.size());
        // The approval and the error carry the same text but show it as cut lines, so their height
        // limit is 20000, a fifth of the one for the text step.
        for (qint64 id : {2, 3}) {
            const StepLayout &line = view.rowLayout(stepRowOf(view, id));
            QVERIFY2(line.height > 10 && line.height < 20000, qPrintable(QString::number(line.height)));
        }
        // A click on "Show more" lays out the next part; so does Enter on the current row.
        QRectF more;
        for (const StepPiece &p : layout.pieces)
            if (p.kind == StepPiece::Kind::ShowMore)
                more = p.rect;
        view.scrollToEnd();
        // Puts the row's top at the top of the viewport where the scroll range allows it. The
        // click position is then worked out from the offset actually in force, because the
        // rectangle of the "Show more" piece is relative to its row.
        view.setScrollOffset(view.rowTop(row));
        const QPoint at = (more.topLeft() + QPointF(8 + 10, 10)).toPoint() + QPoint(0, int(view.rowTop(row) - view.scrollOffset()));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
        const int second = view.rowLayout(row).pieces.first().md->length();
        QVERIFY2(second > shown, qPrintable(QStringLiteral("%1 %2").arg(second).arg(shown)));
        // A text that ends within the second part has nothing left to open, so the Enter key is
        // tried just while the row still reports more.
        if (view.hasMore(row)) {
            view.setFocus();
            QTest::keyClick(&view, Qt::Key_Return);
            QVERIFY(view.rowLayout(row).pieces.first().md->length() > second);
        }
    }

    void thinkingTitle_data()
    {
        QTest::addColumn<QVariant>("detail");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        // The detail is taken before the title, and a run of spaces, line breaks and tabs becomes
        // one space: "a \n\t b" gives "a b".
        QTest::newRow("detail wins") << QVariant(QStringLiteral("a \n\t b")) << "t" << "a b";
        QTest::newRow("title when no detail") << QVariant() << "just   a title" << "just a title";
        QTest::newRow("neither") << QVariant() << "" << "";
        // 200 characters are cut to 160 and "…" is added, 161 in all.
        QTest::newRow("long") << QVariant(QString(200, QLatin1Char('x'))) << "" << QString(160, QLatin1Char('x')) + QStringLiteral("…");
    }

    void thinkingTitle()
    {
        QFETCH(QVariant, detail);
        QFETCH(QString, title);
        QFETCH(QString, expected);
        // The leading "::" is needed because this slot has the same name and would hide the free
        // function. An invalid QVariant stands for an entry without a detail and becomes nullopt,
        // which differs from a detail that is an empty string.
        QCOMPARE(::thinkingTitle(detail.isValid() ? std::optional<QString>(detail.toString()) : std::nullopt, title), expected);
    }

    // The slanted "thinking" line draws every script it is given: where the italic face has no
    // glyphs for it the line falls back to the upright face instead of showing boxes.
    void thinkingLineDrawsEveryScript_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("Arabic") << QStringLiteral("التحقق من أن مفتاح التكرار يرافق كل دفعة");
        QTest::newRow("Chinese") << QStringLiteral("检查每次付款是否带着幂等键");
        QTest::newRow("Latin") << QStringLiteral("Checking that every payment carries its key");
    }
    void thinkingLineDrawsEveryScript()
    {
        QFETCH(QString, text);
        TimelineView view;
        view.resize(700, 300);
        view.resetEntries({entry(1, "thinking", 1, QString(), {}, text)});
        const StepLayout &layout = view.rowLayout(stepRowOf(view, 1));
        const StepPiece *line = nullptr;
        // The line is found by its exact text, which works because these samples are shorter than
        // the 160 characters at which a thinking title is cut.
        for (const StepPiece &p : layout.pieces)
            if (p.text && p.text->text() == text)
                line = &p;
        QVERIFY(line);
        // Glyph index 0 is the font's "missing glyph", the box drawn for a character the font
        // lacks. Qt splits a layout into one glyph run per font, so a line that mixes faces is
        // checked run by run, and a failure names the font family.
        for (const QGlyphRun &run : line->text->glyphRuns())
            for (const quint32 glyph : run.glyphIndexes())
                QVERIFY2(glyph != 0, qPrintable(run.rawFont().familyName()));
    }

    void toolIcons_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("icon");
        QTest::newRow("Read") << "Read" << "👁";
        QTest::newRow("Write") << "Write" << "📝";
        QTest::newRow("MultiEdit") << "MultiEdit" << "✎";
        QTest::newRow("shell") << "shell" << "〉";
        QTest::newRow("Glob") << "Glob" << "🔍";
        QTest::newRow("WebSearch") << "WebSearch" << "🌐";
        QTest::newRow("Agent") << "Agent" << "🤖";
        QTest::newRow("TodoWrite") << "TodoWrite" << "☑";
        // A tool name that is not in the table gets the general wrench. The match is exact, so
        // "read" falls into the same case although "Read" has an icon of its own.
        QTest::newRow("unknown") << "Frobnicate" << "🔧";
        QTest::newRow("case matters") << "read" << "🔧";
    }

    void toolIcons()
    {
        QFETCH(QString, tool);
        QFETCH(QString, icon);
        QCOMPARE(toolIcon(tool), icon);
    }

    void groupedResultsShowInOrder()
    {
        TimelineView view;
        view.resize(600, 600);
        view.resetEntries({entry(1, "tool_call", 1, "grep", callData("Grep", "g", {{"pattern", "x"}})),
                           entry(2, "tool_result", 1, "r", resultData("g"), QString()),
                           entry(3, "tool_result", 1, "r", resultData("g", true), QStringLiteral("bad"))});
        // Three entries make two rows, row 0 and one step: both results carry the call id "g" and
        // are folded into the call's row.
        QCOMPARE(view.model().rows().size(), 2);
        view.setExpanded(1, true);
        const QStringList t = texts(view.rowLayout(1));
        const int empty = int(t.indexOf(QStringLiteral("(empty)")));
        const int err = int(t.indexOf(QStringLiteral("Error")));
        // indexOf() gives -1 for a missing text. Asking for empty > 0 thus covers both its
        // presence and the existence of a text before it, which at(empty - 1) needs. err > empty
        // checks that the results keep the order in which they came.
        QVERIFY(empty > 0 && err > empty);
        QCOMPARE(t.at(empty - 1), QStringLiteral("Result"));
        QCOMPARE(t.at(err + 1), QStringLiteral("bad"));
    }

    void longWritesAnnounceAndOpenTheRest()
    {
        TimelineView view;
        view.resize(700, 800);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QStringList lines;
        for (int i = 0; i < 300; ++i)
            lines.append(QStringLiteral("l%1").arg(i));
        view.resetEntries({entry(1, "tool_call", 1, "Write big.txt",
                                 callData("Write", "w", {{"file_path", "big.txt"}, {"content", lines.join(u'\n')}}))});
        view.setExpanded(1, true);
        const StepPiece *diff = nullptr;
        for (const StepPiece &p : view.rowLayout(1).pieces)
            if (p.kind == StepPiece::Kind::Diff)
                diff = &p;
        QVERIFY(diff);
        // Of the 300 lines l0 to l299 the first 200 are laid out and 300 - 200 = 100 are counted
        // as hidden, which is the number in "+100 more lines".
        QCOMPARE(diff->lines.size(), 200);
        QCOMPARE(diff->hiddenLines, 100);
        // A click on the "+100 more lines" row opens them.
        const QRectF r = diff->rect;
        // Scrolls so that the lower edge of the diff lies about 200 pixels below the top of the
        // viewport. The click 4 pixels above that edge then lands near y = 196, inside the last
        // row. Reading the offset back keeps the position right if scrolling stopped earlier.
        view.setScrollOffset(view.rowTop(1) + long(r.bottom()) - 200);
        const int y = int(view.rowTop(1) + r.bottom() - 4 - view.scrollOffset());
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(int(r.left()) + 30, y));
        int shown = 0;
        // The pieces are read anew, since the click changes how many lines the diff holds.
        for (const StepPiece &p : view.rowLayout(1).pieces)
            if (p.kind == StepPiece::Kind::Diff)
                shown = int(p.lines.size());
        QCOMPARE(shown, 300);
    }

    // A file an agent wrote shows in its step however its lines look: each diff row is laid
    // out up to a cap (its width stays that of a capped row), the step keeps its first rows,
    // and a copy of the step holds the whole lines.
    void hostileWriteStaysBounded_data() { hostile::addDiffRows(); }
    void hostileWriteStaysBounded()
    {
        QFETCH(QString, text);
        TimelineView view;
        view.resize(700, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.resetEntries({entry(1, "tool_call", 1, "Write big.txt",
                                 callData("Write", "w", {{"file_path", "big.txt"}, {"content", text}}))});
        view.setExpanded(1, true);
        view.viewport()->repaint();
        const StepLayout &layout = view.rowLayout(1);
        const StepPiece *diff = nullptr;
        for (const StepPiece &p : layout.pieces)
            if (p.kind == StepPiece::Kind::Diff)
                diff = &p;
        QVERIFY(diff);
        // The two bounds work in different directions: the number of lines is limited by
        // writeLinesTimeline, and the width by the cap on a single row. A file of many short lines
        // tests the first, one endless line the second.
        QVERIFY(diff->lines.size() <= writeLinesTimeline);
        QVERIFY2(diff->contentWidth < 40000, qPrintable(QString::number(diff->contentWidth)));
        QVERIFY2(layout.height > 20 && layout.height < 100000, qPrintable(QString::number(layout.height)));
        // The copied text is held to the uncut first line, with the "+" of an added line before
        // it, even where the painted row stops at its cap.
        QVERIFY(layout.plainText.contains(QLatin1Char('+') + text.section(QLatin1Char('\n'), 0, 0)));
    }

    void longDiffLinesScrollSideways()
    {
        TimelineView view;
        view.resize(500, 500);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // 10 + 400 + 1 = 411 characters, much wider than the 500 pixel view, so the diff has
        // something to scroll.
        const QString wide = QStringLiteral("const x = ") + QString(400, QLatin1Char('y')) + QLatin1Char(';');
        view.resetEntries({entry(1, "tool_call", 1, "Edit a.ts", callData("Edit", "e", {{"file_path", "a.ts"}, {"old_string", "a"}, {"new_string", wide}}))});
        QVERIFY(view.isExpanded(1));   // edits start open
        const StepPiece *diff = nullptr;
        for (const StepPiece &p : view.rowLayout(1).pieces)
            if (p.kind == StepPiece::Kind::Diff)
                diff = &p;
        QVERIFY(diff && diff->contentWidth > diff->rect.width());
        const QPointF at = diff->rect.center() + QPointF(8, double(view.rowTop(1) - view.scrollOffset()));
        // An angle delta of -240 is two notches of a usual wheel, which report 120 each. The delta
        // is vertical, and the Shift modifier is what turns it into sideways scrolling of the diff
        // under the pointer.
        QWheelEvent wheel(at, view.viewport()->mapToGlobal(at), {}, QPoint(0, -240), Qt::NoButton, Qt::ShiftModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &wheel);
        QVERIFY(view.diffOffset(1, 0) > 0);
        // It never scrolls past the widest row.
        for (int i = 0; i < 200; ++i) {
            QWheelEvent more(at, view.viewport()->mapToGlobal(at), {}, QPoint(0, -240), Qt::NoButton, Qt::ShiftModifier,
                             Qt::NoScrollPhase, false);
            QApplication::sendEvent(view.viewport(), &more);
        }
        // After 200 further turns the offset rests exactly at the content width less the visible
        // width, the point where the end of the widest row meets the right edge.
        QCOMPARE(view.diffOffset(1, 0), int(diff->contentWidth - diff->rect.width()));
    }

    void keyboardOpensAndCopies()
    {
        TimelineView view;
        view.resize(600, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.resetEntries({entry(1, "command", 1, "ls", {{"exit_code", 0}}, QStringLiteral("a b"))});
        view.setFocus();
        // One Down in a fresh view makes row 1 the current row, passing over row 0, which has
        // nothing to open. Return then acts on that row, and so does Ctrl+C below.
        QTest::keyClick(&view, Qt::Key_Down);
        QTest::keyClick(&view, Qt::Key_Return);
        QVERIFY(view.isExpanded(1));
        // Emptied first, so that text left on the clipboard by something else cannot satisfy the
        // check.
        QApplication::clipboard()->clear();
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        QVERIFY(QApplication::clipboard()->text().contains(QStringLiteral("a b")));
    }
};

QTEST_MAIN(TestTimelineView)
#include "tst_timeline_view.moc"
