// DiffView: the row limit and its "+N more lines" row, painting only what is visible, sideways
// scrolling of long lines, selection and copy.
#include "core/text/i18n.h"
#include "ui/kit/style.h"
#include "ui/work/activity/diff_view.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// Kinds repeat in threes by index (Add, Del, Ctx), and the text is a five-digit number, a space
// and width times x. Row 7 at the default width is a Del row reading "00007 xxxxxxxxxx".
QList<DiffLine> rows(int n, int width = 10)
{
    QList<DiffLine> out;
    for (int i = 0; i < n; ++i)
        out.append({i % 3 == 0 ? DiffLine::Kind::Add : i % 3 == 1 ? DiffLine::Kind::Del : DiffLine::Kind::Ctx,
                    QStringLiteral("%1 ").arg(i, 5, 10, QLatin1Char('0')) + QString(width, QLatin1Char('x'))});
    return out;
}
} // namespace

// The tests build their own DiffView and judge it by its counters, size hint, scroll bars and
// selected text. Where input is sent or painted rows are counted, the window is first shown and
// exposed, and keys are sent after setFocus(). Click and sample heights are worked out from
// rowHeight(), so they follow the font in use.
class TestDiffView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setAppLang(QStringLiteral("en")); }

    void rowLimit_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("hidden");
        QTest::newRow("under the limit") << 10 << 400 << 10 << 0;
        // The limit is inclusive: 400 rows at a limit of 400 hide nothing, so there is no remark
        // row.
        QTest::newRow("exactly the limit") << 400 << 400 << 400 << 0;
        QTest::newRow("450 over 400") << 450 << 400 << 400 << 50;
        QTest::newRow("diff pane") << 20001 << 20000 << 20000 << 1;
        QTest::newRow("no rows") << 0 << 400 << 0 << 0;
    }

    void rowLimit()
    {
        QFETCH(int, count);
        QFETCH(int, maxLines);
        QFETCH(int, shown);
        QFETCH(int, hidden);
        DiffView view(rows(count), maxLines);
        QCOMPARE(view.shownRows(), shown);
        QCOMPARE(view.hiddenRows(), hidden);
        // The view has its full height: every shown row, plus one for the remark when rows are hidden.
        QVERIFY(view.sizeHint().height() >= shown * view.rowHeight());
        // Half a row of slack tells a small surplus, such as a frame, from a whole extra row. With
        // 450 rows over 400 the hint must pass 400.5 row heights; with exactly 400 it must not.
        QCOMPARE(view.sizeHint().height() > shown * view.rowHeight() + view.rowHeight() / 2, hidden > 0);
    }

    void moreLinesRowShowsEverything()
    {
        DiffView view(rows(450), 400);
        // At the full hint height the remark row lies inside the viewport without scrolling, so
        // the second click can reach it.
        view.resize(400, view.sizeHint().height());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The spy listens before both clicks, so the final count of 1 also proves that the click
        // on a diff row emitted nothing.
        QSignalSpy all(&view, &DiffView::allShown);
        // A click on a diff row selects; a click on the remark row opens the rest.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(20, 5));
        QCOMPARE(view.hiddenRows(), 50);
        // Rows count from 0, so the shown ones are 0 to 399 and the remark stands at index 400;
        // the 4 pixels put the click inside it.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(20, 400 * view.rowHeight() + 4));
        QCOMPARE(view.hiddenRows(), 0);
        QCOMPARE(view.shownRows(), 450);
        QCOMPARE(all.count(), 1);
        QVERIFY(view.sizeHint().height() >= 450 * view.rowHeight());
        // The keyboard reaches it too.
        view.setLines(rows(5), 2);
        view.setFocus();
        // The limit of 2 on five new rows hides three again, so Return has something to open.
        QTest::keyClick(&view, Qt::Key_Return);
        QCOMPARE(view.shownRows(), 5);
    }

    void paintsOnlyVisibleRowsInItsHost()
    {
        QScrollArea host;
        // Here the outer area scrolls and the view stands at full height within it, so most of its
        // rows lie outside what can be seen.
        host.setWidgetResizable(true);
        auto *inner = new QWidget;
        auto *layout = new QVBoxLayout(inner);
        auto *view = new DiffView(rows(5000), 20000);
        layout->addWidget(view);
        // The layout must be in place before setWidget(). The host then owns inner, and through it
        // the view, so neither is deleted here.
        host.setWidget(inner);
        host.resize(500, 300);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // Halfway down there are unseen rows both above and below, so painting from the first row
        // or on to the last would break the bound.
        host.verticalScrollBar()->setValue(host.verticalScrollBar()->maximum() / 2);
        view->viewport()->repaint();
        QApplication::processEvents();
        // Whole rows that fit, plus one cut off at the top and one at the bottom: at a row height
        // of 20 that is 15 + 2 = 17 out of 5000.
        const int perScreen = 300 / view->rowHeight() + 2;
        QVERIFY2(view->lastPaintedRows() > 0 && view->lastPaintedRows() <= perScreen,
                 qPrintable(QString::number(view->lastPaintedRows())));
    }

    void scrollsItselfWhenAsked()
    {
        DiffView view(rows(20000), 20000);
        view.setVerticalScrolling(true);
        view.resize(500, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The range is in pixels and falls short of the content height by about one viewport. The
        // view is 400 high, so 500 leaves some slack.
        QVERIFY(view.verticalScrollBar()->maximum() > 20000 * view.rowHeight() - 500);
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->pageStep() * 100);
        view.viewport()->repaint();
        QVERIFY(view.lastPaintedRows() > 0);
        QVERIFY(view.lastPaintedRows() <= 400 / view.rowHeight() + 2);
        // Keys scroll it.
        const int before = view.verticalScrollBar()->value();
        view.setFocus();
        QTest::keyClick(&view, Qt::Key_PageDown);
        QVERIFY(view.verticalScrollBar()->value() > before);
    }

    void longLinesScrollSideways()
    {
        DiffView view(rows(3, 2000), 400);
        view.resize(300, view.sizeHint().height());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Each line has 2006 characters, six for the number and space and 2000 of x, far wider
        // than the 300 pixel view.
        QVERIFY(view.contentWidth() > 2000);
        QVERIFY(view.horizontalScrollBar()->maximum() > 0);
        // The host makes room for the horizontal bar: the hint grows by its height.
        QVERIFY(view.sizeHint().height() > 3 * view.rowHeight());
        // The wheel turns one notch vertically with Shift held; the view has to turn that into
        // sideways movement.
        QWheelEvent wheel(QPointF(50, 10), view.mapToGlobal(QPointF(50, 10)), {}, QPoint(0, -120), Qt::NoButton,
                          Qt::ShiftModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &wheel);
        QVERIFY(view.horizontalScrollBar()->value() > 0);
        view.setFocus();
        // Read again after the wheel, so that the key has to move the bar by itself.
        const int before = view.horizontalScrollBar()->value();
        QTest::keyClick(&view, Qt::Key_Right);
        QVERIFY(view.horizontalScrollBar()->value() > before);
    }

    void selectAndCopy()
    {
        const QList<DiffLine> lines{{DiffLine::Kind::Add, QStringLiteral("+alpha")},
                                    {DiffLine::Kind::Del, QStringLiteral("-beta")},
                                    {DiffLine::Kind::Ctx, QStringLiteral(" gamma")}};
        DiffView view(lines, 400);
        view.resize(400, view.sizeHint().height());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(!view.hasSelection());
        // Drag from the start of row 0 to the far right of row 1.
        const int rh = view.rowHeight();
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, QPoint(2, rh / 2));
        // A move names no button of its own; the left button is given as held, which is what makes
        // it a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(390, rh + rh / 2), view.viewport()->mapToGlobal(QPointF(390, rh + rh / 2)),
                         Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(view.viewport(), &move);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, QPoint(390, rh + rh / 2));
        // Ending right of the text takes the whole row. Rows are joined by a newline with none at
        // the end, and the + and - marks are part of the text.
        QCOMPARE(view.selectedText(), QStringLiteral("+alpha\n-beta"));
        view.setFocus();
        // Emptied first, so that text left from earlier cannot satisfy the comparison.
        QApplication::clipboard()->clear();
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("+alpha\n-beta"));
        QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(view.selectedText(), QStringLiteral("+alpha\n-beta\n gamma"));
        // New rows drop the old selection.
        view.setLines({{DiffLine::Kind::Ctx, QStringLiteral("x")}});
        QVERIFY(!view.hasSelection());
    }

    void rowBackgroundsByKind()
    {
        // The theme is shared by the whole process, and the red and green checks below are meant
        // for the light one, so it is set before the view is built.
        ThemeManager::instance().setDark(false);
        DiffView view({{DiffLine::Kind::Add, QStringLiteral("+")},
                       {DiffLine::Kind::Del, QStringLiteral("-")},
                       {DiffLine::Kind::Hunk, QStringLiteral("@@")},
                       {DiffLine::Kind::Ctx, QString()}},
                      400);
        view.resize(200, view.sizeHint().height());
        const QImage img = view.grab().toImage();
        const int rh = view.rowHeight();
        // Samples the middle of a row at x = 150, well right of the one or two characters, so the
        // pixel is background and not a glyph.
        const auto at = [&](int row) { return img.pixelColor(150, row * rh + rh / 2); };
        // Each kind has its own wash; the context row shows the frame's fill.
        QVERIFY(at(0) != at(1));
        QVERIFY(at(0) != at(3));
        QVERIFY(at(1) != at(3));
        QVERIFY(at(2) != at(3));
        // Comparing channels checks the hue, greenish for added and reddish for removed, without
        // tying the test to exact colours.
        QVERIFY(at(0).green() > at(0).red());
        QVERIFY(at(1).red() > at(1).green());
    }
};

QTEST_MAIN(TestDiffView)
#include "tst_diff_view.moc"
