// One selection across the timeline's rows: drags within a row, across rows, from an agent
// header, backwards, Shift+click and Ctrl+A copy the rows in reading order (a step as its title
// line "title · time", its body when open); the selection stays on its entries while entries
// are appended, while a filter builds the rows anew, and while a drag past the top edge scrolls
// through rows never laid out; ten thousand entries select and copy without a layout each.
// Pictures of a selection, light and dark, go to <build>/screenshots.
#include "activity_fixtures.h"
#include "tests/support/context_menu.h"
#include "tests/support/screenshot_looks.h"

#include "core/model/dashboard_state.h"
#include "core/text/format.h"
#include "core/text/i18n.h"
#include "tests/support/bare_names.h"
#include "ui/kit/style.h"
#include "ui/work/activity/step_layout.h"
#include "ui/work/activity/timeline_view.h"

#include <QApplication>
#include <QClipboard>
#include <QtTest>

using namespace activity_test;

namespace {

constexpr int kMargin = 8;  // the rows' inset in the view

std::shared_ptr<const DashboardState> twoAgents()
{
    const QJsonArray slots{QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("display_name"), QStringLiteral("Ada")},
                                       {QStringLiteral("role"), QStringLiteral("writer")}},
                           QJsonObject{{QStringLiteral("id"), 2}, {QStringLiteral("display_name"), QStringLiteral("Bo")}}};
    return std::make_shared<const DashboardState>(QJsonObject{{QStringLiteral("slots"), slots}});
}

// Rows: 0 header Ada, 1 thinking, 2 status, 3 command, 4 header Bo, 5 text, 6 error.
QList<ActivityEntry> sample()
{
    return {entry(1, "thinking", 1, QString(), {}, QStringLiteral("pondering the plan")),
            entry(2, "status", 1, "Checkpoint one"),
            entry(3, "command", 1, "bun test", {{QStringLiteral("exit_code"), 0}}, QStringLiteral("ok")),
            entry(4, "text", 2, QString(), {}, QStringLiteral("Done with **step 4**.")),
            entry(5, "error", 2, "Build failed", {}, QStringLiteral("missing file"))};
}

QString timeOf(qint64 id)
{
    return fmtTimeMs(1765900000000LL + id * 1000);
}

// A point of a row in viewport coordinates: the start of its first text, or past its end.
enum class Spot { Start, End };

QPoint spot(TimelineView &view, int row, Spot where)
{
    const StepLayout &layout = view.rowLayout(row);
    const QPointF origin(kMargin, double(view.rowTop(row) - view.scrollOffset()));
    if (where == Spot::End)
        return (origin + QPointF(layout.width - 2, layout.height - 1)).toPoint();
    for (const StepPiece &piece : layout.pieces)
        if (selectablePiece(piece))
            return (origin + QPointF(piece.rect.left() + 0.5, piece.rect.center().y())).toPoint();
    return origin.toPoint();
}

void drag(TimelineView &view, const QPoint &a, const QPoint &b, Qt::KeyboardModifiers mods = {})
{
    QTest::mousePress(view.viewport(), Qt::LeftButton, mods, a);
    QTest::mouseMove(view.viewport(), (a + b) / 2);
    QTest::mouseMove(view.viewport(), b);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, mods, b);
}

QString copied(TimelineView &view)
{
    QApplication::clipboard()->clear();
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    // The names come isolated from their neighbours; the expected texts read them bare.
    return bare(QApplication::clipboard()->text());
}

struct Shown {
    std::unique_ptr<TimelineView> view;
    bool ok = false;
};

Shown shownView(const QList<ActivityEntry> &entries, QSize size = QSize(640, 420))
{
    Shown s;
    s.view = std::make_unique<TimelineView>();
    s.view->setState(twoAgents());
    s.view->resize(size);
    s.view->show();
    s.ok = QTest::qWaitForWindowExposed(s.view.get());
    s.view->resetEntries(entries);
    s.view->setFocus();
    return s;
}

} // namespace

class TestTimelineSelect : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setAppLang(QStringLiteral("en")); }

    void dragsCopyInReadingOrder_data()
    {
        QTest::addColumn<int>("fromRow");
        QTest::addColumn<int>("fromSpot");
        QTest::addColumn<int>("toRow");
        QTest::addColumn<int>("toSpot");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("expected");
        // {2} {3} stand for the times of entries 2 and 3, {1} for that of the thinking step.
        const auto row = [](const char *name, int a, Spot sa, int b, Spot sb, bool open, const char *text) {
            QTest::newRow(name) << a << int(sa) << b << int(sb) << open << QString::fromUtf8(text);
        };
        row("within a row", 5, Spot::Start, 5, Spot::End, false, "Done with step 4.");
        row("across rows", 2, Spot::Start, 5, Spot::End, false, "Checkpoint one\nbun test  exit 0 · {3}\nBo\nDone with step 4.");
        row("backwards", 5, Spot::End, 2, Spot::Start, false, "Checkpoint one\nbun test  exit 0 · {3}\nBo\nDone with step 4.");
        row("from a header", 0, Spot::Start, 2, Spot::End, false, "Ada · writer\npondering the plan · {1}\nCheckpoint one");
        row("an open step", 3, Spot::Start, 4, Spot::End, true, "bun test  exit 0 · {3}\nOutput\nok\nBo");
        row("to the last row", 5, Spot::Start, 6, Spot::End, false, "Done with step 4.\n⚠ Build failed — missing file");
    }

    void dragsCopyInReadingOrder()
    {
        QFETCH(int, fromRow);
        QFETCH(int, fromSpot);
        QFETCH(int, toRow);
        QFETCH(int, toSpot);
        QFETCH(bool, open);
        QFETCH(QString, expected);
        Shown s = shownView(sample());
        QVERIFY(s.ok);
        TimelineView &view = *s.view;
        QCOMPARE(view.model().rows().size(), 7);
        if (open)
            view.setExpanded(3, true);
        expected.replace(QStringLiteral("{1}"), timeOf(1)).replace(QStringLiteral("{3}"), timeOf(3));
        drag(view, spot(view, fromRow, Spot(fromSpot)), spot(view, toRow, Spot(toSpot)));
        QVERIFY(view.hasSelection());
        QCOMPARE(copied(view), expected);

        // The context menu's "Copy" takes the same text.
        QApplication::clipboard()->clear();
        const QPoint at = spot(view, 2, Spot::Start);
        QVERIFY(pickFromContextMenu(view.viewport(), at, QStringLiteral("Copy")));
        QCOMPARE(bare(QApplication::clipboard()->text()), expected);
    }

    // A click selects nothing and still opens a step; Shift+click extends from where the
    // selection began; Ctrl+A takes every row.
    void clickShiftClickAndSelectAll()
    {
        Shown s = shownView(sample());
        QVERIFY(s.ok);
        TimelineView &view = *s.view;
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, spot(view, 3, Spot::Start));
        QVERIFY(!view.hasSelection());
        QVERIFY(view.isExpanded(3));
        view.setExpanded(3, false);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, spot(view, 2, Spot::Start));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, spot(view, 3, Spot::End));
        QVERIFY(!view.isExpanded(3));
        QCOMPARE(copied(view), QStringLiteral("Checkpoint one\nbun test  exit 0 · %1").arg(timeOf(3)));

        QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(copied(view), QStringLiteral("Ada · writer\npondering the plan · %1\nCheckpoint one\nbun test  exit 0 · %2\nBo\n"
                                              "Done with step 4.\n⚠ Build failed — missing file")
                                   .arg(timeOf(1), timeOf(3)));
        QTest::keyClick(&view, Qt::Key_Escape);
        QVERIFY(!view.hasSelection());
    }

    // Entries appended while the drag holds can be selected; a filter that builds the rows anew
    // keeps the selection on the same entries.
    void selectionHoldsWhileTheLogGrowsAndFilters()
    {
        Shown s = shownView(sample());
        QVERIFY(s.ok);
        TimelineView &view = *s.view;
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, spot(view, 2, Spot::Start));
        QTest::mouseMove(view.viewport(), spot(view, 5, Spot::End));
        view.appendEntries({entry(6, "status", 2, "Checkpoint two")});
        QCOMPARE(view.model().rows().size(), 8);
        const QPoint end = spot(view, 7, Spot::End);
        QTest::mouseMove(view.viewport(), end);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, end);
        const QString whole = QStringLiteral("Checkpoint one\nbun test  exit 0 · %1\nBo\nDone with step 4.\n⚠ Build failed — missing file\nCheckpoint two")
                                  .arg(timeOf(3));
        QCOMPARE(copied(view), whole);

        TimelineFilter hideThinking;
        hideThinking.showThinking = false;
        view.setFilter(hideThinking);
        QCOMPARE(view.model().rows().size(), 7);
        QVERIFY(view.hasSelection());
        QCOMPARE(copied(view), whole);
    }

    // A drag held above the top edge scrolls up through rows never laid out, and the selection
    // runs from the first row to where it began.
    void dragPastTheTopScrollsAndSelects()
    {
        QList<ActivityEntry> entries;
        for (int i = 1; i <= 300; ++i)
            entries.append(entry(i, "status", 1, QStringLiteral("Step %1").arg(i)));
        Shown s = shownView(entries);
        QVERIFY(s.ok);
        TimelineView &view = *s.view;
        view.scrollToEnd();
        const quint64 layouts = view.layoutsBuilt();
        const int last = view.model().rows().size() - 1;
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, spot(view, last, Spot::End));
        QTest::mouseMove(view.viewport(), QPoint(100, -600));
        QVERIFY(view.dragScrolling());
        QTRY_COMPARE_WITH_TIMEOUT(view.scrollOffset(), 0LL, 30000);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, QPoint(100, -600));
        QVERIFY(!view.dragScrolling());
        QVERIFY(view.layoutsBuilt() > layouts);
        const QStringList lines = copied(view).split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 1 + 300);
        QCOMPARE(lines.first(), QStringLiteral("Ada · writer"));
        for (int i = 1; i <= 300; ++i)
            QCOMPARE(lines.at(i), QStringLiteral("Step %1").arg(i));
    }

    // Ten thousand entries: Ctrl+A and a copy finish, and no row is laid out for them.
    void selectAllOfTenThousandCopiesWithoutLayout()
    {
        Shown s = shownView(mixedEntries(1, 10000));
        QVERIFY(s.ok);
        TimelineView &view = *s.view;
        view.scrollToEnd();
        view.viewport()->repaint();
        const quint64 layouts = view.layoutsBuilt();
        QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
        const QString text = copied(view);
        QCOMPARE(view.layoutsBuilt(), layouts);
        QVERIFY(text.contains(QStringLiteral("Read src/file_1.ts · %1").arg(timeOf(1))));
        QVERIFY(text.contains(QStringLiteral("\nCheckpoint 9995\n")));
        QVERIFY(text.endsWith(QStringLiteral("\nDone with step 10000.")));
    }

    void selectionPictures_data() { looks::addThemeRows(); }

    void selectionPictures()
    {
        QFETCH(bool, dark);
        looks::applyLook(dark, QStringLiteral("en"));
        Shown s = shownView(sample(), QSize(560, 300));
        QVERIFY(s.ok);
        TimelineView &view = *s.view;
        view.setExpanded(3, true);
        drag(view, spot(view, 1, Spot::Start) + QPoint(40, 0), spot(view, 5, Spot::Start) + QPoint(60, 0));
        QVERIFY(view.hasSelection());
        looks::settle();
        const QImage img = view.grab().toImage();
        QVERIFY(img.save(looks::shotDir() + QStringLiteral("/activity_selection_%1.png").arg(dark ? "dark" : "light")));
        looks::applyLook(false, QStringLiteral("en"));
    }
};

QTEST_MAIN(TestTimelineSelect)
#include "tst_timeline_select.moc"
