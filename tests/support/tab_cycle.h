#pragma once

// Walks a window's Tab cycle the way a person does, checking at each stop that it lies in view
// and draws a mark; a scroll area that is a stop must have something to scroll, and its keys
// must scroll it.

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QList>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWidget>

#include <functional>

namespace tab_cycle {

// Whether `own` shows as much as fits in `box` along one axis: all of it, or, when it is larger,
// the whole of the box.
inline bool fitsAlong(int ownStart, int ownEnd, int boxStart, int boxEnd)
{
    return (ownStart >= boxStart && ownEnd <= boxEnd) || (ownStart <= boxStart && ownEnd >= boxEnd);
}

// Whether all of `w` lies inside every widget around it up to its window: nothing of it is
// scrolled away or cut off. Only a scroller may clip a widget larger than it (a wide table), and
// then the widget fills it along that axis; what shows of it must lie whole in the rest.
inline bool shownWhole(const QWidget *w)
{
    const QWidget *win = w->window();
    QRect own(w->mapTo(win, QPoint(0, 0)), w->size());
    for (const QWidget *a = w->parentWidget(); a && a != win; a = a->parentWidget()) {
        const QRect box(a->mapTo(win, QPoint(0, 0)), a->size());
        if (box.contains(own))
            continue;
        const auto *area = qobject_cast<const QAbstractScrollArea *>(a->parentWidget());
        if (!area || area->viewport() != a || !fitsAlong(own.left(), own.right(), box.left(), box.right())
            || !fitsAlong(own.top(), own.bottom(), box.top(), box.bottom()))
            return false;
        own = own.intersected(box);
    }
    return w->isVisible() && win->rect().contains(own);
}

inline QByteArray describe(const QWidget *w)
{
    QString name = w->accessibleName();
    if (const auto *b = qobject_cast<const QAbstractButton *>(w); b && name.isEmpty())
        name = b->text();
    return QByteArray(w->metaObject()->className()) + " \"" + name.toUtf8() + '"';
}

// What is wrong with `stop`, reached by the keyboard (`forward`: Tab, else Shift+Tab), or an
// empty text. `root` takes the focus for a moment, to compare the stop with and without it.
inline QByteArray stopFault(QWidget *stop, QWidget *root, bool forward, const std::function<void()> &settle)
{
    const QByteArray name = describe(stop);
    if (!shownWhole(stop))
        return "not in view: " + name;
    // The mark: the stop, and what lies just round it, look different once the focus is elsewhere.
    QWidget *win = stop->window();
    const QRect around = QRect(stop->mapTo(win, QPoint(0, 0)), stop->size()).adjusted(-12, -12, 12, 12);
    const QImage marked = win->grab(around).toImage();
    root->setFocus(Qt::OtherFocusReason);
    if (settle)
        settle();
    const bool same = win->grab(around).toImage() == marked;
    stop->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    if (settle)
        settle();
    if (same)
        return "no focus mark: " + name;
    // A scroll area is a stop only while it has something to scroll, and the keys scroll it.
    // One that scrolls only sideways answers Left where a page answers PageUp.
    if (auto *area = qobject_cast<QScrollArea *>(stop)) {
        const bool across = area->verticalScrollBar()->maximum() <= 0;
        QScrollBar *bar = across ? area->horizontalScrollBar() : area->verticalScrollBar();
        if (bar->maximum() <= 0)
            return "nothing to scroll: " + name;
        QTest::keyClick(area, Qt::Key_End);
        const bool toEnd = bar->value() == bar->maximum();
        QTest::keyClick(area, across ? Qt::Key_Left : Qt::Key_PageUp);
        const bool up = bar->value() < bar->maximum();
        QTest::keyClick(area, Qt::Key_Home);
        if (!toEnd || !up || bar->value() != bar->minimum())
            return "the keys do not scroll it: " + name;
    }
    return {};
}

struct Walk {
    QList<QWidget *> stops;   // in the order reached, the first one once
    QByteArray fault;         // the first thing wrong, or empty
};

// Presses Tab (or Shift+Tab) from the focus in `root`'s window until the focus comes back to the
// first stop, checking each stop on the way. `settle` runs after each key (animations, say).
inline Walk walk(QWidget *root, bool forward, const std::function<void()> &settle = {})
{
    Walk out;
    for (;;) {
        QWidget *from = QApplication::focusWidget();
        if (!from) {
            out.fault = "no focus";
            return out;
        }
        QTest::keyClick(from, Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
        if (settle)
            settle();
        QWidget *stop = QApplication::focusWidget();
        if (!stop || !(stop == root || root->isAncestorOf(stop))) {
            out.fault = "the focus left: " + (stop ? describe(stop) : QByteArray("nothing"));
            return out;
        }
        if (!out.stops.isEmpty() && stop == out.stops.first())
            return out;
        out.stops.append(stop);
        if (out.stops.size() >= 80) {
            out.fault = "the cycle never comes back";
            return out;
        }
        out.fault = stopFault(stop, root, forward, settle);
        if (!out.fault.isEmpty())
            return out;
    }
}

} // namespace tab_cycle
