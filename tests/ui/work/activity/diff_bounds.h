#pragma once

// What a DiffView given hostile rows must show: only rows in view are drawn, each at most
// diffRowChars characters and then "…", its width stays that of a capped row, and a copy of
// every shown row is still the whole text.

#include "ui/work/activity/diff_view.h"

#include <QScrollBar>
#include <QtTest>

namespace diff_bounds {

// `rows` are the view's rows as the agent or git wrote them, in order.
inline void verifyBounded(DiffView *view, const QStringList &rows)
{
    QVERIFY(view);
    view->viewport()->repaint();
    const QStringList &painted = view->lastPaintedTexts();
    QVERIFY(!painted.isEmpty());
    QVERIFY(painted.size() <= view->shownRows());
    for (int i = 0; i < painted.size(); ++i) {
        const QString drawn = rows[i].size() > diffRowChars ? rows[i].left(diffRowChars) + QStringLiteral("…") : rows[i];
        QCOMPARE(painted[i], drawn);
    }
    QVERIFY2(view->contentWidth() < 40000, qPrintable(QString::number(view->contentWidth())));
    QVERIFY(view->horizontalScrollBar()->maximum() < 40000);
    view->selectAll();
    QCOMPARE(view->selectedText(), rows.mid(0, view->shownRows()).join(QLatin1Char('\n')));
    view->clearSelection();
}

} // namespace diff_bounds
